#include "modes/pulldown_phase.h"

#include <array>
#include <cstring>
#include <limits>

#include "modes/pulldown_compare.h"

namespace kelvo {
namespace {

// A score past the 32-bit range saturates, as the detector's own scores do.
int32_t toScore(int64_t v) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v > kMax ? kMax : v);
}

template <typename T>
int lowestIndexOfMinimum(const std::array<T, 5>& v) {
  int best = 0;
  for (int j = 1; j < 5; ++j)
    if (v[static_cast<size_t>(j)] < v[static_cast<size_t>(best)]) best = j;
  return best;
}

}  // namespace

int CadenceScoring::prepare(FrameStore& fs, const ProcessingOptions& opts, CadenceState& state,
                            const FrameWindow& images, bool firstGroup, int parityFlag,
                            unsigned pastEnd, int fallbackPhase) {
  firstGroup_ = firstGroup;
  parityFlag_ = parityFlag;
  pastEnd_ = pastEnd;
  fallback_ = fallbackPhase;
  fs_ = &fs;
  opts_ = &opts;
  state_ = &state;
  images_ = images;
  fs.window = images;
  fs.reloadWorkingSize();
  p_ = cadenceScanParity(fs.clipWidth, parityFlag);
  pairs_ = !opts.remove2332;
  scores_ = !(state.passCounter != 2 && opts.twoPassRemoval && state.totalsFromPrePass);
  // 3:2: both fields of the six neighbouring pairs (the scores take ten of them; the other two
  // tell a woven frame the cadence left behind). 2:3:3:2: the five split-frame differences.
  tasks_ = pairs_ ? 12 : (scores_ ? 5 : 0);
  return tasks_;
}

void CadenceScoring::task(int t) {
  const FrameStore& fs = *fs_;
  const size_t i = static_cast<size_t>(t);
  if (!pairs_)
    part_[i] = compareSplitFrame(fs, t + 1, p_);
  else if (t < 6)
    part_[i] = compareFields(fs, p_, t, t + 1);  // same first field: sameFirst(t)
  else
    part_[i] = compareFields(fs, 1 - p_, t - 6, t - 5);  // same second field: sameSecond(t - 6)
}

int CadenceScoring::finish(OutputList& out) {
  const int phase = choose();
  return phase < 0 ? 0
                   : applyCadencePhase(*fs_, *opts_, images_, phase, out, parityFlag_, repaired_);
}

int CadenceScoring::choose() {
  CadenceState& state = *state_;
  if (scores_) {
    for (size_t j = 0; j < 5; ++j) {
      if (!pairs_) {
        state.phaseScore[j] = toScore(part_[j]);
        continue;
      }
      // Phase j: D(p; j, j + 1) plus D(1 - p; j + 2, j + 3), the second term of phase 4 taken one
      // cadence period earlier (slots 1 and 2). The first group's slot 0 repeats slot 1: its
      // phase 0 takes the same comparison one period later (slots 5 and 6).
      const int64_t first = j == 0 && firstGroup_ ? part_[5] : part_[j];
      state.phaseScore[j] = toScore(first + part_[6 + (j + 1) % 5 + 1]);
    }
  }
  if (state.passCounter == 2) {
    if (opts_->twoPassRemoval) {
      for (size_t j = 0; j < 5; ++j) state.phaseTotal[j] += state.phaseScore[j];
      state.totalsFromPrePass = true;
    }
    return -1;
  }
  int j = scores_ ? lowestIndexOfMinimum(state.phaseScore) : lowestIndexOfMinimum(state.phaseTotal);
  if (pairs_ && scores_ && pastEnd_ != 0) {
    // The phases whose two comparisons take real frames only.
    const auto real = [&](size_t pair) { return ((pastEnd_ >> pair) & 3u) == 0; };
    const auto scored = [&](int c) {
      const size_t a = c == 0 && firstGroup_ ? 5 : static_cast<size_t>(c);
      const size_t b = c < 4 ? static_cast<size_t>(c) + 2 : 1;
      return real(a) && real(b);
    };
    int best = -1;
    for (int c = 0; c < 5; ++c) {
      if (!scored(c)) continue;
      if (best < 0 ||
          state.phaseScore[static_cast<size_t>(c)] < state.phaseScore[static_cast<size_t>(best)])
        best = c;
    }
    // The phase before, when the repeated frames leave it unscored, runs on: nothing says the
    // cadence changed.
    if (best >= 0 && !(fallback_ >= 0 && !scored(fallback_)))
      j = best;
    else if (fallback_ >= 0)
      j = fallback_;
  }
  state.chosenPhase = j;
  // The repair gives the frame after the dropped one the dropped frame's second field: that
  // frame should hold the next film frame's second field, which repeats in the frame after it.
  // When instead its first field clearly repeats there (a whole film frame, as a cut leaves
  // one), the frame is left whole.
  const size_t r = j < 4 ? static_cast<size_t>(j) + 2 : 1;
  repaired_ = !(pairs_ && part_[r] * 8 < part_[6 + r]);
  return j;
}

int CadenceScoring::wovenFieldToKeep(int slot) const {
  if (!pairs_ || slot < 1 || slot > 5) return -1;
  // A field repeats in a neighbour while the other field does not: the frame holds a field of
  // that neighbour's film frame. A clear difference only; nothing is said of still pictures.
  const auto clear = [](int64_t same, int64_t other) { return same * 8 < other; };
  const size_t s = static_cast<size_t>(slot);
  if (clear(part_[6 + s], part_[s])) return p_;              // second field is the next frame's
  if (clear(part_[s - 1], part_[6 + s - 1])) return 1 - p_;  // first field is the previous frame's
  return -1;
}

int detectCadenceOnPool(WorkerPool& pool, FrameStore& fs, const ProcessingOptions& opts,
                        CadenceState& state, const FrameWindow& images, OutputList& out,
                        int parityFlag) {
  CadenceScoring scoring;
  auto task = [&](int t, int) { scoring.task(t); };
  pool.run(scoring.prepare(fs, opts, state, images, false, parityFlag), task);
  return scoring.finish(out);
}

int applyCadencePhase(FrameStore& fs, const ProcessingOptions& opts, const FrameWindow& images,
                      int phase, OutputList& out, int parityFlag, bool repair) {
  fs.window = images;
  fs.reloadWorkingSize();
  if (opts.remove32 && repair) {
    const int secondField = 1 - cadenceScanParity(fs.clipWidth, parityFlag);
    if (phase < 4)
      copyFieldRows(fs, phase + 2, phase + 1, secondField);
    else
      copyFieldRows(fs, 1, 0, secondField);
  }
  int n = 0;
  for (int slot = 1; slot <= 5; ++slot)
    if (slot != phase + 1) out[static_cast<size_t>(n++)] = slot;
  return 4;
}

void rebuildFromField(FrameStore& fs, int slot, int keepParity) {
  uint8_t* frame = fs.window[static_cast<size_t>(slot)];
  const size_t bytes = fs.rowBytes();
  for (int r = 1 - keepParity; r < fs.clipHeight; r += 2) {
    const int from = r > 0 ? r - 1 : r + 1;
    if (from >= fs.clipHeight) continue;
    std::memcpy(fs.row(frame, r), fs.row(frame, from), bytes);
  }
}

}  // namespace kelvo
