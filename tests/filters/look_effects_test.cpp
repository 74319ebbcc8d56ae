#include "filters/look_effects.h"

#include <gtest/gtest.h>

#include "tests/support/small_frame_store.h"

namespace kelvo {
namespace {

using test::kPoison;
using test::SmallFrameStore;

TEST(RedBoost, RgbRaisesRedAndLowersGreenAndBlueWithClamps) {
  struct Case {
    uint8_t in[3];
    int amount;
    uint8_t out[3];
  } cases[] = {
      {{255, 255, 255}, 7, {255, 248, 248}},
      {{0, 3, 10}, 7, {7, 0, 3}},
      {{250, 100, 100}, 20, {255, 80, 80}},
  };
  for (const Case& c : cases) {
    SmallFrameStore s(3, 2, false);
    for (int y = 0; y < 2; ++y) s.fillRow(0, y, {c.in[0], c.in[1], c.in[2]});
    ProcessingOptions opts;
    opts.redBoost = 1;
    opts.redBoostAmount = c.amount;
    redBoostAndGrain(s.fs, opts, 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        for (int b = 0; b < 3; ++b) EXPECT_EQ(s.at(0, x, y, b), c.out[b]) << "in " << int(c.in[b]) << " byte " << b;
  }
}

TEST(RedBoost, YuvRaisesOnlyCrOfOddColumns) {
  SmallFrameStore s(4, 1, true);
  const uint8_t row[] = {10, 20, 30, 100, 40, 50, 60, 250};  // Y0 Cb Y1 Cr, Y0 Cb Y1 Cr
  std::copy(std::begin(row), std::end(row), s.frame().begin());
  ProcessingOptions opts;
  opts.redBoost = 1;
  opts.redBoostAmount = 7;
  redBoostAndGrain(s.fs, opts, 0);
  const uint8_t expected[] = {10, 20, 30, 107, 40, 50, 60, 255};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), s.frame().begin()));
}

// Rows [from, to) of the slot-0 frame, every byte of every row (padding included), are black.
void expectBlackRows(SmallFrameStore& s, int from, int to) {
  const size_t rb = s.fs.rowBytes();
  for (int y = from; y < to; ++y)
    for (size_t i = 0; i < rb; ++i) {
      const uint8_t black = (s.fs.bytesPerPixel == 2 && (i & 1)) ? 128 : 0;
      ASSERT_EQ(s.frame()[y * rb + i], black) << "row " << y << " byte " << i;
    }
}

TEST(Letterbox, CropBlackensBandsOverTheWholeRowInBothModes) {
  for (bool yuv : {false, true}) {
    SmallFrameStore s(3, 16, yuv, /*padding=*/2);
    std::fill(s.frame().begin(), s.frame().end(), 200);
    cropToLetterbox(s.fs, ProcessingOptions{}, 0);
    expectBlackRows(s, 0, 2);
    expectBlackRows(s, 14, 16);
    const size_t rb = s.fs.rowBytes();
    for (size_t i = 2 * rb; i < 14 * rb; ++i) ASSERT_EQ(s.frame()[i], 200) << "yuv " << yuv << " byte " << i;
  }
}

TEST(Letterbox, BandsOfA480LineFrame) {
  SmallFrameStore crop(1, 480, false), squeeze(1, 480, false);
  std::fill(crop.frame().begin(), crop.frame().end(), 200);
  std::fill(squeeze.frame().begin(), squeeze.frame().end(), 200);
  cropToLetterbox(crop.fs, ProcessingOptions{}, 0);
  squeezeToLetterbox(squeeze.fs, ProcessingOptions{}, 0);
  expectBlackRows(crop, 0, 60);
  expectBlackRows(crop, 420, 480);
  EXPECT_EQ(crop.at(0, 0, 60, 0), 200);
  EXPECT_EQ(crop.at(0, 0, 419, 0), 200);
  expectBlackRows(squeeze, 0, 61);
  expectBlackRows(squeeze, 419, 480);
  for (int y = 61; y < 419; ++y) ASSERT_EQ(squeeze.at(0, 0, y, 0), 200) << "row " << y;
}

TEST(Letterbox, SqueezeInterpolatesInThirdsTruncatingTowardZero) {
  // 16 rows: band 2, picture rows 3..12 (rows 0..2 and 13..15 black). Output row r reads source
  // position 4(r-2)/3.
  SmallFrameStore up(1, 16, false), down(1, 16, false);
  for (int y = 0; y < 16; ++y) {
    const uint8_t u = static_cast<uint8_t>(9 * y), d = static_cast<uint8_t>(250 - 10 * y);
    up.fillRow(0, y, {u, u, u});
    down.fillRow(0, y, {d, d, d});
  }
  squeezeToLetterbox(up.fs, ProcessingOptions{}, 0);
  squeezeToLetterbox(down.fs, ProcessingOptions{}, 0);
  expectBlackRows(up, 0, 3);
  expectBlackRows(up, 13, 16);
  for (int r = 3; r <= 12; ++r) {
    // An ascending ramp of 9 per row becomes one of 12 per row.
    EXPECT_EQ(up.at(0, 0, r, 0), 12 * (r - 2)) << "row " << r;
    // Descending 10 per row: thirds of -10 and -20 truncate to -3 and -6 (not -4 and -7).
    const int t = 4 * (r - 2);
    const int partial[] = {0, -3, -6};
    EXPECT_EQ(down.at(0, 0, r, 0), 250 - 10 * (t / 3) + partial[t % 3]) << "row " << r;
  }
}

