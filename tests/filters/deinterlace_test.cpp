#include "filters/deinterlace.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "filters/deinterlace_reference.h"
#include "tests/support/deinterlace_rig.h"

namespace kelvo {
namespace {

using test::DeinterlaceRig;

// Rows of a frame whose every byte in row y is rowValue[y].
void fillRows(DeinterlaceRig& rig, int slot, const std::vector<int>& rowValue) {
  rig.fill(slot, [&](int y, int, int) { return rowValue[y]; });
}

// Expects every picture byte of row y in slot to be rows[y] (and, in YUV with chroma set, chroma).
void expectRows(DeinterlaceRig& rig, int slot, const std::vector<int>& rows, int chroma = -1) {
  for (int y = 0; y < rig.fs.clipHeight; ++y)
    for (int x = 0; x < rig.fs.clipWidth; ++x)
      for (int b = 0; b < rig.fs.bytesPerPixel; ++b) {
        const int want = (b == 1 && chroma >= 0) ? chroma : rows[y];
        ASSERT_EQ(rig.at(slot, y, x, b), want) << "row " << y << " column " << x << " byte " << b;
      }
}

TEST(MeasureMotion, SumsSquaredDifferencesPerRowPair) {
  struct Case {
    bool yuv;
    int expectPair1X1;  // difference of 10 in byte 0 of row 2
    int expectPair2X2;  // difference of 3 in byte 1 of row 5 (chroma in YUV)
  };
  for (const Case& c : {Case{false, 200, 18}, Case{true, 600, 0}}) {
    SCOPED_TRACE(c.yuv ? "YUV" : "RGB");
    DeinterlaceRig rig(4, 8, c.yuv);
    for (int k = 0; k < 4; ++k)
      for (int x = 0; x < 4; ++x) rig.motion(1, k, x) = -7;
    rig.at(1, 2, 1, 0) = 10;
    rig.at(1, 5, 2, 1) = 3;
    measureMotion(rig.fs, rig.opt, 1);
    EXPECT_EQ(rig.motion(1, 1, 1), c.expectPair1X1);
    EXPECT_EQ(rig.motion(1, 2, 2), c.expectPair2X2);
    EXPECT_EQ(rig.motion(1, 1, 0), 0);
    // Rows 2 .. H - 3 only: pairs 0 and 3 are not measured and hold no motion, whatever an
    // earlier clip left there.
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(rig.motion(1, 0, x), 0);
      EXPECT_EQ(rig.motion(1, 3, x), 0);
    }
  }
}

TEST(MeasureMotion, LetterboxCropMeasuresOnlyTheBand) {
  DeinterlaceRig rig(4, 48, false);  // band from row (48 >> 3) - 2 = 4 while r < 44
  for (int k = 0; k < 24; ++k) rig.motion(1, k, 0) = -7;
  rig.opt.letterboxCrop = 1;
  rig.at(1, 4, 0, 0) = 1;   // first measured pair
  rig.at(1, 43, 0, 0) = 1;  // last measured pair
  rig.at(1, 3, 0, 0) = 1;   // outside the band
  rig.at(1, 44, 0, 0) = 1;
  measureMotion(rig.fs, rig.opt, 1);
  for (int k = 0; k < 24; ++k) EXPECT_EQ(rig.motion(1, k, 0), k == 2 || k == 21 ? 2 : 0) << "pair " << k;
}

TEST(PixelWeight, ScalesTheMeasureBySensitivity) {
  struct Case {
    int measure, sensitivity, weight;
  };
  const Case cases[] = {
      {0, 50, 0},        {800, 50, 0},   {807, 50, 0},     {808, 50, 1},  {2832, 50, 254},
      {2840, 50, 255},   {780300, 50, 255}, {64, 1000, 60}, {5000, 0, 0},  {780300, 1000, 255},
      // An options file may hold sensitivities beyond the dialogs' 0..1000; the formula holds
      // for them, without overflow at the largest measure.
      {64, 2000, 220},   {8, 17800, 255},  {8, 17799, 255}, {8, 2147483647, 255}, {7, 2147483647, 0},
      {780300, 2147483647, 255}, {5000, -5, 0}, {780300, -2147483647 - 1, 0},
  };
  for (const Case& c : cases) {
    DeinterlaceRig rig(4, 8, false);
    rig.opt.motionSensitivity = c.sensitivity;
    rig.motion(1, 1, 2) = c.measure;
    EXPECT_EQ(pixelWeight(rig.fs, rig.opt, 3, 2, 1), c.weight)
        << "measure " << c.measure << " sensitivity " << c.sensitivity;
  }
}

TEST(PixelWeight, LineDetectorReducesTheMotionWeight) {
  // A horizontal edge: row 4 bright, rows 0 and 2 dark; row 3 sits between them.
  struct Case {
    bool showMotion, showLine;
    int result;
  };
  const Case cases[] = {{false, false, 56}, {true, false, 255}, {false, true, 199}, {true, true, 56}};
  for (bool yuv : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (yuv ? "YUV" : "RGB") << " motion mask " << c.showMotion
                                      << " line mask " << c.showLine);
      DeinterlaceRig rig(12, 8, yuv);
      rig.opt.lineDetector = 1;
      rig.opt.showMotionMask = c.showMotion;
      rig.opt.showLineMask = c.showLine;
      for (int x = 0; x < 12; ++x) rig.at(1, 4, x, 0) = 100;
      if (!yuv)
        for (int x = 0; x < 12; ++x) rig.at(1, 4, x, 1) = rig.at(1, 4, x, 2) = 100;
      rig.motion(1, 1, 5) = 2840;  // weight 255
      // Previous strengths around pair 1 sum to 350, limited to 255.
      rig.fs.lineMaskPrevious[0 * 12 + 5] = 50;
      rig.fs.lineMaskPrevious[1 * 12 + 5] = 100;
      rig.fs.lineMaskPrevious[2 * 12 + 5] = 200;
      // L = 2 * (7 * 300 / 21) = 200; LW = 200 * 255 / 256 = 199; w = 57 * 255 / 256 = 56.
      EXPECT_EQ(pixelWeight(rig.fs, rig.opt, 3, 5, 1), c.result);
      EXPECT_EQ(rig.fs.lineMaskCurrent[1 * 12 + 5], 200);
      // Columns whose window would touch the border have no line.
      for (int x : {3, 8}) {
        pixelWeight(rig.fs, rig.opt, 3, x, 1);
        EXPECT_EQ(rig.fs.lineMaskCurrent[1 * 12 + x], 0) << "column " << x;
      }
      for (int x : {4, 7}) {
        pixelWeight(rig.fs, rig.opt, 3, x, 1);
        EXPECT_EQ(rig.fs.lineMaskCurrent[1 * 12 + x], 200) << "column " << x;
      }
    }
  }
}

