#include "filters/resize.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kelvo {
namespace {

using Frame = std::vector<uint8_t>;

// A store with a tempFrame only, and RGB frames sized for the larger of two sizes.
struct ResizeFixture {
  FrameStore fs;
  Frame temp = Frame(1 << 20, 0xEE);
  ResizeFixture(bool mmx = false) {
    fs.tempFrame = temp.data();
    fs.cpu.mmx = mmx;
  }
};

Frame randomFrame(int w, int h, size_t capacity, unsigned seed) {
  Frame f(capacity, 0);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < static_cast<size_t>(w) * h * 3; ++i) f[i] = static_cast<uint8_t>(rng());
  return f;
}

const uint8_t* px(const Frame& f, int w, int x, int y) { return &f[(static_cast<size_t>(y) * w + x) * 3]; }

int floorMean(int a, int b) { return (a + b) >> 1; }

TEST(Resize, DoublingTheWidthCopiesEvenColumnsAndAveragesOddOnes) {
  ResizeFixture r;
  const Frame src = randomFrame(4, 2, 64, 1);
  Frame f = src;
  ASSERT_TRUE(resize(r.fs, f.data(), 8, 4, 2, 2, false));
  for (int y = 0; y < 2; ++y)
    for (int c = 0; c < 3; ++c) {
      for (int x = 0; x < 4; ++x) EXPECT_EQ(px(f, 8, 2 * x, y)[c], px(src, 4, x, y)[c]) << "column " << 2 * x;
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(px(f, 8, 2 * x + 1, y)[c], floorMean(px(src, 4, x, y)[c], px(src, 4, x + 1, y)[c]))
            << "column " << 2 * x + 1;
      EXPECT_EQ(px(f, 8, 7, y)[c], px(src, 4, 3, y)[c]) << "last column";
    }
}

TEST(Resize, ShrinkingStepsOneAndAHalfPixelsPerColumn) {
  // 6 -> 4 wide has the step of 1920 -> 1280 (98,304): columns at 0, 1.5, 3, 4.5.
  ResizeFixture r;
  Frame f(64, 0);
  const uint8_t row[6] = {10, 5, 200, 30, 255, 0};  // one byte per channel, all three equal
  for (int x = 0; x < 6; ++x)
    for (int c = 0; c < 3; ++c) f[3 * x + c] = row[x];
  ASSERT_TRUE(resize(r.fs, f.data(), 4, 6, 1, 1, false));
  // 5 + (195 * 32768 >> 16) = 102; 255 + (-255 * 32768 >> 16) = 127 (rounded toward minus infinity).
  const uint8_t expected[4] = {10, 102, 30, 127};
  for (int x = 0; x < 4; ++x)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(f[3 * x + c], expected[x]) << "column " << x;
}

TEST(Resize, VerticalPassInterpolatesRowsAndRepeatsTheLast) {
  ResizeFixture r;
  Frame f(64, 0);
  const uint8_t rows[2] = {100, 51};
  for (int y = 0; y < 2; ++y)
    for (int c = 0; c < 3; ++c) f[3 * y + c] = rows[y];
  ASSERT_TRUE(resize(r.fs, f.data(), 1, 1, 4, 2, false));
  const uint8_t expected[4] = {100, 75, 51, 51};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(f[3 * y], expected[y]) << "row " << y;
}

TEST(Resize, HalvingBothDimensionsPicksEveryOtherPixel) {
  ResizeFixture r;
  const Frame src = randomFrame(4, 4, 64, 2);
  Frame f = src;
  ASSERT_TRUE(resize(r.fs, f.data(), 2, 4, 2, 4, false));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(px(f, 2, x, y)[c], px(src, 4, 2 * x, 2 * y)[c]);
}

TEST(Resize, SameSizeLeavesTheFrameUnchanged) {
  for (bool dv : {false, true}) {
    ResizeFixture r(true);
    const Frame src = randomFrame(9, 7, 256, 3);
    Frame f = src;
    ASSERT_TRUE(resize(r.fs, f.data(), 9, 9, 7, 7, dv));
    EXPECT_EQ(f, src) << "dv " << dv;
  }
}

