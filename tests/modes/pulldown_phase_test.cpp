// The removal loop's own cadence steps against the detector's: the scores worked out side by
// side must give the detector's totals, choice, repair and output list, and the edge steps must
// mend what they say.
#include "modes/pulldown_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/cpu_features.h"
#include "filters/cadence.h"
#include "modes/pulldown_compare.h"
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
    const Frame a = ff.film(film + 4 * g), b = ff.film(film + 4 * g + 1),
                c = ff.film(film + 4 * g + 2), d = ff.film(film + 4 * g + 3);
    video.insert(video.end(), {a, b, ff.weave(b, c, p), ff.weave(c, d, p), d});
  }
  for (int k = 0; k < kWindowSlots; ++k)
    ff.slots[static_cast<size_t>(k)] = video[static_cast<size_t>(4 + phase + k)];
}

TEST(PulldownPhase, ScoresOnThePoolGiveTheDetectorsResult) {
  WorkerPool pool(4);
  // Both parity flags: a source's stated field order may call for either (modes/cadence_parity.h).
  for (int flag : {kCadenceParityMovie, kCadenceParityMpeg2})
  for (int yuv = 0; yuv < 2; ++yuv)
    for (int mode = 0; mode < 2; ++mode)
      for (int phase = 0; phase < 5; ++phase) {
        SCOPED_TRACE(testing::Message() << "flag " << flag << " yuv " << yuv << " 2:3:3:2 "
                                        << mode << " phase " << phase);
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

// The last group of a clip that ends inside a cadence period: slot 6 repeats the last frame.
// The phase before it, which takes that repeat in its comparisons, runs on; a phase before it
// that the real frames score stands against the others.
TEST(PulldownPhase, TheLastGroupKeepsThePhaseBeforeItWhenTheRepeatedFramesLeaveItUnscored) {
  WorkerPool pool(2);
  ProcessingOptions opts;
  opts.remove32 = 1;
  const int p = cadenceScanParity(64, kCadenceParityMovie);
  for (int phase = 0; phase < 5; ++phase) {
    SCOPED_TRACE(phase);
    FieldFrames ff(64, 32, false);
    fillGroup(ff, 3 * phase, phase, p);
    CadenceState state;
    CadenceScoring scoring;
    auto task = [&](int t, int) { scoring.task(t); };
    pool.run(scoring.prepare(ff.fs, opts, state, ff.window()), task);
    const int cadence = scoring.choose();  // the phase of the group before, whole
    ff.slots[6] = ff.slots[5];
    pool.run(scoring.prepare(ff.fs, opts, state, ff.window(), false, kCadenceParityMovie, 1u << 6,
                             cadence),
             task);
    EXPECT_EQ(scoring.choose(), cadence);
  }
}

TEST(PulldownPhase, AFrameHoldingANeighboursFieldIsFound) {
  WorkerPool pool(2);
  ProcessingOptions opts;
  opts.remove32 = 1;
  FieldFrames ff(64, 32, false);
  const int p = cadenceScanParity(64, kCadenceParityMovie);
  // Progressive frames 0..6, except: slot 2 holds film 3's second field (slot 3 is film 3), and
  // slot 5 holds film 4's first field (slot 4 is film 4).
  for (int k = 0; k < kWindowSlots; ++k) ff.slots[static_cast<size_t>(k)] = ff.film(k);
  ff.slots[2] = ff.weave(ff.film(2), ff.film(3), p);
  ff.slots[5] = ff.weave(ff.film(4), ff.film(5), p);
  CadenceState state;
  CadenceScoring scoring;
  auto task = [&](int t, int) { scoring.task(t); };
  pool.run(scoring.prepare(ff.fs, opts, state, ff.window()), task);
  const int want[] = {-1, -1, p, -1, -1, 1 - p};
  for (int slot = 1; slot <= 5; ++slot)
    EXPECT_EQ(scoring.wovenFieldToKeep(slot), want[slot]) << slot;
}

TEST(PulldownPhase, EveryVectorFormComparesAsTheDetectorDoes) {
  struct Case {
    int width, height;
    bool yuv;
  };
  // Frames of random bytes, all 0 and all 255 (the largest squares), odd widths, both layouts.
  for (const Case c :
       {Case{720, 480, false}, Case{721, 37, false}, Case{64, 32, true}, Case{1920, 24, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.yuv ? " yuv" : " rgb"));
    FieldFrames ff(c.width, c.height, c.yuv);
    for (int k = 0; k < kWindowSlots; ++k) ff.slots[static_cast<size_t>(k)] = ff.film(k);
    std::fill(ff.slots[3].begin(), ff.slots[3].end(), 0);
    std::fill(ff.slots[4].begin(), ff.slots[4].end(), 255);
    ff.fs.window = ff.window();
    const VectorForm saved = vectorForm();
    for (VectorForm form : {VectorForm::Baseline, VectorForm::Avx2, VectorForm::Avx512}) {
      if (form > bestVectorForm()) continue;
      setVectorForm(form);
      for (int q = 0; q < 2; ++q)
        for (int a = 0; a + 1 < kWindowSlots; ++a)
          ASSERT_EQ(compareFields(ff.fs, q, a, a + 1), fieldDifference(ff.fs, q, a, a + 1))
              << q << " " << a;
      for (int p = 0; p < 2; ++p)
        for (int k = 1; k + 1 < kWindowSlots; ++k)
          ASSERT_EQ(compareSplitFrame(ff.fs, k, p), splitFrameDifference(ff.fs, k, p))
              << p << " " << k;
    }
    setVectorForm(saved);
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
    EXPECT_TRUE(std::equal(ff.slots[1].begin() + r * rb, ff.slots[1].begin() + (r + 1) * rb,
                           a.begin() + from * rb))
        << "row " << r;
  }
}

}  // namespace
}  // namespace kelvo
