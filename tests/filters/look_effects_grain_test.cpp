#include <gtest/gtest.h>

#include <cmath>

#include "filters/grain.h"
#include "filters/look_effects.h"
#include "tests/support/small_frame_store.h"

namespace kelvo {
namespace {

using test::SmallFrameStore;

TEST(GrainGenerator, DrawsTheFixedSequenceFromSeedOne) {
  GrainGenerator g;
  for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(g.next(), expected);
}

TEST(GrainTable, IsDeterministicAndConsumesTenDrawsPerEntry) {
  SmallFrameStore s(2, 2, false);
  ProcessingOptions opts;
  opts.grainAmount = 4;
  grainGenerator().reseed(1);
  buildGrainTable(s.fs, opts);
  // Worked out independently with single-precision constants and a double-precision product.
  const int expected[] = {1, -7, -3, -1, 4, 4, -4, 3, 0, 0, 1, -1, 0, 1, 1, 1, 0, 2, -8, -3};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(s.grain[i], expected[i]) << "entry " << i;
  // 10,485,760 draws later the generator yields draw number 10,485,761 of the sequence.
  EXPECT_EQ(grainGenerator().next(), 5577);

  double sum = 0, sq = 0;
  for (int32_t v : s.grain) {
    sum += v;
    sq += double(v) * v;
  }
  const double n = static_cast<double>(s.grain.size());
  EXPECT_NEAR(sum / n, 0.0, 0.05);
  // Near-normal with deviation 4; truncation toward zero pulls the spread a little below it.
  const double rms = std::sqrt(sq / n);
  EXPECT_GT(rms, 3.4);
  EXPECT_LT(rms, 4.0);
}

// Table entries 0..15 spread wide enough to clamp at both ends; later entries are never used.
void fillTestTable(SmallFrameStore& s) {
  for (int i = 0; i < 16; ++i) s.grain[i] = (i - 8) * 20;
  for (size_t i = 16; i < s.grain.size(); ++i) s.grain[i] = 1000;
}

int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

TEST(RedBoostAndGrain, RgbGrainIsMonochromeFromTheFirstSixteenEntries) {
  // Wide enough for rows that span more than one run of precomputed grain.
  const int w = 1030;
  SmallFrameStore s(w, 3, false, /*padding=*/1);
  fillTestTable(s);
  std::fill(s.frame().begin(), s.frame().end(), 128);
  ProcessingOptions opts;
  opts.addGrain = 1;
  grainGenerator().reseed(1);
  redBoostAndGrain(s.fs, opts, 0);
  GrainGenerator draws;  // the same sequence, one draw per pixel, row by row
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < w; ++x) {
      const int v = clamp255(128 + s.grain[draws.next() >> 11]);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(s.at(0, x, y, c), v) << x << "," << y << " byte " << c;
    }
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s.at(0, w, y, c), 128) << "padding of row " << y;
  }
  EXPECT_EQ(grainGenerator().state(), draws.state());
}

TEST(RedBoostAndGrain, YuvGrainChangesLumaOnly) {
  SmallFrameStore s(21, 2, true);
  fillTestTable(s);
  for (size_t i = 0; i < s.frame().size(); i += 2) {
    s.frame()[i] = 100;
    s.frame()[i + 1] = 60;
  }
  ProcessingOptions opts;
  opts.addGrain = 1;
  grainGenerator().reseed(1);
  redBoostAndGrain(s.fs, opts, 0);
  GrainGenerator draws;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 21; ++x) {
      EXPECT_EQ(s.at(0, x, y, 0), clamp255(100 + s.grain[draws.next() >> 11]));
      EXPECT_EQ(s.at(0, x, y, 1), 60);
    }
}

TEST(RedBoostAndGrain, DrawsOncePerTreatedPixelOnlyWhileGrainIsOn) {
  struct Case {
    int width, addGrain, letterbox;
    int draws;  // pixels treated with grain on a width x 16 frame
  } cases[] = {{3, 1, 0, 3 * 16}, {16, 1, 0, 16 * 16}, {13, 1, 1, 13 * 12}, {3, 0, 0, 0}};
  for (const Case& c : cases) {
    SmallFrameStore s(c.width, 16, false);
    ProcessingOptions opts;
    opts.addGrain = c.addGrain;
    opts.redBoost = 1;
    opts.letterboxSqueeze = c.letterbox;
    grainGenerator().reseed(1);
    redBoostAndGrain(s.fs, opts, 0);
    GrainGenerator expected;
    for (int i = 0; i < c.draws; ++i) expected.next();
    EXPECT_EQ(grainGenerator().state(), expected.state()) << "width " << c.width << " addGrain " << c.addGrain << " letterbox " << c.letterbox;
  }
}

}  // namespace
}  // namespace kelvo