TEST(PixelWeight, LineDetectorBordersAndLastRowPair) {
  DeinterlaceRig rig(12, 8, false);
  rig.opt.lineDetector = 1;
  rig.opt.showLineMask = 1;
  rig.fill(1, [](int y, int, int) { return y == 7 || y == 1 ? 100 : 0; });
  // Row 2 is above the first row with a full window (3): no line despite the edge at row 1.
  EXPECT_EQ(pixelWeight(rig.fs, rig.opt, 2, 5, 1), 0);
  EXPECT_EQ(rig.fs.lineMaskCurrent[1 * 12 + 5], 0);
  // Row 6 is the last pair (k + 1 == H / 2): persistence reads only its own entry.
  rig.fs.lineMaskPrevious[3 * 12 + 5] = 64;
  rig.fs.lineMaskPrevious[2 * 12 + 5] = 200;
  EXPECT_EQ(pixelWeight(rig.fs, rig.opt, 6, 5, 1), 200 * 64 / 256);
  EXPECT_EQ(rig.fs.lineMaskCurrent[3 * 12 + 5], 200);
}

// Previous and next frames black; the current frame has even rows 100 and odd rows 200.
void movingField(DeinterlaceRig& rig) {
  fillRows(rig, 1, {100, 200, 100, 200, 100, 200, 100, 200});
}

