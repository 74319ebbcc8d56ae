#include "modes/pulldown_phase.h"

#include <array>
#include <cstring>
#include <limits>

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
                            const FrameWindow& images, bool firstGroup, int parityFlag) {
  firstGroup_ = firstGroup;
  parityFlag_ = parityFlag;
  fs_ = &fs;
  opts_ = &opts;
  state_ = &state;
  images_ = images;
  fs.window = images;
  fs.reloadWorkingSize();
  p_ = cadenceScanParity(fs.clipWidth, parityFlag);
  const bool useTotals = state.passCounter != 2 && opts.twoPassRemoval && state.totalsFromPrePass;
  tasks_ = useTotals ? 0 : (opts.remove2332 ? 5 : 10);
  return tasks_;
}

void CadenceScoring::task(int t) {
  const FrameStore& fs = *fs_;
  const size_t i = static_cast<size_t>(t);
  if (opts_->remove2332)
    part_[i] = splitFrameDifference(fs, t + 1, p_);
  else if (t == 0 && firstGroup_)
    part_[i] = fieldDifference(fs, p_, 5, 6);
  else
    // Phase j: D(p; j, j + 1) plus D(1 - p; j + 2, j + 3), the second term of phase 4 taken one
    // cadence period earlier (slots 1 and 2).
    part_[i] = t < 5 ? fieldDifference(fs, p_, t, t + 1) : fieldDifference(fs, 1 - p_, t - 4, t - 3);
}

int CadenceScoring::finish(OutputList& out) {
  const int phase = choose();
  return phase < 0 ? 0 : applyCadencePhase(*fs_, *opts_, images_, phase, out, parityFlag_);
}

int CadenceScoring::choose() {
  CadenceState& state = *state_;
  if (tasks_ > 0) {
    for (size_t j = 0; j < 5; ++j)
      state.phaseScore[j] = toScore(opts_->remove2332 ? part_[j] : part_[j] + part_[5 + (j + 1) % 5]);
  }
  if (state.passCounter == 2) {
    if (opts_->twoPassRemoval) {
      for (size_t j = 0; j < 5; ++j) state.phaseTotal[j] += state.phaseScore[j];
      state.totalsFromPrePass = true;
    }
    return -1;
  }
  const bool useTotals = tasks_ == 0;
  state.chosenPhase = useTotals ? lowestIndexOfMinimum(state.phaseTotal) : lowestIndexOfMinimum(state.phaseScore);
  return state.chosenPhase;
}

int detectCadenceOnPool(WorkerPool& pool, FrameStore& fs, const ProcessingOptions& opts, CadenceState& state,
                        const FrameWindow& images, OutputList& out, int parityFlag) {
  CadenceScoring scoring;
  auto task = [&](int t, int) { scoring.task(t); };
  pool.run(scoring.prepare(fs, opts, state, images, false, parityFlag), task);
  return scoring.finish(out);
}

int applyCadencePhase(FrameStore& fs, const ProcessingOptions& opts, const FrameWindow& images, int phase,
                      OutputList& out, int parityFlag) {
  fs.window = images;
  fs.reloadWorkingSize();
  if (opts.remove32) {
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
