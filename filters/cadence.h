// Pulldown cadence detection: finds, for each group of five interlaced frames, which frame
// carries the repeated field of a 3:2 or 2:3:3:2 pulldown, repairs the split film frame of a
// 3:2 group and names the four frames to output.
//
// The group window is slots 0..6: slot 0 is the frame before the group, slots 1..5 the group in
// display order, slot 6 the frame after it. In a two-pass run a pre-pass sums the scores of every
// group of the clip and the output pass then uses one phase for the whole clip.
#pragma once

#include <array>
#include <cstdint>

#include "filters/frame_store.h"
#include "options/processing_options.h"

namespace kelvo {

// The frames of one group operation, slot 0..6 (the loop's own window; never reordered).
using FrameWindow = std::array<uint8_t*, kWindowSlots>;
// Four slot numbers of the loop's window naming the output frames in display order.
using OutputList = std::array<int, 4>;

// Parity flag values handed to detectCadence.
inline constexpr int kCadenceParityMovie = 1;  // QuickTime and AVI loops (top-down frames)
inline constexpr int kCadenceParityMpeg2 = 0;  // MPEG-2 path (bottom-up frames)

// The detector's memory. One per process; the batch loop clears it for every clip.
struct CadenceState {
  std::array<int32_t, 5> phaseScore{};  // per-phase score of the current group
  std::array<int64_t, 5> phaseTotal{};  // per-phase sum over the pre-pass of the clip
  int passCounter = 1;                  // 2 during the pre-pass, 1 in the output pass
  int chosenPhase = 0;                  // phase chosen for the current group, 0..4
  bool totalsFromPrePass = false;       // a pre-pass has added into phaseTotal since the clear
};

// Sets all five phase totals to zero (start of each clip, before its first pass).
void clearCadenceTotals(CadenceState& state);

// Clears the totals and sets passCounter for a new clip: 2 when the source runs at 30 frames per
// second, twoPassRemoval is on and remove32 or remove2332 is on; 1 otherwise. Returns it.
int beginCadenceClip(CadenceState& state, const ProcessingOptions& opts, int roundedFrameRate);

// Scan parity p (0 = even rows, 1 = odd rows): the field that repeats first in a 3:2 group.
// Flag 1: p = 1 up to 900 pixels wide, 0 above; flag 0 inverts that.
int cadenceScanParity(int frameWidth, int parityFlag);

// Field difference D(q; a, b): squared differences of rows q+2, q+4, ... (while the row less q
// is below clip height - 2) between window slots a and b; each row's sum is shifted right by 8.
int64_t fieldDifference(const FrameStore& fs, int q, int slotA, int slotB);

// Split-frame difference of slot k against its neighbours for scan parity p: rows of the other
// field against slot k+1, rows of field p against slot k-1, each row pair's sum shifted right
// by 8. Small when frame k is the mixed frame of a 2:3:3:2 group.
int64_t splitFrameDifference(const FrameStore& fs, int k, int p);

// Detects the cadence of the group in images (bound to fs.window for the call and left bound).
// Returns 0 during the pre-pass (passCounter 2); otherwise fills out with slots 1..5 less the
// dropped one, in ascending order, repairs one frame for remove32, and returns 4.
int detectCadence(FrameStore& fs, const ProcessingOptions& opts, CadenceState& state,
                  const FrameWindow& images, OutputList& out, int parityFlag);

}  // namespace kelvo