TEST(ProgressiveFrameStep, StaticPicturePassesThroughUnchanged) {
  for (bool yuv : {false, true}) {
    for (int line : {0, 1}) {
      SCOPED_TRACE(testing::Message() << (yuv ? "YUV" : "RGB") << " line detector " << line);
      DeinterlaceRig rig(16, 12, yuv, 1);
      auto picture = [](int y, int x, int b) { return (y * 53 + x * 29 + b * 71) % 256; };
      for (int s = 0; s < 3; ++s) rig.fill(s, picture);
      rig.opt.deinterlace = 1;
      rig.opt.lineDetector = line;
      EXPECT_EQ(progressiveFrameStep(rig.fs, rig.opt, 16, 12, 0), 1);
      for (int s = 0; s < 3; ++s)
        for (int y = 0; y < 12; ++y)
          for (int x = 0; x < 17; ++x)
            for (int b = 0; b < rig.fs.bytesPerPixel; ++b)
              ASSERT_EQ(rig.at(s, y, x, b), picture(y, x, b)) << "slot " << s << " row " << y;
    }
  }
}

TEST(ProgressiveFrameStep, RebuildsTheMovingOddRows) {
  for (bool yuv : {false, true}) {
    SCOPED_TRACE(yuv ? "YUV" : "RGB");
    DeinterlaceRig rig(6, 8, yuv);
    movingField(rig);
    rig.opt.deinterlace = 1;
    EXPECT_EQ(progressiveFrameStep(rig.fs, rig.opt, 6, 8, 0), 1);
    // Pairs 1 and 2 measure 300000 (weight 255); pairs 0 and 3 are not measured (weight 0).
    // Rows 3 and 5: (200 * 1 + 100 * 255) >> 8 = 100. Row 7 is never rebuilt.
    expectRows(rig, 1, {100, 200, 100, 100, 100, 100, 100, 200});
    expectRows(rig, 0, {100, 200, 100, 200, 100, 200, 100, 200});  // the unprocessed frame
    expectRows(rig, 2, {0, 0, 0, 0, 0, 0, 0, 0});
  }
}

TEST(ProgressiveFrameStep, LeavesTheFrameAloneWithoutDeinterlace) {
  DeinterlaceRig rig(6, 8, false);
  movingField(rig);
  EXPECT_EQ(progressiveFrameStep(rig.fs, rig.opt, 6, 8, 1), 1);
  expectRows(rig, 1, {100, 200, 100, 200, 100, 200, 100, 200});
  expectRows(rig, 0, {100, 200, 100, 200, 100, 200, 100, 200});
}

TEST(ProgressiveFrameStep, ForceRebuildsEveryOddRowOfAStaticPicture) {
  struct Case {
    bool yuv, mask;
    std::vector<int> rows;
  };
  // Row y holds y * y; a rebuilt odd row is ((y-1)^2 + (y+1)^2) >> 1. In mask display the
  // rebuilt rows 1, 3, 5 are white and copied over rows 0, 2, 4.
  const Case cases[] = {
      {false, false, {0, 2, 4, 10, 16, 26, 36, 49}},
      {true, false, {0, 2, 4, 10, 16, 26, 36, 49}},
      {false, true, {255, 255, 255, 255, 255, 255, 36, 49}},
      {true, true, {255, 255, 255, 255, 255, 255, 36, 49}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.yuv ? "YUV" : "RGB") << " mask " << c.mask);
    DeinterlaceRig rig(5, 8, c.yuv, 1);  // one padding pixel per row, never filtered
    auto picture = [](int y, int x, int) { return x >= 5 ? 9 : y * y; };
    for (int s = 0; s < 3; ++s) rig.fill(s, picture);
    rig.opt.deinterlace = 1;
    rig.opt.showMotionMask = c.mask;
    progressiveFrameStep(rig.fs, rig.opt, 5, 8, 1);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 6; ++x) {
        for (int b = 0; b < rig.fs.bytesPerPixel; ++b) {
          int want = x >= 5 ? 9 : c.rows[y];
          if (x < 5 && c.yuv && c.mask && y <= 5 && b == 1) want = 128;
          ASSERT_EQ(rig.at(1, y, x, b), want) << "row " << y << " column " << x << " byte " << b;
        }
      }
    }
    EXPECT_TRUE(rig.guardsIntact());
  }
}

