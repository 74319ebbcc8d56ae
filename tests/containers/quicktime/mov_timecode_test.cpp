// Whole frames per second of the output rates and the frame numbers of start timecodes.
#include "containers/quicktime/mov_timecode.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(MovTimecode, FramesPerSecondOfTheOutputRates) {
  EXPECT_EQ(timecodeFramesPerSecond(2997, 100), 30);
  EXPECT_EQ(timecodeFramesPerSecond(2400, 100), 24);
  EXPECT_EQ(timecodeFramesPerSecond(2997, 125), 24);
  EXPECT_EQ(timecodeFramesPerSecond(2500, 100), 25);
  EXPECT_EQ(timecodeFramesPerSecond(60000, 1001), 60);
  EXPECT_EQ(timecodeFramesPerSecond(2997, 0), 0);
}

TEST(MovTimecode, FrameNumbers) {
  const struct {
    MovTimecode tc;
    int fps;
    int64_t frame;
  } cases[] = {
      {{0, 0, 0, 0, false}, 30, 0},           {{1, 0, 0, 0, false}, 24, 86400},
      {{0, 1, 0, 2, true}, 30, 1800},    // ;00 and ;01 are skipped at minute 1
      {{0, 10, 0, 0, true}, 30, 17982},  // but not at minute 10
      {{0, 9, 59, 29, true}, 30, 17981},      {{1, 0, 0, 0, true}, 30, 107892},
      {{0, 1, 0, 4, true}, 60, 3600},  // four skipped at 60
      {{0, 1, 0, 2, true}, 24, 1440},  // two at 24, as at 29.97
      {{23, 59, 59, 23, false}, 24, 2073599},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(timecodeToFrameNumber(c.tc, c.fps), c.frame);
  }
}

}  // namespace
}  // namespace kelvo
