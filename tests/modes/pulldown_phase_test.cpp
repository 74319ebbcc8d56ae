// The removal loop's own cadence steps against the detector's: the scores worked out side by
// side must give the detector's totals, choice, repair and output list, and the edge steps must
// mend what they say.
#include <gtest/gtest.h>

#include <vector>

#include "filters/cadence.h"
#include "modes/pulldown_phase.h"
#include "modes/worker_pool.h"
#include "tests/support/field_frames.h"

namespace kelvo {
namespace {

using test::FieldFrames;
using test::Frame;

// A 3:2 group at `phase` (frames A B B/C C/D D shifted), with film ids from `film`.
void fillGroup(FieldFrames& ff, int film, int phase, int p) {
  std::vector<Frame> video;
  for (int g = 0; g < 3; ++g) {
    const Frame a = ff.film(film + 4 * g), b = ff.film(film + 4 * g + 1), c = ff.film(film + 4 * g + 2),
                d = ff.film(film + 4 * g + 3);
    video.insert(video.end(), {a, b, ff.weave(b, c, p), ff.weave(c, d, p), d});
  }
  for (int k = 0; k < kWindowSlots; ++k) ff.slots[static_cast<size_t>(k)] = video[static_cast<size_t>(4 + phase + k)];
}

TEST(PulldownPhase, ScoresOnThePoolGiveTheDetectorsResult) {
  WorkerPool pool(4);
  // Both parity flags: a source's stated field order may call for either (modes/cadence_parity.h).
  for (int flag : {kCadenceParityMovie, kCadenceParityMpeg2})
  for (int yuv = 0; yuv < 2; ++yuv)
    for (int mode = 0; mode < 2; ++mode)
      for (int phase = 0; phase < 5; ++phase) {
        SCOPED_TRACE(testing::Message() << "flag " << flag << " yuv " << yuv << " 2:3:3:2 " << mode << " phase " << phase);
        ProcessingOptions opts;
        (mode ? opts.remove2332 : opts.remove32) = 1;
        opts.twoPassRemoval = 1;
        FieldFrames ref(64, 32, yuv != 0);
        FieldFrames ours(64, 32, yuv != 0);
        const int p = cadenceScanParity(64, flag);
        fillGroup(ref, 3 * phase, phase, p);
        fillGroup(ours, 3 * phase, phase, p);
        CadenceState a, b;
        OutputList outA{}, outB{};
        // Pre-pass (totals), then an output pass from the totals, then a single pass.
        for (int step = 0; step < 3; ++step) {
          a.passCounter = b.passCounter = step == 0 ? 2 : 1;
          if (step == 2) {
            clearCadenceTotals(a);
            clearCadenceTotals(b);
          }
          const int ra = detectCadence(ref.fs, opts, a, ref.window(), outA, flag);
          const int rb = detectCadenceOnPool(pool, ours.fs, opts, b, ours.window(), outB, flag);
          EXPECT_EQ(ra, rb);
          EXPECT_EQ(a.phaseScore, b.phaseScore);
          EXPECT_EQ(a.phaseTotal, b.phaseTotal);
          EXPECT_EQ(a.totalsFromPrePass, b.totalsFromPrePass);
          if (ra == 0) continue;
          EXPECT_EQ(a.chosenPhase, b.chosenPhase);
          EXPECT_EQ(outA, outB);
          EXPECT_TRUE(ref.slots == ours.slots);
        }
      }
}

TEST(PulldownPhase, ARebuiltFrameHoldsOneFieldOnly) {
  FieldFrames ff(16, 8, false);
  const Frame a = ff.film(1), b = ff.film(2);
  ff.slots[1] = ff.weave(a, b, 1);  // odd rows from a
  FrameWindow w = ff.window();
  ff.fs.window = w;
  rebuildFromField(ff.fs, 1, 1);
  const size_t rb = ff.fs.rowBytes();
  for (int r = 0; r < 8; ++r) {
    const int from = r % 2 == 1 ? r : (r == 0 ? 1 : r - 1);
    EXPECT_TRUE(std::equal(ff.slots[1].begin() + r * rb, ff.slots[1].begin() + (r + 1) * rb, a.begin() + from * rb))
        << "row " << r;
  }
}

}  // namespace
}  // namespace kelvo