TEST(DeinterlaceField, MaskDisplayShowsTheWeights) {
  struct Case {
    bool showMotion, showLine;
    int moving;  // grey of the moving pairs 1 and 2
  };
  for (bool yuv : {false, true}) {
    for (const Case& c : {Case{true, false, 255}, Case{false, true, 0}, Case{true, true, 255}}) {
      SCOPED_TRACE(testing::Message() << (yuv ? "YUV" : "RGB") << " motion mask " << c.showMotion
                                      << " line mask " << c.showLine);
      DeinterlaceRig rig(6, 8, yuv);
      movingField(rig);
      rig.opt.showMotionMask = c.showMotion;
      rig.opt.showLineMask = c.showLine;
      measureMotion(rig.fs, rig.opt, 1);
      deinterlaceField(rig.fs, rig.opt, 2, 1, 0);
      // Rows 0..5 show the mask in both rows of each pair; rows 6 and 7 keep the picture.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x) {
          const int want = y >= 6 ? (y == 6 ? 100 : 200) : (y <= 1 ? 0 : c.moving);
          ASSERT_EQ(rig.at(1, y, x, 0), want) << "row " << y;
          if (yuv && y < 6) {
            ASSERT_EQ(rig.at(1, y, x, 1), 128) << "chroma of row " << y;
          } else if (!yuv) {
            ASSERT_EQ(rig.at(1, y, x, 2), want) << "blue of row " << y;
          }
        }
    }
  }
}

TEST(DeinterlaceField, ModeOneRebuildsTheEvenRows) {
  DeinterlaceRig rig(4, 8, false);
  fillRows(rig, 1, {0, 10, 0, 30, 0, 50, 0, 70});
  deinterlaceField(rig.fs, rig.opt, 1, 1, 1);
  // Rows 2, 4 and 6 from their neighbours; row 0 is never rebuilt in this mode.
  expectRows(rig, 1, {0, 10, 20, 30, 40, 50, 60, 70});
}

TEST(DeinterlaceField, LetterboxCropLeavesRowsOutsideTheBand) {
  // 48 rows: offset (48 >> 3) - 2 = 4, so mode 2 rebuilds rows 5 .. 41.
  DeinterlaceRig rig(4, 48, false);
  auto value = [](int y) { return (y * 37 + (y & 1) * 90) % 256; };
  rig.fill(1, [&](int y, int, int) { return value(y); });
  rig.opt.letterboxCrop = 1;
  deinterlaceField(rig.fs, rig.opt, 2, 1, 1);
  for (int y = 0; y < 48; ++y) {
    const bool rebuilt = (y & 1) && y >= 5 && y <= 41;
    const int want = rebuilt ? (value(y - 1) + value(y + 1)) >> 1 : value(y);
    ASSERT_EQ(rig.at(1, y, 0, 0), want) << "row " << y;
  }
}

// With letterbox cropping the band starts at (H >> 3) - 2 rounded down to an even row, so at
// every frame height the rows rebuilt are odd rows (the field the step rebuilds) and the motion
// measure's pairs are the frame's row pairs. 1080 lines would otherwise start at row 133.
TEST(DeinterlaceField, LetterboxBandKeepsTheFieldParityAtEveryHeight) {
  struct Case {
    int height;
    int firstRebuilt, lastRebuilt;  // odd rows, mode 2
  };
  const Case cases[] = {{480, 59, 419}, {576, 71, 503}, {720, 89, 629}, {1080, 133, 945}};
  using Rebuild = void (*)(FrameStore&, const ProcessingOptions&, int, int, int);
  const std::pair<const char*, Rebuild> forms[] = {{"fast", deinterlaceField},
                                                   {"plain", reference::deinterlaceField}};
  for (const Case& c : cases) {
    for (const auto& [name, rebuild] : forms) {
      SCOPED_TRACE(testing::Message() << c.height << " lines, " << name);
      DeinterlaceRig rig(4, c.height, false);
      rig.opt.letterboxCrop = 1;
      auto value = [](int y) { return (y & 1) ? 200 : 20 + (y % 7); };
      rig.fill(1, [&](int y, int, int) { return value(y); });
      rebuild(rig.fs, rig.opt, 2, 1, 1);
      for (int y = 0; y < c.height; ++y) {
        const bool rebuilt = (y & 1) && y >= c.firstRebuilt && y <= c.lastRebuilt;
        const int want = rebuilt ? (value(y - 1) + value(y + 1)) >> 1 : value(y);
        ASSERT_EQ(rig.at(1, y, 0, 0), want) << "row " << y;
      }
    }
  }
}

