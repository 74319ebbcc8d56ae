#include "filters/cadence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filters/retiming.h"
#include "tests/support/field_frames.h"

namespace kelvo {
namespace {

using test::FieldFrames;
using test::Frame;

// ---- field and split-frame differences --------------------------------------------------------

struct DifferenceCase {
  const char* name;
  bool yuv;
  int padding;       // pixels of row padding
  bool paddingOnly;  // the change touches only the padding bytes
  int delta;         // added to every changed byte, on every row
  int64_t expected;  // D(q; 0, 1) for q = 0 and q = 1
};

TEST(CadenceDifference, RowsColumnsAndPerRowShift) {
  const DifferenceCase cases[] = {
      // 12 squares of 16 per row: 192 >> 8 = 0 on each row.
      {"rgbBelowShift", false, 0, false, 4, 0},
      // 12 squares of 25 per row: 300 >> 8 = 1, rows 2 and 4 (or 3 and 5) only.
      {"rgbOnePerRow", false, 0, false, 5, 2},
      // Luma only: 4 squares of 64 = 256 >> 8 = 1; the chroma change does not count.
      {"yuvLumaOnly", true, 0, false, 8, 2},
      {"paddingIgnored", false, 2, true, 50, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FieldFrames t(4, 8, c.yuv, c.padding);
    const size_t rb = t.fs.rowBytes();
    const size_t used = static_cast<size_t>(t.fs.clipWidth) * t.fs.bytesPerPixel;
    std::fill(t.slots[0].begin(), t.slots[0].end(), 100);
    t.slots[1] = t.slots[0];
    for (int r = 0; r < 8; ++r)
      for (size_t i = c.paddingOnly ? used : 0; i < (c.paddingOnly ? rb : used); ++i)
        t.slots[1][r * rb + i] = static_cast<uint8_t>(100 + c.delta);
    t.fs.window = t.window();
    EXPECT_EQ(fieldDifference(t.fs, 0, 0, 1), c.expected);
    EXPECT_EQ(fieldDifference(t.fs, 1, 0, 1), c.expected);
  }
}

TEST(CadenceScanParity, FollowsWidthAndFlag) {
  EXPECT_EQ(cadenceScanParity(720, kCadenceParityMovie), 1);
  EXPECT_EQ(cadenceScanParity(900, kCadenceParityMovie), 1);
  EXPECT_EQ(cadenceScanParity(901, kCadenceParityMovie), 0);
  EXPECT_EQ(cadenceScanParity(1920, kCadenceParityMovie), 0);
  EXPECT_EQ(cadenceScanParity(720, kCadenceParityMpeg2), 0);
  EXPECT_EQ(cadenceScanParity(1920, kCadenceParityMpeg2), 1);
}

// ---- round trips through pulldown insertion ---------------------------------------------------

struct Geometry {
  const char* name;
  int fieldOrder;
  int parityFlag;
  int width;
  bool yuv;
};

// Lower field first at SD width is what the movie loops see; the wide frame takes the other scan
// parity, and the MPEG-2 flag inverts the width rule.
const Geometry kGeometries[] = {
    {"lowerFirstRgb", kLowerFieldFirst, kCadenceParityMovie, 16, false},
    {"lowerFirstYuv", kLowerFieldFirst, kCadenceParityMovie, 16, true},
    {"upperFirstWideRgb", kUpperFieldFirst, kCadenceParityMovie, 904, false},
    {"upperFirstWideYuv", kUpperFieldFirst, kCadenceParityMovie, 904, true},
    {"upperFirstMpegFlag", kUpperFieldFirst, kCadenceParityMpeg2, 16, false},
};

enum class Pulldown { k32, k2332 };

// Three cycles of film frames 0..11 with pulldown added, 15 interlaced frames.
std::vector<Frame> telecine(FieldFrames& t, Pulldown kind, int fieldOrder, int firstFilm = 0,
                            int cycles = 3) {
  std::vector<Frame> stream;
  for (int c = 0; c < cycles; ++c) {
    for (int i = 0; i < 4; ++i) t.slots[i] = t.film(firstFilm + 4 * c + i);
    if (kind == Pulldown::k32)
      add32Pulldown(t.fs, t.window(), fieldOrder);
    else
      add2332Pulldown(t.fs, t.window(), fieldOrder);
    for (int i = 0; i < 5; ++i) stream.push_back(t.slots[i]);
  }
  return stream;
}

// Loads the group whose slot 1 is stream[start] (slot 0 the frame before it).
void loadGroup(FieldFrames& t, const std::vector<Frame>& stream, int start) {
  for (int k = 0; k < kWindowSlots; ++k) t.slots[k] = stream[start - 1 + k];
}

OutputList withoutSlot(int dropped) {
  OutputList out{};
  int n = 0;
  for (int s = 1; s <= 5; ++s)
    if (s != dropped) out[n++] = s;
  return out;
}

// Group starting at offset o into the cadence (slot 1 = o-th frame of a cycle): the phase the
// detector must choose and the first film frame of the four it must give back. The same holds
// for 3:2 and 2:3:3:2, whose mixed frames sit at the same place of the cycle.
struct Offset {
  int offset;
  int phase;
  int firstFilm;
};
const Offset kOffsets[] = {{0, 2, 4}, {1, 1, 5}, {2, 0, 6}, {3, 4, 6}, {4, 3, 7}};

TEST(CadenceRoundTrip, RemovingAddedPulldownGivesBackTheFilmFrames) {
  for (Pulldown kind : {Pulldown::k32, Pulldown::k2332}) {
    for (const auto& g : kGeometries) {
      FieldFrames t(g.width, 12, g.yuv);
      const std::vector<Frame> stream = telecine(t, kind, g.fieldOrder);
      ProcessingOptions opts;
      (kind == Pulldown::k32 ? opts.remove32 : opts.remove2332) = 1;
      for (const auto& o : kOffsets) {
        SCOPED_TRACE(std::string(kind == Pulldown::k32 ? "3:2 " : "2:3:3:2 ") + g.name +
                     " offset " + std::to_string(o.offset));
        loadGroup(t, stream, 5 + o.offset);
        CadenceState state;
        OutputList out{};
        ASSERT_EQ(detectCadence(t.fs, opts, state, t.window(), out, g.parityFlag), 4);
        EXPECT_EQ(state.chosenPhase, o.phase);
        EXPECT_EQ(out, withoutSlot(o.phase + 1));
        for (int k = 0; k < 4; ++k)
          EXPECT_TRUE(t.slots[out[k]] == t.film(o.firstFilm + k)) << "output " << k;
      }
    }
  }
}

TEST(CadenceChoice, IdenticalFramesChooseTheLowestPhase) {
  for (bool is2332 : {false, true}) {
    FieldFrames t(8, 12, false);
    for (auto& s : t.slots) s = t.film(3);
    ProcessingOptions opts;
    (is2332 ? opts.remove2332 : opts.remove32) = 1;
    CadenceState state;
    OutputList out{};
    EXPECT_EQ(detectCadence(t.fs, opts, state, t.window(), out, kCadenceParityMovie), 4);
    EXPECT_EQ(state.phaseScore, (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(state.chosenPhase, 0);
    EXPECT_EQ(out, (OutputList{2, 3, 4, 5}));
    for (const auto& s : t.slots) EXPECT_TRUE(s == t.film(3));
  }
}

// ---- two-pass mode ----------------------------------------------------------------------------

TEST(CadenceTwoPass, PrePassSumsScoresAndTheOutputPassKeepsOnePhase) {
  FieldFrames t(16, 12, false);
  const std::vector<Frame> stream = telecine(t, Pulldown::k32, kLowerFieldFirst, 0, 6);
  ProcessingOptions opts;
  opts.remove32 = 1;
  opts.twoPassRemoval = 1;
  CadenceState state;
  state.phaseTotal = {7, 7, 7, 7, 7};  // left over from an earlier clip
  ASSERT_EQ(beginCadenceClip(state, opts, 30), 2);
  EXPECT_EQ(state.phaseTotal, (std::array<int64_t, 5>{}));

  // Every group starts one frame into the cycle: phase 1.
  std::array<int64_t, 5> sum{};
  for (int g = 0; g < 5; ++g) {
    loadGroup(t, stream, 1 + 5 * g);
    const std::vector<Frame> before = t.slots;
    OutputList out{9, 9, 9, 9};
    EXPECT_EQ(detectCadence(t.fs, opts, state, t.window(), out, kCadenceParityMovie), 0);
    EXPECT_EQ(out, (OutputList{9, 9, 9, 9}));
    EXPECT_TRUE(t.slots == before) << "the pre-pass must not repair";
    for (int j = 0; j < 5; ++j) sum[j] += state.phaseScore[j];
  }
  EXPECT_EQ(state.phaseTotal, sum);
  EXPECT_EQ(std::min_element(sum.begin(), sum.end()) - sum.begin(), 1);

  // Output pass: groups of any content, even one at another offset, get phase 1.
  state.passCounter = 1;
  for (int start : {1, 6, 3, 8}) {
    SCOPED_TRACE(start);
    loadGroup(t, stream, start);
    OutputList out{};
    EXPECT_EQ(detectCadence(t.fs, opts, state, t.window(), out, kCadenceParityMovie), 4);
    EXPECT_EQ(state.chosenPhase, 1);
    EXPECT_EQ(out, (OutputList{1, 3, 4, 5}));
  }
  // The repair follows the chosen phase: frame 3 takes the second field of frame 2.
  loadGroup(t, stream, 6);
  OutputList out{};
  detectCadence(t.fs, opts, state, t.window(), out, kCadenceParityMovie);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(t.slots[out[k]] == t.film(5 + k)) << k;
}

TEST(CadenceTwoPass, WithoutAPrePassEachGroupIsScored) {
  // twoPassRemoval is on but the source is not 30 frames per second: one pass only, and the
  // empty totals must not decide.
  FieldFrames t(16, 12, false);
  const std::vector<Frame> stream = telecine(t, Pulldown::k32, kLowerFieldFirst);
  ProcessingOptions opts;
  opts.remove32 = 1;
  opts.twoPassRemoval = 1;
  CadenceState state;
  ASSERT_EQ(beginCadenceClip(state, opts, 25), 1);
  for (const auto& o : kOffsets) {
    loadGroup(t, stream, 5 + o.offset);
    OutputList out{};
    EXPECT_EQ(detectCadence(t.fs, opts, state, t.window(), out, kCadenceParityMovie), 4);
    EXPECT_EQ(state.chosenPhase, o.phase) << o.offset;
  }
}

TEST(CadenceTwoPass, PassCountForTheClip) {
  struct Case {
    int rate, twoPass, remove32, remove2332, expected;
  };
  const Case cases[] = {
      {30, 1, 1, 0, 2}, {30, 1, 0, 1, 2}, {30, 0, 1, 0, 1}, {25, 1, 1, 0, 1}, {24, 1, 0, 1, 1},
      {30, 1, 0, 0, 1},
  };
  for (const auto& c : cases) {
    ProcessingOptions opts;
    opts.twoPassRemoval = c.twoPass;
    opts.remove32 = c.remove32;
    opts.remove2332 = c.remove2332;
    CadenceState state;
    state.passCounter = 5;
    EXPECT_EQ(beginCadenceClip(state, opts, c.rate), c.expected);
    EXPECT_EQ(state.passCounter, c.expected);
  }
}

}  // namespace
}  // namespace kelvo
