// 3:2 groups that hold a cut in the cadence, as an editor of 60i leaves them, built from smooth
// moving film frames: what the cut mend writes instead of the combed frames of a phase that fits
// neither side of the cut, and that it leaves a group it has nothing to mend in alone.
#include "modes/pulldown_cut_mend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/field_frames.h"

namespace kelvo {
namespace {

using test::FieldFrames;
using test::Frame;

constexpr int kW = 96;
constexpr int kH = 64;

// Film frame `id`: soft diagonal bands that move 3 pixels right and 2 down per frame, so that
// the fields of two film frames woven together comb.
Frame smoothFilm(const FieldFrames& ff, int id) {
  Frame f(ff.frameBytes());
  const int bpp = ff.fs.bytesPerPixel;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double v = 128 + 90 * std::sin((x - 3.0 * id) / 5.0) * std::cos((y - 2.0 * id) / 4.0);
      uint8_t* p = &f[(static_cast<size_t>(y) * kW + x) * bpp];
      for (int c = 0; c < bpp; ++c)
        p[c] = static_cast<uint8_t>(bpp == 2 && c == 1 ? 128 : v + 10 * c);
    }
  return f;
}

// A slot's picture: one film frame, or the odd rows (the lower field, shown first) of one and
// the even rows of another.
struct Pic {
  int lower;
  int upper;
};

struct Case {
  const char* name;
  Pic window[kWindowSlots];
  int phase;                               // the detector's choice
  int previousPhase;                       // the group before's
  int used;                                // the phase the mend keeps, -1 for none
  std::vector<std::vector<int>> outFilms;  // the film frames each output slot may show
};

TEST(PulldownCutMend, CombedFramesAtACutBecomeWholeFilmFrames) {
  const Case cases[] = {
      // Cut after the group's mixed frames: the cadence before the cut fits the whole group.
      {"cut after the mixed frames",
       {{5, 5}, {6, 6}, {7, 7}, {7, 8}, {8, 9}, {10, 10}, {11, 11}},
       0,
       2,
       2,
       {{6}, {7}, {8}, {10}}},
      // Cut inside the first mixed frame's pair: the split film frame's other field is gone. The
      // phase that drops the first frame combs once, at the last frame, which is then woven
      // with a neighbour's field: film frame 14 (whole with the next frame), or 13 again.
      {"cut between the mixed frames",
       {{8, 8}, {9, 9}, {9, 10}, {12, 12}, {13, 13}, {13, 14}, {14, 15}},
       4,
       1,
       0,
       {{9}, {12}, {13}, {13, 14}}},
      // Cut just before the group: its first frame's film frame is whole with the frame before.
      {"cut before the group",
       {{5, 6}, {6, 7}, {9, 9}, {9, 10}, {10, 11}, {11, 11}, {12, 12}},
       2,
       4,
       2,
       {{6}, {9}, {10}, {11}}},
      // Cut just before the group's first frame, whose other field is gone: the comparison with
      // the frame before spans the cut and spoils the score of the phase of the frames after it,
      // which neither the detector nor the group before chose.
      {"cut before a split frame",
       {{1, 2}, {5, 6}, {6, 7}, {7, 7}, {8, 8}, {9, 9}, {9, 10}},
       4,
       2,
       0,
       {{6}, {7}, {8}, {9}}},
      // Cut after the group's third frame, the cadence before it had its mixed frames at the
      // group's start: the phase of the frames after the cut combs once, at the first frame,
      // whose lower field is the film frame the frame before completes. Its upper field would
      // weave as cleanly with the next frame's, which is written as it is: a repeat.
      {"cut after a mixed frame",
       {{185, 186}, {186, 187}, {187, 187}, {189, 190}, {190, 191}, {191, 191}, {192, 192}},
       4,
       4,
       2,
       {{186}, {187}, {190}, {191}}},
      // No cut: the detected phase combs nothing and the window is left to the detector.
      {"no cut", {{3, 3}, {4, 4}, {5, 5}, {5, 6}, {6, 7}, {7, 7}, {8, 8}}, 2, 2, -1, {}},
  };
  WorkerPool pool(3);
  for (bool yuv : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (yuv ? ", YUV" : ", RGB"));
      FieldFrames ff(kW, kH, yuv);
      for (int k = 0; k < kWindowSlots; ++k) {
        const Pic& p = c.window[k];
        ff.slots[k] = ff.weave(smoothFilm(ff, p.lower), smoothFilm(ff, p.upper), 1);
      }
      const std::vector<Frame> before = ff.slots;
      CutMend mend;
      ASSERT_TRUE(mend.allocate(ff.frameBytes(), ff.fs.rowBytes()));
      OutputList out{};
      const int used =
          mend.mend(pool, ff.fs, ff.window(), c.phase, c.previousPhase, kCadenceParityMovie, out);
      EXPECT_EQ(used, c.used);
      if (c.used < 0) {
        EXPECT_TRUE(ff.slots == before) << "the window was written";
        continue;
      }
      OutputList expectedSlots{};
      for (int s = 1, n = 0; s <= 5; ++s)
        if (s != c.used + 1) expectedSlots[n++] = s;
      EXPECT_EQ(out, expectedSlots);
      for (int i = 0; i < 4; ++i) {
        bool shown = false;
        for (int film : c.outFilms[i]) shown = shown || ff.slots[out[i]] == smoothFilm(ff, film);
        EXPECT_TRUE(shown) << "output " << i;
      }
    }
}

}  // namespace
}  // namespace kelvo
