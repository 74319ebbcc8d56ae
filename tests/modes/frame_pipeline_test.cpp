// The frame pipeline must give the same result as a one-frame-at-a-time loop: every frame read
// once, filtered in order against its successor, written in order, whatever the worker count;
// and it must end cleanly on a stop or a failure in any stage.
#include "modes/frame_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo {
namespace {

// Stages over integer "frames": read k stores k (with decode threads, k + kUndecoded, which
// decode k turns into k), the filter records (its frame, the next frame's value) and turns the
// frame into its negative, the encoder doubles it, the writer appends it. Optional failure
// points and a stop point.
class FakeStages : public FrameStages {
 public:
  static constexpr int kUndecoded = 1000000;

  FakeStages(int depth, int workers, int decodeThreads = 0)
      : items(depth), readAt(depth, -1), encoded(workers, 0), decoders(decodeThreads) {
    for (std::atomic<int>& item : items) item = -1000;
  }

  bool readFrame(int64_t k, int item, int previousItem) override {
    if (k == failRead) return false;
    // The reader's own record: a decode thread may be at work on the previous item.
    if (k > 0 && readAt[previousItem] != k - 1) sawBadPrevious = true;
    readAt[item] = static_cast<int>(k);
    items[item] = static_cast<int>(k) + (decoders > 0 ? kUndecoded : 0);
    reads.fetch_add(1);
    return true;
  }
  bool decodeFrame(int64_t k, int item, int decoder) override {
    if (k == failDecode) return false;
    if (decoders == 0 || k % decoders != decoder || items[item] != k + kUndecoded)
      sawBadDecode = true;
    // Give the decoders a chance to overtake one another.
    if (k % 4 == 1) std::this_thread::sleep_for(std::chrono::microseconds(150));
    items[item] = static_cast<int>(k);
    decodes.fetch_add(1);
    return true;
  }
  bool filterFrame(int64_t n, int current, int next, FilterOutput&) override {
    if (n == failFilter) return false;
    filterLog.push_back({items[current], items[next]});
    if (items[current] != n || items[next] != n + 1) sawBadWindow = true;
    items[current] = -items[current];
    return true;
  }
  bool encodeFrame(int64_t n, int, int current, int worker) override {
    if (n == failEncode) return false;
    // Give the workers a chance to overtake one another.
    if (n % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    encoded[worker] = items[current] * 2;
    return true;
  }
  bool writeFrame(int64_t n, int, EmittedFrame, int, int next, int worker) override {
    if (n == failWrite) return false;
    std::lock_guard<std::mutex> lock(mutex);
    written.push_back(encoded[worker]);
    // The filter may be at work on the next item's picture; its read record is settled.
    if (readAt[next] != n + 1) sawBadNext = true;
    return true;
  }
  bool pausePoint() override { return stopAt >= 0 && static_cast<int64_t>(filterLog.size()) >= stopAt; }
  bool stopRequested() override { return false; }

  // Atomic: the writer of frame n looks at item n + 1 while the filter may be at work on it.
  std::vector<std::atomic<int>> items;
  std::vector<int> readAt;  // the read each item last received (reader thread only)
  std::vector<int> encoded;
  std::vector<std::pair<int, int>> filterLog;
  std::vector<int> written;
  std::atomic<int> reads{0}, decodes{0};
  std::mutex mutex;
  const int decoders;
  std::atomic<bool> sawBadDecode{false};
  bool sawBadPrevious = false, sawBadWindow = false, sawBadNext = false;
  int64_t failRead = -1, failDecode = -1, failFilter = -1, failEncode = -1, failWrite = -1,
          stopAt = -1;
};

TEST(FramePipeline, MatchesAOneFrameAtATimeLoopForAnyWorkerAndDecoderCount) {
  for (int decoders : {0, 1, 2, 3}) {
    for (int workers : {1, 2, 4}) {
      for (int64_t frames : {1, 2, 7, 50}) {
        SCOPED_TRACE(testing::Message() << decoders << " decoders, " << workers << " workers, "
                                        << frames << " frames");
        const int depth = workers + 6;
        FakeStages st(depth, workers, decoders);
        ASSERT_EQ(runFramePipeline(st, frames, depth, workers, decoders), PipelineEnd::Completed);
        EXPECT_EQ(st.reads.load(), frames + 1);  // one read past the last frame
        EXPECT_EQ(st.decodes.load(), decoders > 0 ? frames + 1 : 0);
        ASSERT_EQ(static_cast<int64_t>(st.written.size()), frames);
        for (int64_t n = 0; n < frames; ++n) EXPECT_EQ(st.written[n], -2 * n);
        EXPECT_FALSE(st.sawBadPrevious);
        EXPECT_FALSE(st.sawBadDecode);
        EXPECT_FALSE(st.sawBadWindow);
        EXPECT_FALSE(st.sawBadNext);
      }
    }
  }
}

TEST(FramePipeline, StopWritesTheFramesFilteredBeforeIt) {
  for (int decoders : {0, 2}) {
    FakeStages st(8, 2, decoders);
    st.stopAt = 5;
    EXPECT_EQ(runFramePipeline(st, 40, 8, 2, decoders), PipelineEnd::Stopped) << decoders;
    ASSERT_EQ(st.written.size(), 5u) << decoders;
    for (int n = 0; n < 5; ++n) EXPECT_EQ(st.written[n], -2 * n);
  }
}

TEST(FramePipeline, AFailureInAnyStageEndsTheRun) {
  struct Case {
    const char* stage;
    int64_t FakeStages::*point;
  };
  for (const Case& c :
       {Case{"read", &FakeStages::failRead}, Case{"decode", &FakeStages::failDecode},
        Case{"filter", &FakeStages::failFilter}, Case{"encode", &FakeStages::failEncode},
        Case{"write", &FakeStages::failWrite}}) {
    FakeStages st(8, 2, 2);
    st.*(c.point) = 6;
    EXPECT_EQ(runFramePipeline(st, 30, 8, 2, 2), PipelineEnd::Failed) << c.stage;
    EXPECT_LE(st.written.size(), 6u) << c.stage;
    for (size_t n = 0; n < st.written.size(); ++n) EXPECT_EQ(st.written[n], -2 * static_cast<int>(n));
  }
}

// A step that emits by n % 3: nothing, one encoded frame, or an encoded frame followed by the
// source's own sample. Only encoded frames are encoded; everything emitted is written in order.
class EmittingStages : public FakeStages {
 public:
  using FakeStages::FakeStages;
  bool filterFrame(int64_t n, int current, int next, FilterOutput& out) override {
    if (!FakeStages::filterFrame(n, current, next, out)) return false;
    if (n % 3 == 0) out.clear();
    if (n % 3 == 2) out.emit(EmittedFrame::SourceSample);
    return true;
  }
  bool encodeFrame(int64_t n, int index, int current, int worker) override {
    if (index != 0) badEncode = true;
    encodes.fetch_add(1);
    return FakeStages::encodeFrame(n, index, current, worker);
  }
  bool writeFrame(int64_t n, int index, EmittedFrame kind, int current, int next,
                  int worker) override {
    const bool source = kind == EmittedFrame::SourceSample;
    if (source != (index == 1)) badKind = true;
    if (!source) return FakeStages::writeFrame(n, index, kind, current, next, worker);
    std::lock_guard<std::mutex> lock(mutex);
    written.push_back(static_cast<int>(1000 + n));  // the source sample of frame n
    return true;
  }
  std::atomic<int> encodes{0};
  std::atomic<bool> badEncode{false}, badKind{false};
};

TEST(FramePipeline, AStepMayEmitNoFrameOrSeveralAndPassTheSourceSampleOn) {
  for (int workers : {1, 3}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    EmittingStages st(workers + 6, workers, 2);
    ASSERT_EQ(runFramePipeline(st, 10, workers + 6, workers, 2), PipelineEnd::Completed);
    std::vector<int> expected;
    for (int n = 0; n < 10; ++n) {
      if (n % 3 != 0) expected.push_back(-2 * n);
      if (n % 3 == 2) expected.push_back(1000 + n);
    }
    EXPECT_EQ(st.written, expected);
    EXPECT_EQ(st.encodes.load(), 6);  // frames 1, 2, 4, 5, 7, 8
    EXPECT_FALSE(st.badEncode);
    EXPECT_FALSE(st.badKind);
    EXPECT_FALSE(st.sawBadWindow);
  }
}

// A step that says it emits more frames than the pipeline carries is a fault of the stage.
TEST(FramePipeline, AStepThatEmitsTooManyFramesFails) {
  struct Overfull : FakeStages {
    using FakeStages::FakeStages;
    bool filterFrame(int64_t n, int current, int next, FilterOutput& out) override {
      if (!FakeStages::filterFrame(n, current, next, out)) return false;
      if (n == 3) out.count = kMaxEmittedFrames + 1;
      return true;
    }
  };
  Overfull st(8, 2);
  EXPECT_EQ(runFramePipeline(st, 10, 8, 2), PipelineEnd::Failed);
  EXPECT_LE(st.written.size(), 3u);
}

TEST(FramePipeline, NoFramesMeansNoWork) {
  FakeStages st(8, 1);
  EXPECT_EQ(runFramePipeline(st, 0, 8, 1), PipelineEnd::Completed);
  EXPECT_TRUE(st.written.empty());
  EXPECT_TRUE(st.filterLog.empty());
}

}  // namespace
}  // namespace kelvo
