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

// The five phase scores of the group bound to fs.window, each comparison a task of its own.
void scoreOnPool(WorkerPool& pool, const FrameStore& fs, const ProcessingOptions& opts, CadenceState& state, int p) {
  std::array<int64_t, 10> part{};
  if (opts.remove2332) {
    auto task = [&](int j, int) { part[static_cast<size_t>(j)] = splitFrameDifference(fs, j + 1, p); };
    pool.run(5, task);
    for (int j = 0; j < 5; ++j) state.phaseScore[static_cast<size_t>(j)] = toScore(part[static_cast<size_t>(j)]);
    return;
  }
  // Phase j: D(p; j, j + 1) plus D(1 - p; j + 2, j + 3), the second term of phase 4 taken one
  // cadence period earlier (slots 1 and 2).
  auto task = [&](int t, int) {
    part[static_cast<size_t>(t)] = t < 5 ? fieldDifference(fs, p, t, t + 1) : fieldDifference(fs, 1 - p, t - 4, t - 3);
  };
  pool.run(10, task);
  for (int j = 0; j < 5; ++j)
    state.phaseScore[static_cast<size_t>(j)] =
        toScore(part[static_cast<size_t>(j)] + part[static_cast<size_t>(5 + (j + 1) % 5)]);
}

}  // namespace

int detectCadenceOnPool(WorkerPool& pool, FrameStore& fs, const ProcessingOptions& opts, CadenceState& state,
                        const FrameWindow& images, OutputList& out) {
  fs.window = images;
  fs.reloadWorkingSize();
  const int p = cadenceScanParity(fs.clipWidth, kCadenceParityMovie);
  if (state.passCounter == 2) {
    scoreOnPool(pool, fs, opts, state, p);
    if (opts.twoPassRemoval) {
      for (size_t j = 0; j < 5; ++j) state.phaseTotal[j] += state.phaseScore[j];
      state.totalsFromPrePass = true;
    }
    return 0;
  }
  const bool useTotals = opts.twoPassRemoval && state.totalsFromPrePass;
  if (!useTotals) scoreOnPool(pool, fs, opts, state, p);
  state.chosenPhase = useTotals ? lowestIndexOfMinimum(state.phaseTotal) : lowestIndexOfMinimum(state.phaseScore);
  return applyCadencePhase(fs, opts, images, state.chosenPhase, out);
}

int applyCadencePhase(FrameStore& fs, const ProcessingOptions& opts, const FrameWindow& images, int phase,
                      OutputList& out) {
  fs.window = images;
  fs.reloadWorkingSize();
  if (opts.remove32) {
    const int secondField = 1 - cadenceScanParity(fs.clipWidth, kCadenceParityMovie);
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
