// The player's requests on a real playback thread over the fake source: what play, the steps
// and the slider do in each state. The clock is fake, so nothing here depends on speed; each
// test waits for the thread to end before it looks.
#include "viewer/player.h"

#include <gtest/gtest.h>

#include "tests/viewer/playback_fakes.h"

namespace kelvo {
namespace {

using test::FakeClock;
using test::FakeDisplay;
using test::FakeSource;

struct PlayerRig {
  FakeDisplay display;
  FakeClock* clock = nullptr;  // owned by the player
  FakeSource* source = nullptr;  // owned by the player
  std::unique_ptr<Player> player;

  explicit PlayerRig(int frames, bool realSleeps = false) {
    auto c = std::make_unique<FakeClock>();
    c->realMillisecond = realSleeps;
    clock = c.get();
    player = std::make_unique<Player>(display, std::move(c));
    frameCount = frames;
  }
  void open(PlayerMode mode) {
    auto s = std::make_unique<FakeSource>(*clock, frameCount);
    source = s.get();
    ASSERT_TRUE(player->open(std::move(s), mode));
  }
  int frameCount;
};

TEST(Player, OwnPlaybackPlaysFromTheStartWhenOpenedAndPlayRestartsFromTheStart) {
  PlayerRig rig(6);
  rig.open(PlayerMode::OwnPlayback);
  rig.player->waitForThread();
  EXPECT_EQ(rig.source->shown, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(rig.display.resizes, (std::vector<std::pair<int, int>>{{4, 2}}));

  // Step back twice from where the end left it, then play: from frame 0, not from the step.
  rig.source->shown.clear();
  rig.player->stepBack();
  rig.player->waitForThread();
  EXPECT_EQ(rig.source->shown, std::vector<int>{5});
  rig.source->shown.clear();
  rig.player->playPause();
  rig.player->waitForThread();
  EXPECT_EQ(rig.source->shown, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(Player, TheControllerShowsTheFirstFrameAndPlaysOnFromAStep) {
  PlayerRig rig(6);
  rig.open(PlayerMode::Controller);
  rig.player->waitForThread();
  EXPECT_EQ(rig.source->shown, std::vector<int>{0});
  rig.player->stepForward();
  rig.player->waitForThread();
  rig.player->stepForward();
  rig.player->waitForThread();
  EXPECT_EQ(rig.source->shown, (std::vector<int>{0, 1, 2}));
  rig.source->shown.clear();
  rig.player->playPause();
  rig.player->waitForThread();
  EXPECT_EQ(rig.source->shown, (std::vector<int>{2, 3, 4, 5}));
  // At the end, play starts again from the first frame.
  rig.source->shown.clear();
  rig.player->playPause();
  rig.player->waitForThread();
  EXPECT_EQ(rig.source->shown.front(), 0);
}

TEST(Player, AStepOrSeekWhilePausedOnlyEndsThePausedThread) {
  for (bool useSlider : {false, true}) {
    SCOPED_TRACE(useSlider ? "slider" : "step");
    PlayerRig rig(100000, /*realSleeps=*/true);
    rig.open(PlayerMode::OwnPlayback);
    rig.player->playPause();  // pauses the running thread
    ASSERT_EQ(int(rig.player->state().paused), 1);
    if (useSlider) {
      rig.player->sliderMoved(50);
    } else {
      rig.player->stepForward();
    }
    rig.player->waitForThread();
    const int where = rig.player->state().currentFrame;
    EXPECT_EQ(rig.source->shown.back(), where);  // nothing moved
    EXPECT_EQ(int(rig.player->state().running), 0);
    EXPECT_EQ(int(rig.player->state().paused), 0);

    // The next request moves the position.
    rig.source->shown.clear();
    if (useSlider) {
      rig.player->sliderMoved(50);
    } else {
      rig.player->stepForward();
    }
    rig.player->waitForThread();
    EXPECT_EQ(rig.source->shown, std::vector<int>{useSlider ? 50000 : where + 1});
  }
}

TEST(Player, CloseStopsAPausedThreadAndForgetsTheMovie) {
  PlayerRig rig(100000, /*realSleeps=*/true);
  rig.open(PlayerMode::OwnPlayback);
  rig.player->playPause();
  rig.player->close();
  EXPECT_EQ(int(rig.player->state().running), 0);
  EXPECT_EQ(rig.player->mode(), PlayerMode::None);
  // Requests without a movie do nothing.
  rig.player->playPause();
  rig.player->stepForward();
  rig.player->sliderMoved(10);
  EXPECT_EQ(int(rig.player->state().running), 0);
}

}  // namespace
}  // namespace kelvo
