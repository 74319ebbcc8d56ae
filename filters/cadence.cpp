#include "filters/cadence.h"

#include <limits>

namespace kelvo {
namespace {

// Squares of byte differences a[i * Step] - b[i * Step] for i in [begin, end), in 32 bits: at
// most 32,768 squares (each below 2^16) per call.
template <int Step>
uint32_t squaresRun(const uint8_t* a, const uint8_t* b, int begin, int end) {
  uint32_t sum = 0;
  for (int i = begin; i < end; ++i) {
    const int d = int(a[i * Step]) - int(b[i * Step]);
    sum += static_cast<uint32_t>(d * d);
  }
  return sum;
}

// Sum of squared differences over one row: R, G and B in RGB, the luma byte in YUV. Summed in
// 32-bit runs so the loop vectorises.
int64_t rowSquares(const FrameStore& fs, const uint8_t* a, const uint8_t* b) {
  constexpr int kRun = 32768;
  const int count = fs.yuvMode ? fs.clipWidth : 3 * fs.clipWidth;
  int64_t sum = 0;
  for (int begin = 0; begin < count; begin += kRun) {
    const int end = count - begin < kRun ? count : begin + kRun;
    sum += fs.yuvMode ? squaresRun<2>(a, b, begin, end) : squaresRun<1>(a, b, begin, end);
  }
  return sum;
}

// Scores stay 32-bit; a score past the 32-bit range (only beyond the supported frame sizes)
// saturates instead of wrapping to a negative value that would win the choice.
int32_t toScore(int64_t v) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v > kMax ? kMax : v);
}

void scoreGroup(const FrameStore& fs, const ProcessingOptions& opts, CadenceState& state, int p) {
  if (opts.remove2332) {
    for (int j = 0; j < 5; ++j) state.phaseScore[j] = toScore(splitFrameDifference(fs, j + 1, p));
  } else {
    std::array<int64_t, 5> score{};
    for (int j = 0; j < 5; ++j) score[j] = fieldDifference(fs, p, j, j + 1);
    for (int j = 0; j < 5; ++j) score[(j + 4) % 5] += fieldDifference(fs, 1 - p, j + 1, j + 2);
    for (int j = 0; j < 5; ++j) state.phaseScore[j] = toScore(score[j]);
  }
}

template <typename T>
int lowestIndexOfMinimum(const std::array<T, 5>& v) {
  int best = 0;
  for (int j = 1; j < 5; ++j)
    if (v[j] < v[best]) best = j;
  return best;
}

}  // namespace

void clearCadenceTotals(CadenceState& state) {
  state.phaseTotal.fill(0);
  state.totalsFromPrePass = false;
}

int beginCadenceClip(CadenceState& state, const ProcessingOptions& opts, int roundedFrameRate) {
  clearCadenceTotals(state);
  const bool twoPass =
      roundedFrameRate == 30 && opts.twoPassRemoval && (opts.remove2332 || opts.remove32);
  state.passCounter = twoPass ? 2 : 1;
  return state.passCounter;
}

int cadenceScanParity(int frameWidth, int parityFlag) {
  const int narrow = frameWidth <= 900 ? 1 : 0;
  return parityFlag ? narrow : 1 - narrow;
}

int64_t fieldDifference(const FrameStore& fs, int q, int slotA, int slotB) {
  const uint8_t* a = fs.window[slotA];
  const uint8_t* b = fs.window[slotB];
  int64_t total = 0;
  for (int r = 2; r < fs.clipHeight - 2; r += 2)
    total += rowSquares(fs, fs.row(a, r + q), fs.row(b, r + q)) >> 8;
  return total;
}

int64_t splitFrameDifference(const FrameStore& fs, int k, int p) {
  // The mixed frame of a 2:3:3:2 group shares its first field (parity p) with the frame before
  // and its second field with the frame after.
  const uint8_t* prev = fs.window[k - 1];
  const uint8_t* cur = fs.window[k];
  const uint8_t* next = fs.window[k + 1];
  int64_t total = 0;
  for (int r = 2; r < fs.clipHeight - 2; r += 2) {
    const int firstRow = r + p;
    const int secondRow = r + 1 - p;
    const int64_t pair = rowSquares(fs, fs.row(cur, secondRow), fs.row(next, secondRow)) +
                         rowSquares(fs, fs.row(prev, firstRow), fs.row(cur, firstRow));
    total += pair >> 8;
  }
  return total;
}

int detectCadence(FrameStore& fs, const ProcessingOptions& opts, CadenceState& state,
                  const FrameWindow& images, OutputList& out, int parityFlag) {
  fs.window = images;
  fs.reloadWorkingSize();
  const int p = cadenceScanParity(fs.clipWidth, parityFlag);

  if (state.passCounter == 2) {
    scoreGroup(fs, opts, state, p);
    if (opts.twoPassRemoval) {
      for (int j = 0; j < 5; ++j) state.phaseTotal[j] += state.phaseScore[j];
      state.totalsFromPrePass = true;
    }
    return 0;
  }

  // Output pass. After a pre-pass the clip's totals decide; a run that never had a pre-pass
  // scores each group on its own.
  const bool useTotals = opts.twoPassRemoval && state.totalsFromPrePass;
  if (!useTotals) scoreGroup(fs, opts, state, p);
  state.chosenPhase =
      useTotals ? lowestIndexOfMinimum(state.phaseTotal) : lowestIndexOfMinimum(state.phaseScore);

  if (opts.remove32) {
    // Frame chosenPhase+1 is dropped; its second field belongs to the film frame that the next
    // frame carries in its first field, so it goes back into that frame.
    const int secondField = 1 - p;
    if (state.chosenPhase < 4)
      copyFieldRows(fs, state.chosenPhase + 2, state.chosenPhase + 1, secondField);
    else
      copyFieldRows(fs, 1, 0, secondField);
  }

  int n = 0;
  for (int slot = 1; slot <= 5; ++slot)
    if (slot != state.chosenPhase + 1) out[n++] = slot;
  return 4;
}

}  // namespace kelvo
