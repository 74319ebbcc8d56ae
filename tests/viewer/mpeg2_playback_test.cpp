// MPEG-2 playback through the decoding worker: the bar's requests as the player routes them,
// and the worker's runs over a small stream made by the ffmpeg command line, shown on a display
// that counts what reaches it and paced on a clock that only moves when the player sleeps.
#include "viewer/mpeg2_playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "containers/mpeg2/mpeg2_worker.h"
#include "core/messages.h"
#include "tests/containers/mpeg2/mpeg2_streams.h"
#include "tests/viewer/playback_fakes.h"
#include "viewer/player.h"

namespace kelvo {
namespace {

struct FakeRequests : Mpeg2Requests {
  std::vector<std::string> calls;
  void playPause() override { calls.push_back("play"); }
  void stepForward() override { calls.push_back("step"); }
  void sliderMoved(int position) override { calls.push_back("slider " + std::to_string(position)); }
  void stop() override { calls.push_back("stop"); }
};

TEST(Mpeg2Player, TheBarsRequestsGoToTheMpeg2PathUntilClose) {
  test::FakeDisplay display;
  Player player(display, std::make_unique<test::FakeClock>());
  FakeRequests requests;
  player.openMpeg2(requests);
  EXPECT_EQ(player.mode(), PlayerMode::Mpeg2);
  player.playPause();
  player.stepBack();  // no step back on this path
  player.stepForward();
  player.sliderMoved(50);
  player.sliderMoved(140);
  player.sliderMoved(-3);
  player.close();
  player.playPause();  // closed: nobody to ask
  player.sliderMoved(10);
  EXPECT_EQ(requests.calls, (std::vector<std::string>{"play", "step", "slider 50", "slider 100",
                                                      "slider 0", "stop"}));
  EXPECT_EQ(player.mode(), PlayerMode::None);
  EXPECT_EQ(display.paints, 0);  // the own playback thread never ran
}

// A display the decoding worker paints on while the test reads it.
struct CountingDisplay : PlaybackDisplay {
  std::atomic<int> paints{0};
  std::atomic<int> lastWidth{0}, lastHeight{0};
  std::mutex mutex;
  std::vector<std::pair<int, int>> resizes;  // guarded by mutex
  std::vector<int> sliders;                  // guarded by mutex
  void paint(const PlaybackPicture& p) override {
    lastWidth = p.width;
    lastHeight = p.height;
    ++paints;
  }
  void setSlider(int position) override {
    std::lock_guard<std::mutex> lock(mutex);
    sliders.push_back(position);
  }
  void resizeView(int w, int h, PixelAspect) override {
    std::lock_guard<std::mutex> lock(mutex);
    resizes.push_back({w, h});
  }
};

constexpr int kFrames = 12;

// 320x200 interlaced at 25 fps: its coded picture is 320x224 (whole macroblock pairs).
std::string smallStream() {
  static std::string path;
  static std::unique_ptr<test::TempDir> dir;
  if (!path.empty() || !test::programOnPath("ffmpeg")) return path;
  dir = std::make_unique<test::TempDir>();
  const std::string p = dir->file("small.m2v");
  if (!test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x200:rate=25", "-frames:v",
                        std::to_string(kFrames), "-c:v", "mpeg2video", "-flags", "+ilme+ildct",
                        "-g", "6", "-bf", "2", "-b:v", "2M", "-f", "mpeg2video", p}))
    return path;
  test::padFileToBlocks(p);
  path = p;
  return path;
}

