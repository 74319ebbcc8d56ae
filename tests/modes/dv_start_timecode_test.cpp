// The start timecode read from a DV frame's subcode pack.
#include "modes/dv_start_timecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo {
namespace {

// A frame of size bytes whose timecode pack holds the four given bytes.
std::vector<uint8_t> frameWithPack(size_t size, uint8_t id, uint8_t f, uint8_t s, uint8_t m,
                                   uint8_t h) {
  std::vector<uint8_t> frame(size, 0xFF);
  frame[110] = id;
  frame[111] = f;
  frame[112] = s;
  frame[113] = m;
  frame[114] = h;
  return frame;
}

struct PackCase {
  const char* label;
  size_t size;
  uint8_t bytes[5];
  bool scaleTo24;
  bool found;
  MovieTimecode expected;
};

class DvStartTimecode : public ::testing::TestWithParam<PackCase> {};

TEST_P(DvStartTimecode, ReadsThePackOrNone) {
  const PackCase& c = GetParam();
  const auto frame =
      frameWithPack(c.size, c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3], c.bytes[4]);
  MovieTimecode tc;
  tc.hours = 99;  // untouched when no timecode is found
  ASSERT_EQ(dvStartTimecode(frame.data(), frame.size(), c.scaleTo24, tc), c.found);
  if (!c.found) {
    EXPECT_EQ(tc.hours, 99);
    return;
  }
  EXPECT_EQ(tc.hours, c.expected.hours);
  EXPECT_EQ(tc.minutes, c.expected.minutes);
  EXPECT_EQ(tc.seconds, c.expected.seconds);
  EXPECT_EQ(tc.frames, c.expected.frames);
  EXPECT_EQ(tc.dropFrame, c.expected.dropFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Packs, DvStartTimecode,
    ::testing::Values(
        // 01:02:03;29, drop frame; the high bits beside the digits are flags, not digits.
        PackCase{"ntsc_drop_frame",
                 120000,
                 {0x13, 0x40 | 0x29, 0x03, 0x02, 0x01},
                 false,
                 true,
                 {1, 2, 3, 29, true}},
        PackCase{"flags_beside_the_digits",
                 120000,
                 {0x13, 0x80 | 0x12, 0x80 | 0x59, 0x80 | 0x58, 0xC0 | 0x23},
                 false,
                 true,
                 {23, 58, 59, 12, false}},
        // A removal from 29.97: frame 29 of 30 becomes frame 23 of 24.
        PackCase{"frame_29_counts_as_23",
                 120000,
                 {0x13, 0x40 | 0x29, 0x00, 0x00, 0x10},
                 true,
                 true,
                 {10, 0, 0, 23, true}},
        PackCase{"pal_frame",
                 144000,
                 {0x13, 0x24, 0x20, 0x10, 0x00},
                 false,
                 true,
                 {0, 10, 20, 24, false}},
        PackCase{"no_pack", 120000, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, false, {}},
        PackCase{
            "other_pack_in_its_place", 120000, {0x62, 0x01, 0x02, 0x03, 0x04}, false, false, {}},
        PackCase{"not_bcd", 120000, {0x13, 0x0A, 0x00, 0x00, 0x00}, false, false, {}},
        PackCase{"minutes_past_59", 120000, {0x13, 0x00, 0x00, 0x60, 0x00}, false, false, {}},
        PackCase{"not_a_dv25_frame", 240000, {0x13, 0x01, 0x02, 0x03, 0x04}, false, false, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DvStartTimecodeEdges, AShortBufferIsNoFrame) {
  const std::vector<uint8_t> shortFrame(100, 0x13);
  MovieTimecode tc;
  EXPECT_FALSE(dvStartTimecode(shortFrame.data(), shortFrame.size(), false, tc));
  EXPECT_FALSE(dvStartTimecode(nullptr, 120000, false, tc));
}

// Drop-frame counting exists only at multiples of 30 frames per second; elsewhere the start
// keeps its digits and counts non-drop.
TEST(DvStartTimecode, IsDropFrameOnlyAtMultiplesOf30FramesPerSecond) {
  const MovieTimecode df{1, 2, 3, 23, true};
  const struct {
    int timeScale, frameDuration;
    bool dropFrame;
  } cases[] = {
      {2997, 100, true},   {30000, 1001, true},
      {60000, 1001, true}, {2997, 125, false},  // 23.976 after pulldown removal
      {2400, 100, false},  {2500, 100, false},
      {5000, 100, false},  {0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.timeScale) + "/" + std::to_string(c.frameDuration));
    const MovieTimecode out = timecodeAtOutputRate(df, c.timeScale, c.frameDuration);
    EXPECT_EQ(out.dropFrame, c.dropFrame);
    EXPECT_EQ(out.hours * 1000000 + out.minutes * 10000 + out.seconds * 100 + out.frames, 1020323);
    EXPECT_FALSE(
        timecodeAtOutputRate(MovieTimecode{1, 2, 3, 23, false}, c.timeScale, c.frameDuration)
            .dropFrame);
  }
}

// Counting on from a start: carries into seconds, minutes and hours, the numbers drop-frame
// skips at each minute but every tenth (two at 29.97, four at 59.94), and the day's end.
TEST(DvStartTimecode, CountsOnFromAStart) {
  const struct {
    MovieTimecode start;
    int64_t frames;
    int fps;
    MovieTimecode want;
  } cases[] = {
      {{1, 2, 3, 23, false}, 1, 24, {1, 2, 4, 0, false}},
      {{1, 59, 59, 23, false}, 25, 24, {2, 0, 1, 0, false}},
      {{23, 59, 59, 23, false}, 1, 24, {0, 0, 0, 0, false}},
      {{0, 0, 59, 29, true}, 1, 30, {0, 1, 0, 2, true}},   // ;00 and ;01 skipped
      {{0, 9, 59, 29, true}, 1, 30, {0, 10, 0, 0, true}},  // not at minute 10
      {{0, 0, 59, 28, true}, 3, 30, {0, 1, 0, 3, true}},
      {{1, 0, 0, 0, true}, 17982, 30, {1, 10, 0, 0, true}},
      {{0, 0, 59, 59, true}, 1, 60, {0, 1, 0, 4, true}},  // four at 59.94
      {{0, 0, 59, 29, false}, 1, 30, {0, 1, 0, 0, false}},
      {{0, 0, 59, 24, false}, 1, 25, {0, 1, 0, 0, false}},
      {{0, 0, 0, 5, false}, 7, 0, {0, 0, 0, 5, false}},  // no rate: the start
  };
  for (const auto& c : cases) {
    const MovieTimecode got = timecodeAfter(c.start, c.frames, c.fps);
    SCOPED_TRACE(std::to_string(c.fps) + " fps +" + std::to_string(c.frames));
    EXPECT_EQ(got.hours, c.want.hours);
    EXPECT_EQ(got.minutes, c.want.minutes);
    EXPECT_EQ(got.seconds, c.want.seconds);
    EXPECT_EQ(got.frames, c.want.frames);
    EXPECT_EQ(got.dropFrame, c.want.dropFrame);
  }
}

// The text an AVI's INFO list gives ('ISMP'): the separator before the frames says drop-frame.
TEST(DvStartTimecode, TextGivesTheDigitsAndHowTheFramesAreCounted) {
  const struct {
    const char* text;
    bool scaleTo24;
    bool found;
    int hours, minutes, seconds, frames;
    bool dropFrame;
  } cases[] = {
      {"01:02:03;29", false, true, 1, 2, 3, 29, true},
      {"01:02:03,29", false, true, 1, 2, 3, 29, true},
      {"10:00:00:15", false, true, 10, 0, 0, 15, false},
      {"10:00:00.15", true, true, 10, 0, 0, 12, false},
      {"01:02:03;29", true, true, 1, 2, 3, 23, true},
      {"", false, false, 0, 0, 0, 0, false},
      {"1:02:03;29", false, false, 0, 0, 0, 0, false},
      {"24:00:00:00", false, false, 0, 0, 0, 0, false},
      {"01:60:00:00", false, false, 0, 0, 0, 0, false},
      {"01:02:03:30", false, false, 0, 0, 0, 0, false},
      {"01:02:03x10", false, false, 0, 0, 0, 0, false},
      {"01:02:03;2a", false, false, 0, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MovieTimecode tc{7, 7, 7, 7, false};
    EXPECT_EQ(textStartTimecode(c.text, c.scaleTo24, tc), c.found);
    if (!c.found) {
      EXPECT_EQ(tc.hours, 7) << "left untouched";
      continue;
    }
    EXPECT_EQ(tc.hours, c.hours);
    EXPECT_EQ(tc.minutes, c.minutes);
    EXPECT_EQ(tc.seconds, c.seconds);
    EXPECT_EQ(tc.frames, c.frames);
    EXPECT_EQ(tc.dropFrame, c.dropFrame);
  }
}

}  // namespace
}  // namespace kelvo