TEST(Resize, RefusesSizesTheBuffersCannotHold) {
  struct Case {
    int w2, w1, h2, h1;
  } cases[] = {
      {0, 720, 480, 480},    // zero target width (the options carry no limits)
      {720, 720, -4, 480},   // negative target height
      {3000, 1920, 1100, 1080},  // target beyond 9,216,000 bytes
      {2600, 720, 1000, 1200},   // horizontal pass's rows beyond tempFrame
  };
  for (const Case& c : cases) {
    ResizeFixture r;
    Frame f(32, 7);
    EXPECT_FALSE(resizeSupported(c.w2, c.w1, c.h2, c.h1)) << c.w2 << "x" << c.h2;
    EXPECT_FALSE(resize(r.fs, f.data(), c.w2, c.w1, c.h2, c.h1, false));
    EXPECT_EQ(f, Frame(32, 7));
  }
  EXPECT_TRUE(resizeSupported(1920, 1440, 1080, 1080));
}

TEST(Resize, StaysInsideExactlySizedBuffers) {
  // Frame and tempFrame no larger than the sizes need (run under a sanitizer to see overruns).
  struct Case {
    int w2, w1, h2, h1;
  } cases[] = {{3, 7, 9, 5}, {5, 1, 1, 1}, {1, 5, 7, 3}, {11, 10, 2, 13}, {16, 8, 20, 480}};
  for (const Case& c : cases) {
    FrameStore fs;
    // The horizontal pass's rows, or the pre-filter's five rows of four 32-bit planes.
    Frame temp(std::max<size_t>(static_cast<size_t>(c.w2) * c.h1 * 3, static_cast<size_t>(c.w1) * 80));
    fs.tempFrame = temp.data();
    const size_t bytes = static_cast<size_t>(std::max(c.w1 * c.h1, c.w2 * c.h2)) * 3;
    Frame f = randomFrame(c.w1, c.h1, bytes, 7);
    EXPECT_TRUE(resize(fs, f.data(), c.w2, c.w1, c.h2, c.h1, true)) << c.w2 << "x" << c.h2;
  }
}

TEST(Resize, WindowFramesAreResizedAndTheGeometryFollows) {
  ResizeFixture r;
  Frame a = randomFrame(4, 2, 64, 4), b = randomFrame(4, 2, 64, 5), untouched = randomFrame(4, 2, 64, 6);
  const Frame srcA = a, srcUntouched = untouched;
  r.fs.window[1] = a.data();
  r.fs.window[2] = b.data();
  r.fs.window[3] = untouched.data();
  r.fs.clipWidth = r.fs.workingWidth = r.fs.rowStride = 4;
  r.fs.clipHeight = r.fs.workingHeight = 2;
  ProcessingOptions opts;
  opts.resizeWidth = 8;
  opts.resizeHeight = 2;
  ASSERT_TRUE(resizeWindowFrames(r.fs, opts, 1, 2, false));
  EXPECT_EQ(px(a, 8, 6, 1)[2], px(srcA, 4, 3, 1)[2]);
  EXPECT_EQ(untouched, srcUntouched);
  EXPECT_EQ(r.fs.clipWidth, 8);
  EXPECT_EQ(r.fs.workingWidth, 8);
  EXPECT_EQ(r.fs.rowStride, 8);
  EXPECT_EQ(r.fs.clipHeight, 2);
  EXPECT_EQ(r.fs.workingHeight, 2);

  opts.resizeWidth = 0;
  EXPECT_FALSE(resizeWindowFrames(r.fs, opts, 1, 2, false));
  EXPECT_EQ(r.fs.clipWidth, 8);
}

// A grey frame of 100 with one coloured pixel.
Frame greyWithDot(int w, int h, int dotX, int dotY, std::array<uint8_t, 3> dot) {
  Frame f(static_cast<size_t>(w) * h * 3 * 2, 100);
  for (int c = 0; c < 3; ++c) f[(static_cast<size_t>(dotY) * w + dotX) * 3 + c] = dot[c];
  return f;
}

using Rgb = std::array<int, 3>;
Rgb at(const Frame& f, int w, int x, int y) {
  const uint8_t* p = px(f, w, x, y);
  return {p[0], p[1], p[2]};
}

