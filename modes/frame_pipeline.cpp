#include "modes/frame_pipeline.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo {
namespace {

// Who waits for a change: each role waits on its own condition, and a change wakes only the
// roles whose wait it can end, so the threads are not woken for nothing several times a frame.
enum Waiters : unsigned {
  kReaderWaits = 1,
  kDecodersWait = 2,
  kFilterWaits = 4,
  kEncodersWait = 8,
  kAllWait = 15,
};

// Progress counters of the stages, guarded by one mutex.
struct PipelineState {
  std::mutex mutex;
  std::condition_variable readerCv, decodersCv, filterCv, encodersCv;
  int64_t readsDone = 0;     // reads completed
  int64_t decodedThrough = 0;  // reads 0 .. decodedThrough - 1 are decoded (with decode threads)
  std::vector<int64_t> decodedRead;  // per ring item: the read last decoded there, or -1
  int64_t filtered = 0;      // filter steps completed
  int64_t written = 0;       // frames written
  bool readerEnded = false;  // the reader will deliver no more
  bool filterEnded = false;  // the filter will deliver no more
  bool failed = false;       // a stage failed; everybody leaves

  template <typename F>
  void update(unsigned waiters, F&& change) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      change();
    }
    if (waiters & kReaderWaits) readerCv.notify_all();
    if (waiters & kDecodersWait) decodersCv.notify_all();
    if (waiters & kFilterWaits) filterCv.notify_all();
    if (waiters & kEncodersWait) encodersCv.notify_all();
  }
};

}  // namespace

bool FrameStages::decodeFrame(int64_t, int, int) { return true; }

PipelineEnd runFramePipeline(FrameStages& stages, int64_t frameCount, int depth, int workers,
                             int decoders) {
  if (workers < 1) workers = 1;
  if (decoders < 0) decoders = 0;
  if (depth < workers + 4) depth = workers + 4;
  PipelineState st;
  st.decodedRead.assign(static_cast<size_t>(depth), -1);
  // What each ring item's filter step emitted; read by its encoder once the step is counted.
  std::vector<FilterOutput> emitted(static_cast<size_t>(depth));
  const int64_t reads = frameCount + 1;
  bool stopped = false;
  // Reads the filter may use: all that were read, or with decode threads those decoded in an
  // unbroken run from the first.
  auto usable = [&] { return decoders > 0 ? st.decodedThrough : st.readsDone; };

  std::thread reader([&] {
    for (int64_t k = 0; k < reads; ++k) {
      {
        // Item k % depth is free once the frame that used it before has been written.
        std::unique_lock<std::mutex> lock(st.mutex);
        st.readerCv.wait(lock,
                         [&] { return st.failed || st.filterEnded || k - depth < st.written; });
        if (st.failed || st.filterEnded) break;
      }
      if (k > 1 && stages.stopRequested()) break;
      const int item = static_cast<int>(k % depth);
      const int previous = k > 0 ? static_cast<int>((k - 1) % depth) : -1;
      if (!stages.readFrame(k, item, previous)) {
        st.update(kAllWait, [&] { st.failed = true; });
        break;
      }
      st.update(decoders > 0 ? kDecodersWait : kFilterWaits, [&] { ++st.readsDone; });
    }
    st.update(kAllWait, [&] { st.readerEnded = true; });
  });

  std::vector<std::thread> decodeThreads;
  for (int d = 0; d < decoders; ++d) {
    decodeThreads.emplace_back([&, d] {
      for (int64_t k = d; k < reads; k += decoders) {
        {
          std::unique_lock<std::mutex> lock(st.mutex);
          st.decodersCv.wait(lock, [&] {
            return st.failed || st.filterEnded || st.readsDone > k || st.readerEnded;
          });
          if (st.failed || st.filterEnded || st.readsDone <= k) break;
        }
        const int item = static_cast<int>(k % depth);
        if (!stages.decodeFrame(k, item, d)) {
          st.update(kAllWait, [&] { st.failed = true; });
          break;
        }
        st.update(kFilterWaits, [&] {
          st.decodedRead[static_cast<size_t>(item)] = k;
          while (st.decodedThrough < st.readsDone &&
                 st.decodedRead[static_cast<size_t>(st.decodedThrough % depth)] ==
                     st.decodedThrough)
            ++st.decodedThrough;
        });
      }
    });
  }

  std::vector<std::thread> encoders;
  for (int w = 0; w < workers; ++w) {
    encoders.emplace_back([&, w] {
      for (int64_t n = w; n < frameCount; n += workers) {
        {
          std::unique_lock<std::mutex> lock(st.mutex);
          st.encodersCv.wait(lock, [&] { return st.failed || st.filtered > n || st.filterEnded; });
          if (st.failed || st.filtered <= n) break;
        }
        const int current = static_cast<int>(n % depth);
        const FilterOutput& out = emitted[static_cast<size_t>(current)];
        bool ok = true;
        for (int j = 0; j < out.count && ok; ++j)
          if (out.frames[j] == EmittedFrame::Encoded) ok = stages.encodeFrame(n, j, current, w);
        if (!ok) {
          st.update(kAllWait, [&] { st.failed = true; });
          break;
        }
        {
          std::unique_lock<std::mutex> lock(st.mutex);
          st.encodersCv.wait(lock, [&] { return st.failed || st.written == n; });
          if (st.failed) break;
        }
        const int next = static_cast<int>((n + 1) % depth);
        for (int j = 0; j < out.count && ok; ++j)
          ok = stages.writeFrame(n, j, out.frames[j], current, next, w);
        if (!ok) {
          st.update(kAllWait, [&] { st.failed = true; });
          break;
        }
        st.update(kEncodersWait | kReaderWaits, [&] { ++st.written; });
      }
    });
  }

  for (int64_t n = 0; n < frameCount; ++n) {
    if (stages.pausePoint()) {
      stopped = true;
      break;
    }
    {
      std::unique_lock<std::mutex> lock(st.mutex);
      st.filterCv.wait(lock, [&] {
        return st.failed || usable() >= n + 2 || (st.readerEnded && usable() == st.readsDone);
      });
      if (st.failed) break;
      if (usable() < n + 2) {
        // The reader left early, which it does only for the stop request.
        stopped = true;
        break;
      }
    }
    FilterOutput& out = emitted[static_cast<size_t>(n % depth)];
    out = FilterOutput{};
    if (!stages.filterFrame(n, static_cast<int>(n % depth), static_cast<int>((n + 1) % depth), out) ||
        out.count < 0 || out.count > kMaxEmittedFrames) {
      st.update(kAllWait, [&] { st.failed = true; });
      break;
    }
    st.update(kEncodersWait, [&] { ++st.filtered; });
  }
  st.update(kAllWait, [&] { st.filterEnded = true; });
  for (std::thread& t : encoders) t.join();
  reader.join();
  for (std::thread& t : decodeThreads) t.join();

  if (st.failed) return PipelineEnd::Failed;
  if (stopped || st.written < frameCount) return PipelineEnd::Stopped;
  return PipelineEnd::Completed;
}

}  // namespace kelvo
