// The band threads of one picture.
#include "containers/mpeg2/mpeg2_band_pool.h"

namespace kelvo {

void Mpeg2BandPool::start(int helpers) {
  stop();
  unsigned current = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
    current = generation_;
  }
  for (int i = 0; i < helpers; ++i) {
    try {
      // A helper of a restarted pool waits for the next picture: the last one of the earlier
      // start is done, and its context is gone.
      threads_.emplace_back([this, band = i + 1, current] { helper(band, current); });
    } catch (...) {
      break;  // no more threads: the bands that exist do the work
    }
  }
}

void Mpeg2BandPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  fn_ = nullptr;
  context_ = nullptr;
}

void Mpeg2BandPool::run(BandFn fn, void* context) {
  const int n = bands();
  if (n > 1) {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = fn;
    context_ = context;
    bandCount_ = n;
    pending_ = n - 1;
    ++generation_;
  }
  wake_.notify_all();
  fn(context, 0, n);
  if (n > 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
  }
}

void Mpeg2BandPool::helper(int band, unsigned seen) {
  for (;;) {
    BandFn fn = nullptr;
    void* context = nullptr;
    int n = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      fn = fn_;
      context = context_;
      n = bandCount_;
    }
    fn(context, band, n);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --pending_;
    }
    done_.notify_one();
  }
}

}  // namespace kelvo
