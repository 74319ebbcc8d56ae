// The playback thread's loop run on the test's own thread with a fake clock and source: frame
// timing, the step and seek rules, pause, the end of the movie and decoding failures.
#include "viewer/playback_loop.h"

#include <gtest/gtest.h>

#include <numeric>

#include "tests/viewer/playback_fakes.h"

namespace kelvo {
namespace {

using test::FakeClock;
using test::FakeDisplay;
using test::FakeSource;

// A state as the player leaves it when it starts the thread at frame `from`.
void startAt(ViewerState& s, const PlaybackSource& src, int from) {
  s.frameCount = src.frameCount();
  s.frameWidth = src.width();
  s.frameHeight = src.height();
  s.currentFrame = from;
  s.running = 1;
  s.stop = 0;
  s.paused = 0;
  s.step = 0;
  s.seekRequested = 0;
}

std::vector<int> range(int from, int to) {
  std::vector<int> v(static_cast<size_t>(to - from));
  std::iota(v.begin(), v.end(), from);
  return v;
}

TEST(PlaybackLoop, PlaysEveryFrameOnceThenEndsWithTheRequestsCleared) {
  FakeClock clock;
  FakeSource src(clock, 8);
  FakeDisplay display;
  ViewerState s;
  startAt(s, src, 0);
  runPlayback(s, src, clock, display);

  EXPECT_EQ(src.shown, range(0, 8));
  EXPECT_EQ(display.paints, 8);
  // The slider follows every frame, the frame count's frame included (100 %), as percent.
  EXPECT_EQ(display.sliders, (std::vector<int>{0, 12, 25, 37, 50, 62, 75, 87, 100}));
  EXPECT_EQ(src.begins, 1);
  EXPECT_EQ(src.ends, 1);
  EXPECT_EQ(display.ended, 1);
  EXPECT_EQ(int(s.running), 0);
  EXPECT_EQ(int(s.stop), 1);
  EXPECT_EQ(int(s.paused) + int(s.step) + int(s.seekRequested), 0);
  // The source keeps its size: the view is not resized.
  EXPECT_TRUE(display.resizes.empty());
}

// The sleep after each frame is one frame period minus the time the frame took; the pass that
// finds no frame after the last one sleeps a whole period.
TEST(PlaybackLoop, SleepsWhatIsLeftOfEachFramePeriod) {
  struct Case {
    uint32_t rate, scale, decodeMs, clockStart;
    std::vector<int64_t> sleeps;
  };
  const Case cases[] = {
      {30000, 1001, 10, 1000, {23, 23, 23, 33}},    // 29.97: a 33 ms period
      {25, 1, 15, 1000, {25, 25, 25, 40}},          // 25: 40 ms
      {2400, 100, 41, 1000, {41}},                  // the frames took the whole period
      {25, 1, 60, 1000, {40}},                      // and longer than it
      {0, 1, 5, 1000, {}},                          // rate 0: as fast as frames come
      {25, 1, 15, 0xFFFFFFF8u, {25, 25, 25, 40}},   // the millisecond clock wraps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << "/" << c.scale << " decode " << c.decodeMs);
    FakeClock clock(c.clockStart);
    FakeSource src(clock, 3, c.rate, c.scale);
    src.decodeMs = c.decodeMs;
    FakeDisplay display;
    ViewerState s;
    startAt(s, src, 0);
    runPlayback(s, src, clock, display);
    EXPECT_EQ(src.shown, range(0, 3));
    EXPECT_EQ(clock.sleeps, c.sleeps);
  }
}

TEST(PlaybackLoop, AStepShowsOneFrameWithinTheMovieAndEndsTheThread) {
  struct Case {
    int from, step, frames, shown;
  };
  const Case cases[] = {
      {4, +1, 10, 5}, {4, -1, 10, 3},
      {0, -1, 10, 0},  // back from the first frame shows it again
      {9, +1, 10, 9},  // forward from the last frame shows the last frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " step " << c.step);
    FakeClock clock;
    FakeSource src(clock, c.frames);
    FakeDisplay display;
    ViewerState s;
    startAt(s, src, c.from);
    s.step = c.step;
    s.seekRequested = 1;
    runPlayback(s, src, clock, display);
    EXPECT_EQ(src.shown, std::vector<int>{c.shown});
    EXPECT_EQ(src.stills, std::vector<bool>{true});  // shown as a still
    EXPECT_EQ(int(s.currentFrame), c.shown);          // the position stays there
    // The slider shows where the step started from.
    EXPECT_EQ(display.sliders, std::vector<int>{c.from * 100 / c.frames});
    EXPECT_EQ(int(s.running), 0);
    EXPECT_EQ(int(s.step), 0);
  }
}

TEST(PlaybackLoop, ASeekJumpsToTheSliderPositionAndTheEndShowsNothing) {
  struct Case {
    int slider, frames;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {50, 10, {5}}, {0, 10, {0}}, {33, 7, {2}},
      {100, 10, {}},  // frame count x 100 / 100 is past the last frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider);
    FakeClock clock;
    FakeSource src(clock, c.frames);
    FakeDisplay display;
    ViewerState s;
    startAt(s, src, 3);
    s.sliderPosition = c.slider;
    s.seekRequested = 1;
    runPlayback(s, src, clock, display);
    EXPECT_EQ(src.shown, c.shown);
    // A pending seek without a step leaves the slider where the user put it.
    EXPECT_TRUE(display.sliders.empty());
    EXPECT_EQ(int(s.running), 0);
    EXPECT_EQ(int(s.seekRequested), 0);
  }
}

TEST(PlaybackLoop, APauseHoldsTheLoopInHundredMillisecondSleepsAndPlayGoesOn) {
  for (bool redraw : {false, true}) {
    SCOPED_TRACE(redraw ? "still redrawn" : "no redraw");
    FakeClock clock;
    FakeSource src(clock, 5, 25, 1);
    FakeDisplay display;
    ViewerState s;
    startAt(s, src, 0);
    // Paused during the sleep after frame 1; resumed after three pause steps.
    int pauseSteps = 0;
    clock.onSleep = [&](size_t n, int64_t ms) {
      if (n == 2) s.paused = 1;
      if (ms == kPausePollMs && ++pauseSteps == 3) s.paused = 0;
    };
    PlaybackRules rules;
    rules.redrawStillOnPause = redraw;
    runPlayback(s, src, clock, display, rules);
    std::vector<int> expect = redraw ? std::vector<int>{0, 1, 1, 2, 3, 4}
                                     : std::vector<int>{0, 1, 2, 3, 4};
    EXPECT_EQ(src.shown, expect);
    if (redraw) {
      EXPECT_TRUE(src.stills[2]);
    }
    EXPECT_EQ(pauseSteps, 3);
  }
}

TEST(PlaybackLoop, AStopDuringAPauseEndsTheLoopWithoutAnotherFrame) {
  FakeClock clock;
  FakeSource src(clock, 50, 25, 1);
  FakeDisplay display;
  ViewerState s;
  startAt(s, src, 0);
  clock.onSleep = [&](size_t n, int64_t) {
    if (n == 1) s.paused = 1;
    if (n == 4) s.stop = 1;  // what a seek request does to a paused thread
  };
  runPlayback(s, src, clock, display);
  EXPECT_EQ(src.shown, std::vector<int>{0});
  EXPECT_EQ(int(s.currentFrame), 0);
  EXPECT_EQ(int(s.paused), 0);
}

TEST(PlaybackLoop, ADecodingFailureEndsPlaybackAtThatFrame) {
  FakeClock clock;
  FakeSource src(clock, 10);
  src.failAt = 3;
  FakeDisplay display;
  ViewerState s;
  startAt(s, src, 0);
  runPlayback(s, src, clock, display);
  EXPECT_EQ(src.shown, range(0, 4));
  EXPECT_EQ(display.paints, 3);
  EXPECT_EQ(src.ends, 1);
  EXPECT_EQ(int(s.running), 0);
}

TEST(PlaybackLoop, ASourceThatCannotBeReopenedShowsNothing) {
  FakeClock clock;
  FakeSource src(clock, 10);
  src.beginOk = false;
  FakeDisplay display;
  ViewerState s;
  startAt(s, src, 0);
  runPlayback(s, src, clock, display);
  EXPECT_TRUE(src.shown.empty());
  EXPECT_EQ(int(s.running), 0);
  EXPECT_EQ(int(s.stop), 1);
}

TEST(PlaybackLoop, SoundGoesOutOnlyForFramesPlayedOn) {
  FakeClock clock;
  FakeSource src(clock, 4);
  FakeDisplay display;
  ViewerState s;
  PlaybackRules rules;
  rules.playSound = true;
  startAt(s, src, 0);
  runPlayback(s, src, clock, display, rules);
  EXPECT_EQ(src.sounded, range(0, 4));
  EXPECT_EQ(display.sounds, 4);

  // A step shows a still, which has no sound.
  FakeSource stepped(clock, 4);
  FakeDisplay quiet;
  startAt(s, stepped, 1);
  s.step = 1;
  s.seekRequested = 1;
  runPlayback(s, stepped, clock, quiet, rules);
  EXPECT_TRUE(stepped.sounded.empty());
  EXPECT_EQ(quiet.sounds, 0);
}

}  // namespace
}  // namespace kelvo