TEST(Letterbox, SqueezeOfAHeightNotAMultipleOfEightStaysInsideTheFrame) {
  // 14 rows (like 486): band 1; picture row 11 sits at source position 40/3, between the last
  // row and one past the frame. The last row is repeated instead.
  SmallFrameStore s(2, 14, false);
  for (int y = 0; y < 14; ++y) {
    const uint8_t v = static_cast<uint8_t>(9 * y);
    s.fillRow(0, y, {v, v, v});
  }
  squeezeToLetterbox(s.fs, ProcessingOptions{}, 0);
  for (uint8_t b : s.frame()) ASSERT_NE(b, kPoison);
  EXPECT_EQ(s.at(0, 0, 10, 0), 108);  // position 36/3 = row 12
  EXPECT_EQ(s.at(0, 0, 11, 0), 117);  // row 13 repeated
  EXPECT_EQ(s.at(0, 1, 11, 2), 117);
  expectBlackRows(s, 12, 14);
}

TEST(Letterbox, SqueezeThenRedBoostTreatsOnlyTheCropBand) {
  SmallFrameStore s(2, 480, false);
  std::fill(s.frame().begin(), s.frame().end(), 100);
  ProcessingOptions opts;
  opts.letterboxSqueeze = 1;
  opts.redBoost = 1;
  opts.redBoostAmount = 7;
  cropOrSqueezeThenRedBoostAndGrain(s.fs, opts, 0);
  const struct {
    int row;
    uint8_t r, g, b;
  } rows[] = {{0, 0, 0, 0}, {59, 0, 0, 0}, {60, 7, 0, 0}, {61, 107, 93, 93},
              {418, 107, 93, 93}, {419, 7, 0, 0}, {420, 0, 0, 0}, {479, 0, 0, 0}};
  for (const auto& e : rows)
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(s.at(0, x, e.row, 0), e.r) << "row " << e.row;
      EXPECT_EQ(s.at(0, x, e.row, 1), e.g) << "row " << e.row;
      EXPECT_EQ(s.at(0, x, e.row, 2), e.b) << "row " << e.row;
    }
}

TEST(Letterbox, CropWinsOverSqueeze) {
  SmallFrameStore s(1, 16, false);
  for (int y = 0; y < 16; ++y) s.fillRow(0, y, {uint8_t(y + 1), uint8_t(y + 1), uint8_t(y + 1)});
  ProcessingOptions opts;
  opts.letterboxCrop = 1;
  opts.letterboxSqueeze = 1;
  cropOrSqueezeThenRedBoostAndGrain(s.fs, opts, 0);
  EXPECT_EQ(s.at(0, 0, 2, 0), 3);  // row 2 is picture after a crop, black after a squeeze
}

TEST(FlickerRemoval, LevelsOnTwoWhiteLines) {
  // Rows 1 and 5 white on black, 7 rows: rows 0 and 6 are never filtered.
  struct Case {
    int level;
    uint8_t rows[7];
  } cases[] = {
      {0, {0, 255, 0, 0, 0, 255, 0}},
      {1, {0, 170, 42, 0, 42, 170, 0}},
      {2, {0, 153, 51, 0, 51, 153, 0}},
      {3, {0, 127, 63, 0, 63, 127, 0}},
      {4, {0, 109, 72, 0, 72, 109, 0}},
      {9, {0, 109, 72, 0, 72, 109, 0}},
      {-2, {0, 255, 0, 0, 0, 255, 0}},
  };
  for (bool yuv : {false, true}) {
    for (const Case& c : cases) {
      SmallFrameStore s(2, 7, yuv, /*padding=*/1);
      const int bpp = s.fs.bytesPerPixel;
      for (int y = 0; y < 7; ++y) {
        const uint8_t luma = (y == 1 || y == 5) ? 255 : 0;
        for (int x = 0; x < 2; ++x)
          for (int b = 0; b < bpp; ++b) s.at(0, x, y, b) = (yuv && b == 1) ? 128 : luma;
        for (int b = 0; b < bpp; ++b) s.at(0, 2, y, b) = 77;  // padding
      }
      flickerRemoval(s.fs, ProcessingOptions{}, 0, c.level);
      for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 2; ++x)
          for (int b = 0; b < bpp; ++b) {
            const uint8_t want = (yuv && b == 1) ? 128 : c.rows[y];
            EXPECT_EQ(s.at(0, x, y, b), want) << "yuv " << yuv << " level " << c.level << " row " << y;
          }
        for (int b = 0; b < bpp; ++b) EXPECT_EQ(s.at(0, 2, y, b), 77) << "padding, row " << y;
      }
    }
  }
}

TEST(LookEffects, WorkOnTheRequestedSlotOnly) {
  SmallFrameStore s(2, 16, false);
  for (int slot = 0; slot < kWindowSlots; ++slot) std::fill(s.frame(slot).begin(), s.frame(slot).end(), 200);
  ProcessingOptions opts;
  opts.redBoost = 1;
  cropToLetterbox(s.fs, opts, 3);
  squeezeToLetterbox(s.fs, opts, 3);
  flickerRemoval(s.fs, opts, 3, 4);
  redBoostAndGrain(s.fs, opts, 3);
  for (int slot = 0; slot < kWindowSlots; ++slot) {
    if (slot == 3) continue;
    for (uint8_t b : s.frame(slot)) ASSERT_EQ(b, 200) << "slot " << slot;
  }
}

}  // namespace
}  // namespace kelvo