TEST(DvChromaPreFilter, BelowFiveHundredRowsAveragesFiveColumns) {
  // Dot (130, 100, 71) at column 3 of row 10, 8 columns wide: columns 2..5 are interior.
  // Plain arithmetic: Y = 301 / 3 = 100, differences 30, 0, -29; five-column sums / 5 give
  // 6, 0, -5 (truncated). Shift form: Y = 301 * 85 >> 8 = 99, differences 31, 1, -28; every grey
  // neighbour has Y 99 and differences 1, so the sums are 35, 5, -24 and (sum * 51) >> 8 gives
  // 6, 0, -5 (rounded down), and a grey pixel far from the dot comes back as 99.
  struct Case {
    bool mmx;
    Rgb nearDot, interiorGrey;
  } cases[] = {{false, {106, 100, 95}, {100, 100, 100}}, {true, {105, 99, 94}, {99, 99, 99}}};
  for (const Case& c : cases) {
    ResizeFixture r(c.mmx);
    const int w = 8, h = 480;
    Frame f = greyWithDot(w, h, 3, 10, {130, 100, 71});
    dvChromaPreFilter(r.fs, f.data(), w, h);
    for (int x = 2; x <= 5; ++x) EXPECT_EQ(at(f, w, x, 10), c.nearDot) << "mmx " << c.mmx << " column " << x;
    EXPECT_EQ(at(f, w, 4, 9), c.interiorGrey) << "mmx " << c.mmx;   // other rows are not mixed in
    EXPECT_EQ(at(f, w, 3, 2), c.interiorGrey) << "mmx " << c.mmx;   // first interior row
    EXPECT_EQ(at(f, w, 3, h - 3), c.interiorGrey) << "mmx " << c.mmx;
    // The two-pixel border comes back exactly.
    for (int x : {0, 1, w - 2, w - 1}) EXPECT_EQ(at(f, w, x, 10), (Rgb{100, 100, 100})) << "column " << x;
    for (int y : {0, 1, h - 2, h - 1}) EXPECT_EQ(at(f, w, 3, y), (Rgb{100, 100, 100})) << "row " << y;
  }
}

TEST(DvChromaPreFilter, AboveFiveHundredRowsAveragesThreeBySameFieldRows) {
  // Dot (130, 100, 70) at column 2 of row 10, 6 columns wide (interior columns 2 and 3). Sums of
  // rows r-2, r, r+2: differences 30, 0, -30 over nine give 3, 0, -3 on rows 8, 10 and 12 only.
  for (bool mmx : {false, true}) {
    ResizeFixture r(mmx);
    const int w = 6, h = 504;
    Frame f = greyWithDot(w, h, 2, 10, {130, 100, 70});
    dvChromaPreFilter(r.fs, f.data(), w, h);
    for (int y : {8, 10, 12})
      for (int x : {2, 3}) EXPECT_EQ(at(f, w, x, y), (Rgb{103, 100, 97})) << "mmx " << mmx << " " << x << "," << y;
    for (int y : {6, 9, 11, 14}) EXPECT_EQ(at(f, w, 2, y), (Rgb{100, 100, 100})) << "row " << y;
    EXPECT_EQ(at(f, w, 1, 10), (Rgb{100, 100, 100}));  // border column
  }
}

TEST(DvChromaPreFilter, ExactlyFiveHundredRowsIsLeftAlone) {
  ResizeFixture r(true);
  Frame f = greyWithDot(8, 500, 3, 10, {130, 100, 71});
  const Frame before = f;
  dvChromaPreFilter(r.fs, f.data(), 8, 500);
  EXPECT_EQ(f, before);
}

TEST(DvChromaPreFilter, RunsOnlyWhenADvSourceIsWidened) {
  const int w = 8, h = 480;
  const Frame src = greyWithDot(w, h, 3, 10, {130, 100, 71});
  auto run = [&](int w2, bool dv) {
    ResizeFixture r(false);
    Frame f(static_cast<size_t>(16) * h * 3, 0);
    std::copy(src.begin(), src.begin() + static_cast<long>(w) * h * 3, f.begin());
    EXPECT_TRUE(resize(r.fs, f.data(), w2, w, h, h, dv));
    f.resize(static_cast<size_t>(w2) * h * 3);
    return f;
  };
  EXPECT_NE(run(16, true), run(16, false));  // widened: the DV source is smoothed first
  EXPECT_EQ(run(16, true)[(10 * 16 + 6) * 3], 106);
  EXPECT_EQ(run(4, true), run(4, false));    // narrowed: no pre-filter
  EXPECT_EQ(run(8, true), run(8, false));    // same width: no pre-filter
}

}  // namespace
}  // namespace kelvo