TEST(MeasureMotion, LetterboxBandStartsOnARowPair) {
  for (int height : {480, 576, 720, 1080}) {
    for (bool plain : {false, true}) {
      SCOPED_TRACE(testing::Message() << height << (plain ? " lines, plain" : " lines, fast"));
      DeinterlaceRig rig(4, height, false);
      rig.opt.letterboxCrop = 1;
      const int first = ((height >> 3) - 2) & ~1;
      ASSERT_EQ(first % 2, 0);
      // A change in the band's first row and in the row after the pair it starts.
      rig.at(1, first, 0, 0) = 1;
      rig.at(1, first + 2, 1, 0) = 2;
      plain ? reference::measureMotion(rig.fs, rig.opt, 1) : measureMotion(rig.fs, rig.opt, 1);
      const int k = first >> 1;
      EXPECT_EQ(rig.motion(1, k, 0), 2);
      EXPECT_EQ(rig.motion(1, k, 1), 0);
      EXPECT_EQ(rig.motion(1, k + 1, 1), 8);
      EXPECT_EQ(rig.motion(1, k - 1, 0), 0);
    }
  }
}

TEST(DeinterlaceField, RemembersTheLineStrengthsForTheNextCall) {
  DeinterlaceRig rig(12, 8, false);
  rig.opt.lineDetector = 1;
  rig.fill(1, [](int y, int, int) { return y == 4 ? 100 : 0; });
  rig.fs.lineMaskPrevious[1 * 12 + 5] = 77;
  deinterlaceField(rig.fs, rig.opt, 2, 1, 0);
  EXPECT_EQ(rig.fs.lineMaskPrevious[1 * 12 + 5], 200);
  EXPECT_EQ(rig.fs.lineMaskPrevious[1 * 12 + 3], 0);
}

TEST(MotionWeightedBlend, SoftensTheSourceIntoTheDestination) {
  struct Case {
    int measure;
    bool mask;
    int even, odd;  // destination rows 1..6
  };
  // Source rows alternate 0 / 100: (u + 2c + d) >> 2 = 50; weight 255 gives
  // (0 + 50 * 255) >> 8 = 49 and (100 + 50 * 255) >> 8 = 50.
  const Case cases[] = {{2840, false, 49, 50}, {0, false, 0, 100}, {2840, true, 255, 255}, {0, true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "measure " << c.measure << " mask " << c.mask);
    DeinterlaceRig rig(4, 8, false);
    fillRows(rig, 3, {0, 100, 0, 100, 0, 100, 0, 100});
    rig.fill(4, [](int, int, int) { return 77; });
    for (int k = 0; k < 4; ++k)
      for (int x = 0; x < 4; ++x) rig.motion(3, k, x) = c.measure;
    rig.opt.showMotionMask = c.mask;
    motionWeightedBlend(rig.fs, rig.opt, 4, 3);
    // Rows 0 and 7 are not written.
    expectRows(rig, 4, {77, c.odd, c.even, c.odd, c.even, c.odd, c.even, 77});
    expectRows(rig, 3, {0, 100, 0, 100, 0, 100, 0, 100});
  }
}

TEST(BlurHorizontalLines, FiltersMovingRowsByAmount) {
  struct Case {
    int amount, measure, even, odd;  // rows 2..H-3 of a frame alternating 0 / 100
  };
  const Case cases[] = {
      {1, 1000, 50, 50},  // S = 3000: weight 256, fully blurred
      {2, 1000, 66, 33},
      {3, 1000, 40, 60},
      {1, 608, 25, 75},   // S = 1824: weight 128, half way
      {1, 0, 0, 100},
  };
  for (bool yuv : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (yuv ? "YUV" : "RGB") << " amount " << c.amount
                                      << " measure " << c.measure);
      DeinterlaceRig rig(4, 10, yuv, 1);
      rig.fill(2, [](int y, int x, int) { return x >= 4 ? 9 : (y & 1) * 100; });
      for (int k = 0; k < 5; ++k)
        for (int x = 0; x < 4; ++x) rig.motion(5, k, x) = c.measure;
      rig.opt.blurLines = 1;
      rig.opt.blurAmount = c.amount;
      blurHorizontalLines(rig.fs, rig.opt, 2, 5);
      std::vector<int> rows = {0, 100};
      for (int y = 2; y <= 7; ++y) rows.push_back((y & 1) ? c.odd : c.even);
      rows.insert(rows.end(), {0, 100});
      expectRows(rig, 2, rows);
      for (int y = 0; y < 10; ++y) ASSERT_EQ(rig.at(2, y, 4, 0), 9) << "padding of row " << y;
    }
  }
}

