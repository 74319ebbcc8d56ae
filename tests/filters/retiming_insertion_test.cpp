#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "filters/retiming.h"
#include "tests/support/field_frames.h"

namespace kelvo {
namespace {

using test::FieldFrames;
using test::Frame;

// Film frames 0..3 are A..D; 8 and 9 mark slots the operation must not read or write.
struct SlotContent {
  int evenFilm;
  int oddFilm;
};

enum class Op { Add32, Add2332, FilmMotion };

struct InsertionCase {
  const char* name;
  Op op;
  int fieldOrder;
  bool yuv;
  int height;
  int padding;
  SlotContent expected[7];
};

const InsertionCase kCases[] = {
    {"add32Upper", Op::Add32, kUpperFieldFirst, false, 10, 0,
     {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 3}, {8, 8}, {9, 9}}},
    {"add32Lower", Op::Add32, kLowerFieldFirst, false, 10, 0,
     {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {3, 3}, {8, 8}, {9, 9}}},
    {"add32LowerYuvOddHeightPadded", Op::Add32, kLowerFieldFirst, true, 9, 3,
     {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {3, 3}, {8, 8}, {9, 9}}},
    {"add2332Upper", Op::Add2332, kUpperFieldFirst, false, 10, 0,
     {{0, 0}, {1, 1}, {1, 2}, {2, 2}, {3, 3}, {8, 8}, {9, 9}}},
    {"add2332Lower", Op::Add2332, kLowerFieldFirst, true, 10, 0,
     {{0, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 3}, {8, 8}, {9, 9}}},
    // Film motion takes A..D from the output list 1, 4, 3, 5; slot 5 keeps D and slot 6 its own.
    {"filmMotionUpper", Op::FilmMotion, kUpperFieldFirst, false, 10, 0,
     {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 3}, {3, 3}, {9, 9}}},
    {"filmMotionLowerPadded", Op::FilmMotion, kLowerFieldFirst, false, 9, 2,
     {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {3, 3}, {3, 3}, {9, 9}}},
};

TEST(PulldownInsertion, FieldsLandInTheRightSlots) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FieldFrames t(6, c.height, c.yuv, c.padding);
    const OutputList out{1, 4, 3, 5};
    if (c.op == Op::FilmMotion) {
      const int filmInSlot[7] = {8, 0, 8, 2, 1, 3, 9};
      for (int s = 0; s < 7; ++s) t.slots[s] = t.film(filmInSlot[s]);
    } else {
      const int filmInSlot[7] = {0, 1, 2, 3, 8, 8, 9};
      for (int s = 0; s < 7; ++s) t.slots[s] = t.film(filmInSlot[s]);
    }
    const FrameWindow images = t.window();
    switch (c.op) {
      case Op::Add32: add32Pulldown(t.fs, images, c.fieldOrder); break;
      case Op::Add2332: add2332Pulldown(t.fs, images, c.fieldOrder); break;
      case Op::FilmMotion: filmMotionPulldown(t.fs, images, out, c.fieldOrder); break;
    }
    for (int s = 0; s < 7; ++s) {
      const Frame want = t.weave(t.film(c.expected[s].evenFilm), t.film(c.expected[s].oddFilm), 0);
      EXPECT_TRUE(t.slots[s] == want) << "slot " << s;
    }
    EXPECT_EQ(t.fs.window, images);
  }
}

TEST(PulldownInsertion, EffectsBeforeInsertionTreatSlotsZeroToThree) {
  for (bool yuv : {false, true}) {
    SCOPED_TRACE(yuv ? "yuv" : "rgb");
    FieldFrames t(6, 16, yuv);
    for (int s = 0; s < 7; ++s) t.slots[s] = t.film(s);
    ProcessingOptions opts;
    opts.letterboxCrop = 1;
    opts.flickerRemoval = 3;
    effectsBeforePulldown(t.fs, opts, t.window());
    const size_t rb = t.fs.rowBytes();
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE(s);
      const Frame& f = t.slots[s];
      // Bands of 16 >> 3 = 2 rows blackened; the picture between them filtered.
      for (int r : {0, 1, 14, 15})
        for (size_t i = 0; i < rb; ++i) ASSERT_EQ(f[r * rb + i], yuv && (i & 1) ? 128 : 0);
      const Frame in = t.film(s);
      EXPECT_FALSE(std::equal(f.begin() + 2 * rb, f.begin() + 14 * rb, in.begin() + 2 * rb));
    }
    for (int s = 4; s < 7; ++s) EXPECT_TRUE(t.slots[s] == t.film(s)) << "slot " << s;
  }
}

TEST(PulldownInsertion, FieldOrderForWidth) {
  EXPECT_EQ(fieldOrderForWidth(720), kLowerFieldFirst);
  EXPECT_EQ(fieldOrderForWidth(900), kLowerFieldFirst);
  EXPECT_EQ(fieldOrderForWidth(901), kUpperFieldFirst);
  EXPECT_EQ(fieldOrderForWidth(1920), kUpperFieldFirst);
}

}  // namespace
}  // namespace kelvo
