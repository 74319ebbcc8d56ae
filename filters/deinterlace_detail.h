// Pieces the plain and the fast deinterlacer share, so both loop over exactly the same rows and
// turn a measure into a weight the same way. Not for use outside filters/deinterlace*.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "filters/frame_store.h"
#include "options/processing_options.h"

namespace kelvo::detail {

// Rows first, first + 2, ... up to and including last; empty when last < first.
struct RowRange {
  int first;  // first row visited
  int last;   // last row visited (inclusive)
};

// The working extent fits the masks and the frames: anything larger is refused by every
// operation (it would run past the side buffers).
inline bool extentFits(const FrameStore& fs) {
  const long long w = fs.workingWidth, h = fs.workingHeight;
  if (w <= 0 || h <= 0 || fs.rowStride < w) return false;
  return ((h + 1) / 2) * w <= static_cast<long long>(kMaskEntries);
}

// First row of the letterbox band the deinterlacer works in: (H >> 3) - 2, rounded down to an
// even row so that the band starts on a row pair and the rows rebuilt stay those of the field
// being rebuilt (480, 576 and 720 lines give 58, 70 and 88 as they are; 1080 lines give 132, not
// 133). Very short frames would put it above row 0; it is kept at 0.
inline int letterboxBandStart(int h) { return std::max(0, (h >> 3) - 2) & ~1; }

// Rows of the motion measure: each r covers rows r and r + 1 (row pair r >> 1). With letterbox
// cropping the band starts at letterboxBandStart; the pair never reaches past the last row.
inline RowRange motionRows(const ProcessingOptions& opt, int h) {
  const int r0 = opt.letterboxCrop ? letterboxBandStart(h) : 2;
  int last = (opt.letterboxCrop ? h - r0 : h - 2) - 1;  // r < end
  last = std::min(last, h - 2);                          // r + 1 < h
  return {r0, last};
}

// Zeroes the row pairs of motionMask[slot] that the measure over rows does not reach, so that no
// value left from a clip of another size or framing is read as motion of this one.
inline void clearUnmeasuredPairs(FrameStore& fs, int slot, RowRange rows) {
  const size_t w = static_cast<size_t>(fs.workingWidth);
  const int pairs = (fs.workingHeight + 1) / 2;
  int32_t* mask = fs.motionMask[slot];
  const int firstPair = rows.last >= rows.first ? rows.first >> 1 : pairs;
  const int endPair = rows.last >= rows.first ? (rows.last >> 1) + 1 : pairs;
  std::memset(mask, 0, static_cast<size_t>(std::min(firstPair, pairs)) * w * sizeof(int32_t));
  if (endPair < pairs)
    std::memset(mask + endPair * w, 0, static_cast<size_t>(pairs - endPair) * w * sizeof(int32_t));
}

// Rows that deinterlace field rebuilds: mode 2 odd rows, mode 1 even rows; each reads the rows
// above and below.
inline RowRange fieldRows(const ProcessingOptions& opt, int mode, int h) {
  const int o = opt.letterboxCrop ? letterboxBandStart(h) : 0;
  const int e = h - o;
  return mode == 1 ? RowRange{o + 2, e - 2} : RowRange{o + 1, e - 3};
}

// First rows of the row pairs the blend writes; each row q of a pair reads rows q - 1 and q + 1,
// so the pairs stay within rows 1 .. h - 2.
inline RowRange blendRows(const ProcessingOptions& opt, int h) {
  int first = opt.letterboxCrop ? (h >> 3) : 1;
  int last = opt.letterboxCrop ? h - (h >> 3) : h - 2;
  first = std::max(first, 1);
  last = std::min(last, h - 3);  // r + 1 + 1 < h
  return {first, last};
}

// The weight ((measure >> 3) x sensitivity) / 50 - 100 reaches 256, the largest limit, as soon as
// the product reaches 50 x (256 + 100). The dialogs keep the sensitivity to 0..1000, but an
// options file may hold any value, and the formula is defined for all of them: each factor is
// held at this bound, which changes no weight (a product with a held factor is either 0 or at
// least the bound) and keeps the product within 32 bits (17,800 x 17,800 < 2^31).
inline constexpr int32_t kSaturatingFactor = 50 * (256 + 100);

// The user's sensitivity for the weight formula: below 0 every weight is 0, as with 0.
inline int32_t sensitivity(const ProcessingOptions& opt) {
  return std::clamp<int32_t>(opt.motionSensitivity, 0, kSaturatingFactor);
}

// measure >> 3 for the weight formula, held at kSaturatingFactor (measures are never negative).
inline int32_t scaledMeasure(int32_t measure) {
  const int32_t q = measure >> 3;
  return q > kSaturatingFactor ? kSaturatingFactor : q;
}

// Motion weight 0..limit from a motion measure (or a sum of measures).
inline int32_t motionWeight(int32_t measure, int32_t sens, int32_t limit) {
  const int32_t m = (scaledMeasure(measure) * sens) / 50 - 100;
  return m < 0 ? 0 : (m > limit ? limit : m);
}

// True when the deinterlacer writes the weights instead of the picture.
inline bool maskDisplay(const ProcessingOptions& opt) {
  return opt.showMotionMask || opt.showLineMask;
}

// The blur filter of blurAmount; values outside 1..3 use the nearest one.
inline int blurKind(const ProcessingOptions& opt) { return std::clamp<int32_t>(opt.blurAmount, 1, 3); }

// The progressive frame step on the fast kernels (fast) or the plain loops.
int progressiveFrameStepWith(FrameStore& fs, const ProcessingOptions& opt, int width, int height,
                             int force, bool fast);

// Mixes byte b with filtered value v by weight w (0..256).
inline int mix(int b, int v, int w) { return (b * (256 - w) + v * w) >> 8; }

}  // namespace kelvo::detail
