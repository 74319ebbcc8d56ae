// Look effects on one frame of the frame window: red boost and grain, the letterbox crop and
// squeeze, and vertical flicker removal. Each works in place on window slot `slot` over the
// working width and height, in either pixel mode, and never fails.
#pragma once

#include "filters/frame_store.h"
#include "filters/grain.h"
#include "options/processing_options.h"

namespace kelvo {

// Letterbox band height for a frame of `height` rows: height >> 3 at the top and at the bottom.
inline int letterboxBand(int height) { return height >> 3; }

// Adds redBoostAmount to red (Cr in YUV) and, with addGrain, one grain value per pixel drawn
// from the first 16 grain-table entries. With a letterbox option only the picture band is
// treated.
void redBoostAndGrain(FrameStore& fs, const ProcessingOptions& opts, int slot);

// Blackens the top and bottom letterbox bands (whole rowStride rows).
void cropToLetterbox(FrameStore& fs, const ProcessingOptions& opts, int slot);

// Scales the whole picture vertically into the middle three quarters (through tempFrame) and
// blackens the bands, each one row taller than the crop's.
void squeezeToLetterbox(FrameStore& fs, const ProcessingOptions& opts, int slot);

// Vertical 3-tap filter of rows 1..H-2 through blurScratch; level 0 does nothing, levels
// outside 0..4 use the nearest coefficient row.
void flickerRemoval(FrameStore& fs, const ProcessingOptions& opts, int slot, int level);

// Crop when letterboxCrop is on, otherwise squeeze when letterboxSqueeze is on; then red boost
// and grain when either is on. The framing tail every group operation applies to its outputs.
void cropOrSqueezeThenRedBoostAndGrain(FrameStore& fs, const ProcessingOptions& opts, int slot);

}  // namespace kelvo
