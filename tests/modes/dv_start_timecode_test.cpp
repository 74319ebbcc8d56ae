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

}  // namespace
}  // namespace kelvo