TEST(BlurHorizontalLines, DoesNothingWhenOff) {
  DeinterlaceRig rig(4, 10, false);
  rig.fill(1, [](int y, int, int) { return (y & 1) * 100; });
  for (int k = 0; k < 5; ++k) rig.motion(1, k, 0) = 100000;
  blurHorizontalLines(rig.fs, rig.opt, 1);
  expectRows(rig, 1, {0, 100, 0, 100, 0, 100, 0, 100, 0, 100});
}

TEST(ProgressiveFrameStep, MeasuresMotionForTheBlurWithoutDeinterlace) {
  DeinterlaceRig rig(4, 10, false);
  fillRows(rig, 1, {0, 100, 0, 100, 0, 100, 0, 100, 0, 100});
  rig.opt.blurLines = 1;
  progressiveFrameStep(rig.fs, rig.opt, 4, 10, 0);
  // Against black neighbours every measured pair moves: rows 2..7 fully blurred to 50.
  expectRows(rig, 1, {0, 100, 50, 50, 50, 50, 50, 50, 0, 100});
}

TEST(ProgressiveFrameStep, AppliesTheLookEffectsAfterDeinterlacingInOrder) {
  {
    SCOPED_TRACE("blur before crop: row 6 is blurred with row 5 before the band is blackened");
    DeinterlaceRig rig(4, 48, false);
    rig.fill(1, [](int y, int, int) { return (y & 1) * 100; });
    rig.opt.letterboxCrop = 1;
    rig.opt.blurLines = 1;
    progressiveFrameStep(rig.fs, rig.opt, 4, 48, 0);
    std::vector<int> rows(48, 0);
    for (int y = 6; y <= 41; ++y) rows[y] = 50;
    expectRows(rig, 1, rows);
  }
  {
    SCOPED_TRACE("squeeze before red boost: row 6, black from the squeeze, is boosted");
    DeinterlaceRig rig(4, 48, false);
    rig.opt.letterboxSqueeze = 1;
    rig.opt.redBoost = 1;
    progressiveFrameStep(rig.fs, rig.opt, 4, 48, 0);
    for (int y = 0; y < 48; ++y)
      ASSERT_EQ(rig.at(1, y, 0, 0), y >= 6 && y <= 41 ? 7 : 0) << "red of row " << y;
  }
  {
    SCOPED_TRACE("deinterlace before red boost: green of a rebuilt row is (3 + 20) / 2 - 7");
    DeinterlaceRig rig(4, 8, false);
    rig.fill(1, [](int y, int, int b) { return b != 1 ? 0 : (y & 1) ? 10 : (y & 2) ? 20 : 3; });
    rig.opt.deinterlace = 1;
    rig.opt.redBoost = 1;
    progressiveFrameStep(rig.fs, rig.opt, 4, 8, 1);
    const int green[] = {0, 4, 13, 4, 0, 4, 13, 3};
    for (int y = 0; y < 8; ++y) ASSERT_EQ(rig.at(1, y, 0, 1), green[y]) << "green of row " << y;
  }
}

TEST(Deinterlacer, RefusesExtentsBeyondTheSideBuffers) {
  DeinterlaceRig rig(4, 8, false);
  movingField(rig);
  rig.opt.deinterlace = 1;
  rig.opt.blurLines = 1;
  // 4,608,000 pixels wide: one row pair already fills more than a mask holds.
  rig.fs.rowStride = 4'608'000;
  rig.fs.workingWidth = 4'608'000;
  measureMotion(rig.fs, rig.opt, 1);
  deinterlaceField(rig.fs, rig.opt, 2, 1, 1);
  rig.fs.rowStride = 4;
  rig.fs.workingWidth = 4;
  EXPECT_EQ(progressiveFrameStep(rig.fs, rig.opt, 4, 3'000'000, 1), 1);
  expectRows(rig, 1, {100, 200, 100, 200, 100, 200, 100, 200});
}

}  // namespace
}  // namespace kelvo
