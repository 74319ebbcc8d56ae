// A few threads that work on bands of one picture together with the caller: run() hands band
// 0 to the calling thread and bands 1.. to the helpers, and returns when all are done. The
// threads wait between pictures; nothing is allocated per picture.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo {

class Mpeg2BandPool {
 public:
  using BandFn = void (*)(void* context, int band, int bands);

  Mpeg2BandPool() = default;
  ~Mpeg2BandPool() { stop(); }
  Mpeg2BandPool(const Mpeg2BandPool&) = delete;
  Mpeg2BandPool& operator=(const Mpeg2BandPool&) = delete;

  // Starts up to helpers threads (fewer when they cannot be made: run() then does more itself).
  void start(int helpers);
  void stop();
  // Bands in all: the helpers and the caller.
  int bands() const { return static_cast<int>(threads_.size()) + 1; }
  // Runs fn on every band and waits for them.
  void run(BandFn fn, void* context);

 private:
  // seen: the generation already done when the helper starts.
  void helper(int band, unsigned seen);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  BandFn fn_ = nullptr;
  void* context_ = nullptr;
  int bandCount_ = 1;  // of the picture being worked on
  unsigned generation_ = 0;
  int pending_ = 0;
  bool stopping_ = false;
};

}  // namespace kelvo
