#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filters/retiming.h"
#include "tests/support/field_frames.h"

namespace kelvo {
namespace {

using test::FieldFrames;
using test::Frame;

constexpr int kW = 8;
constexpr int kH = 12;

struct ModeCase {
  const char* name;
  int fieldOrder;
  bool yuv;
};
const ModeCase kModes[] = {
    {"upperRgb", kUpperFieldFirst, false},
    {"lowerRgb", kLowerFieldFirst, false},
    {"upperYuv", kUpperFieldFirst, true},
    {"lowerYuv", kLowerFieldFirst, true},
};

// Row r of frame f as a copy.
Frame rowOf(const FieldFrames& t, const Frame& f, int r) {
  const size_t rb = t.fs.rowBytes();
  return Frame(f.begin() + r * rb, f.begin() + (r + 1) * rb);
}

void setRow(const FieldFrames& t, Frame& f, int r, const Frame& row) {
  std::memcpy(&f[r * t.fs.rowBytes()], row.data(), row.size());
}

TEST(Convert60iTo24p, StaticPictureKeepsEveryFrameButTheBlendBorderRows) {
  for (const auto& m : kModes) {
    SCOPED_TRACE(m.name);
    FieldFrames t(kW, kH, m.yuv);
    // One picture in every slot; only rows 0 and H-1, which no filter reads for motion, carry a
    // mark of their slot, so the rows the blends leave alone can be told apart.
    const Frame picture = t.film(0);
    for (int s = 0; s < 7; ++s) {
      t.slots[s] = picture;
      setRow(t, t.slots[s], 0, rowOf(t, t.film(10 + s), 0));
      setRow(t, t.slots[s], kH - 1, rowOf(t, t.film(10 + s), kH - 1));
    }
    const std::vector<Frame> in = t.slots;
    ProcessingOptions opts;
    OutputList out{};
    convert60iTo24pGroup(t.fs, opts, t.window(), out, m.fieldOrder);
    EXPECT_EQ(out, (OutputList{1, 4, 3, 5}));

    EXPECT_TRUE(t.slots[1] == in[1]);
    EXPECT_TRUE(t.slots[3] == in[3]);
    // Slot 4 is the blend of frame 2, but rows 0 and H-1 keep the joined frame 4/5: the first
    // field (even rows with code 1, odd rows with code 2) came from frame 5.
    const int firstParity = m.fieldOrder == kUpperFieldFirst ? 0 : 1;
    Frame joined = t.weave(in[5], in[4], firstParity);
    Frame want4 = in[2];
    setRow(t, want4, 0, rowOf(t, joined, 0));
    setRow(t, want4, kH - 1, rowOf(t, joined, kH - 1));
    EXPECT_TRUE(t.slots[4] == want4);
    // Slot 5 is the blend of the joined frame; its rows 0 and H-1 are frame 5's own.
    Frame want5 = joined;
    setRow(t, want5, 0, rowOf(t, in[5], 0));
    setRow(t, want5, kH - 1, rowOf(t, in[5], kH - 1));
    EXPECT_TRUE(t.slots[5] == want5);
    for (int s : {0, 2, 6}) EXPECT_TRUE(t.slots[s] == in[s]) << "slot " << s;
  }
}

// Frames whose even rows all hold one value and odd rows another, changing strongly from frame to
// frame, so the motion weight is 255 wherever motion is measured (row pairs 1 .. H/2 - 2).
struct FieldValues {
  int even[7];
  int odd[7];
};
const FieldValues kMoving = {{20, 60, 100, 140, 180, 220, 250}, {230, 200, 170, 140, 110, 80, 50}};

bool measured(int row) { return (row >> 1) >= 1 && (row >> 1) <= kH / 2 - 2; }
// A rebuilt row at full weight: the pixel gives way to the mean of the rows around it.
int rebuilt(int b, int up, int down) { return (b + ((up + down) >> 1) * 255) >> 8; }
// A blended row at full weight: the 1-2-1 vertical filter.
int blended(int c, int u, int v) { return (c + ((u + 2 * c + v) >> 2) * 255) >> 8; }

// Expected rows of one output, as one value per row.
using Rows = std::array<int, kH>;

// Frame with field values e and o after deinterlacing that keeps the rows of parity keep: mode 1
// (keep odd) rebuilds rows 2..H-2, mode 2 (keep even) rows 1..H-3, where motion was measured.
Rows deinterlacedRows(int keep, int e, int o) {
  Rows rows{};
  for (int r = 0; r < kH; ++r) {
    const bool even = (r & 1) == 0;
    const int own = even ? e : o, other = even ? o : e;
    const bool rebuiltRow = (r & 1) != keep && (keep == 1 ? r >= 2 && r <= kH - 2 : r <= kH - 3);
    rows[r] = rebuiltRow && measured(r) ? rebuilt(own, other, other) : own;
  }
  return rows;
}

// Blend of a frame with field values e and o into a slot whose rows 0 and H-1 hold top and
// bottom; weights from a measured frame.
Rows blendedRows(int e, int o, int top, int bottom) {
  Rows rows{};
  for (int r = 1; r <= kH - 2; ++r) {
    const bool even = (r & 1) == 0;
    const int c = even ? e : o, n = even ? o : e;
    const int pairRow = even ? r - 1 : r;  // the first row of its pair gives the weight
    rows[r] = measured(pairRow) ? blended(c, n, n) : c;
  }
  rows[0] = top;
  rows[kH - 1] = bottom;
  return rows;
}

TEST(Convert60iTo24p, MovingFieldsFollowTheFieldOrder) {
  for (const auto& m : kModes) {
    SCOPED_TRACE(m.name);
    FieldFrames t(kW, kH, m.yuv);
    for (int s = 0; s < 7; ++s)
      for (int r = 0; r < kH; ++r)
        std::memset(&t.slots[s][r * t.fs.rowBytes()], r % 2 ? kMoving.odd[s] : kMoving.even[s],
                    t.fs.rowBytes());
    ProcessingOptions opts;
    OutputList out{};
    convert60iTo24pGroup(t.fs, opts, t.window(), out, m.fieldOrder);

    const bool upper = m.fieldOrder == kUpperFieldFirst;
    const int* E = kMoving.even;
    const int* O = kMoving.odd;
    // Output 0: frame 1 from its first field; output 2: frame 3 from its second field.
    const Rows out0 = deinterlacedRows(upper ? 0 : 1, E[1], O[1]);
    const Rows out2 = deinterlacedRows(upper ? 1 : 0, E[3], O[3]);
    // The joined frame: first field of frame 5, second field of frame 4.
    const int joinedEven = upper ? E[5] : E[4];
    const int joinedOdd = upper ? O[4] : O[5];
    // Output 1: frame 2 blended over the joined frame (whose rows 0 and H-1 stay).
    const Rows out1 = blendedRows(E[2], O[2], joinedEven, (kH - 1) % 2 ? joinedOdd : joinedEven);
    // Output 3: the joined frame blended over frame 5, weights from frame 4's measure.
    const Rows out3 = blendedRows(joinedEven, joinedOdd, E[5], O[5]);

    const Rows* want[4] = {&out0, &out1, &out2, &out3};
    for (int i = 0; i < 4; ++i) {
      const Frame& f = t.slots[out[i]];
      for (int r = 0; r < kH; ++r)
        for (size_t b = 0; b < t.fs.rowBytes(); ++b)
          ASSERT_EQ(f[r * t.fs.rowBytes() + b], (*want[i])[r])
              << "output " << i << " row " << r << " byte " << b;
    }
  }
}

// Frames 0..3 move (random content), frames 3..6 are one picture: motion is measured in frames
// 1, 2 and 3 but not in frame 4 (nor 5).
void loadHalfMoving(FieldFrames& t) {
  for (int s = 0; s < 7; ++s) t.slots[s] = t.film(s < 3 ? s : 3);
}

TEST(Convert60iTo24p, BlurUsesTheMeasureOfTheInputFrameOfEachOutput) {
  for (bool yuv : {false, true}) {
    SCOPED_TRACE(yuv ? "yuv" : "rgb");
    FieldFrames plain(kW, kH, yuv), blurred(kW, kH, yuv);
    loadHalfMoving(plain);
    loadHalfMoving(blurred);
    ProcessingOptions off, on;
    on.blurLines = 1;
    OutputList outPlain{}, outBlurred{};
    convert60iTo24pGroup(plain.fs, off, plain.window(), outPlain, kLowerFieldFirst);
    convert60iTo24pGroup(blurred.fs, on, blurred.window(), outBlurred, kLowerFieldFirst);
    ASSERT_EQ(outPlain, outBlurred);
    for (int i = 0; i < 3; ++i)
      EXPECT_FALSE(plain.slots[outPlain[i]] == blurred.slots[outBlurred[i]]) << "output " << i;
    EXPECT_TRUE(plain.slots[outPlain[3]] == blurred.slots[outBlurred[3]]);

    // The output blur pass addresses the same measures, and with blurLines off touches nothing.
    const std::vector<Frame> before = plain.slots;
    outputBlurPass(plain.fs, off, plain.window(), outPlain);
    EXPECT_TRUE(plain.slots == before);
    outputBlurPass(plain.fs, on, plain.window(), outPlain);
    for (int i = 0; i < 3; ++i)
      EXPECT_FALSE(plain.slots[outPlain[i]] == before[outPlain[i]]) << "output " << i;
    EXPECT_TRUE(plain.slots[outPlain[3]] == before[outPlain[3]]);
    for (int s : {0, 2, 6}) EXPECT_TRUE(plain.slots[s] == before[s]);
    EXPECT_EQ(plain.fs.window, plain.window());
  }
}

// Rows 0..band-1 and H-band..H-1 of f are letterbox black in the store's pixel mode.
bool bandsBlack(const FieldFrames& t, const Frame& f, int band) {
  const size_t rb = t.fs.rowBytes();
  for (int r = 0; r < t.fs.clipHeight; ++r) {
    if (r >= band && r < t.fs.clipHeight - band) continue;
    for (size_t i = 0; i < rb; ++i) {
      const int black = t.fs.yuvMode && (i & 1) ? 128 : 0;
      if (f[r * rb + i] != black) return false;
    }
  }
  return true;
}

TEST(Convert60iTo24p, FramingReachesTheFourOutputsOnly) {
  for (bool yuv : {false, true}) {
    SCOPED_TRACE(yuv ? "yuv" : "rgb");
    FieldFrames t(kW, 16, yuv);
    for (auto& s : t.slots) s = t.film(0);
    ProcessingOptions opts;
    opts.letterboxCrop = 1;
    OutputList out{};
    convert60iTo24pGroup(t.fs, opts, t.window(), out, kLowerFieldFirst);
    for (int slot : out) EXPECT_TRUE(bandsBlack(t, t.slots[slot], 2)) << "slot " << slot;
    for (int s : {0, 2, 6}) EXPECT_TRUE(t.slots[s] == t.film(0)) << "slot " << s;
  }
}

}  // namespace
}  // namespace kelvo