// Polls until cond holds; false when it never does (a generous bound, not a timing claim).
template <class F>
bool eventually(F cond) {
  for (int i = 0; i < 20000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

struct Mpeg2PlaybackTest : ::testing::Test {
  RecordingSink sink;
  Mpeg2Worker worker;
  CountingDisplay display;
  test::FakeClock clock;
  std::unique_ptr<Mpeg2Playback> playback;

  void SetUp() override {
    const std::string path = smallStream();
    if (path.empty()) GTEST_SKIP() << "ffmpeg is needed to make the stream";
    installMessageSink(&sink);
    ASSERT_EQ(worker.openSource(path, 0), 1);
    worker.join();  // the first run: the stream's form, its sequence and its frame count
    ASSERT_TRUE(worker.headerParsed());
    playback = std::make_unique<Mpeg2Playback>(worker, display, clock);
  }
  void TearDown() override {
    playback.reset();
    installMessageSink(nullptr);
  }
  int handshakes() const {
    int n = 0;
    for (const auto& e : sink.entries) n += e.text == kMpeg2StopHandshakeText;
    return n;
  }
};

TEST_F(Mpeg2PlaybackTest, OpeningShowsOnePictureInAViewOfTheCodedSize) {
  ASSERT_TRUE(playback->open());
  playback->waitForRun();
  EXPECT_EQ(display.paints, 1);
  EXPECT_EQ(display.lastWidth, 320);
  EXPECT_EQ(display.lastHeight, 200);
  ASSERT_FALSE(display.resizes.empty());
  EXPECT_EQ(display.resizes.back(), std::make_pair(320, 224));
  EXPECT_TRUE(clock.sleeps.empty());  // one picture is not paced
}

TEST_F(Mpeg2PlaybackTest, PlayShowsEveryFrameAtTheStreamsRate) {
  playback->playPause();
  playback->waitForRun();
  EXPECT_EQ(display.paints, kFrames);
  // One 40 ms period between frames (the clock stands still while a frame is made).
  EXPECT_EQ(clock.sleeps, std::vector<int64_t>(kFrames - 1, 40));
  ASSERT_FALSE(display.sliders.empty());
  for (size_t i = 1; i < display.sliders.size(); ++i)
    EXPECT_LE(display.sliders[i - 1], display.sliders[i]);
  EXPECT_GE(display.sliders.back(), 50);
  EXPECT_EQ(handshakes(), 0);
}

// Steps hold the run after each frame; a slider move on a held run stops it with the handshake;
// the next move shows the picture at that share of the bytes.
TEST_F(Mpeg2PlaybackTest, StepsHoldTheRunAndTheSliderStopsItFirst) {
  playback->stepForward();
  ASSERT_TRUE(eventually([&] { return display.paints == 1 && worker.paused(); }));
  playback->stepForward();
  ASSERT_TRUE(eventually([&] { return display.paints == 2 && worker.paused(); }));
  EXPECT_TRUE(worker.running());

  playback->sliderMoved(50);
  EXPECT_FALSE(worker.running());
  EXPECT_EQ(handshakes(), 1);
  EXPECT_EQ(display.paints, 2);

  playback->sliderMoved(50);
  playback->waitForRun();
  EXPECT_EQ(display.paints, 3);
  EXPECT_EQ(worker.startPosition(), worker.totalSize() * 50 / 100);
}

TEST_F(Mpeg2PlaybackTest, PauseHoldsAPlayingRunAndStopAnnouncesItself) {
  clock.realMillisecond = true;  // let the test's thread in between frames
  clock.onSleep = [&](size_t n, int64_t) {
    // As "|>" would while the third and the fifth frame are made.
    if (n == 2 || n == 4) worker.setPaused(true);
  };
  playback->playPause();
  ASSERT_TRUE(eventually([&] { return display.paints == 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(display.paints, 3);  // held
  EXPECT_TRUE(worker.running());
  playback->playPause();  // on again
  ASSERT_TRUE(eventually([&] { return display.paints == 5 && worker.paused(); }));
  playback->stop();
  EXPECT_FALSE(worker.running());
  EXPECT_EQ(handshakes(), 1);
  playback->stop();  // nothing runs: no second message
  EXPECT_EQ(handshakes(), 1);
}

}  // namespace
}  // namespace kelvo
