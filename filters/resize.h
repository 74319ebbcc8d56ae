// Frame resize: separable linear interpolation in 16.16 fixed point, horizontal pass first
// through tempFrame, and the DV chroma pre-filter run before a DV source is widened.
//
// Frames are packed RGB24: rows are oldWidth * 3 bytes apart before the resize and newWidth * 3
// after it; the frame buffer must hold the larger of the two. YUV frames are not resized.
#pragma once

#include <cstdint>

#include "filters/frame_store.h"
#include "options/processing_options.h"

namespace kelvo {

// Largest frame the DV chroma pre-filter takes.
inline constexpr int kPreFilterMaxWidth = 1920;
inline constexpr int kPreFilterMaxHeight = 1200;

// True when a resize from oldWidth x oldHeight to newWidth x newHeight fits the frame buffers
// (every size positive; the frame and the horizontal pass's intermediate each within
// kFrameBytes).
bool resizeSupported(int newWidth, int oldWidth, int newHeight, int oldHeight);

// Resamples frame in place from oldWidth x oldHeight to newWidth x newHeight. When widening and
// sourceIsDv, runs dvChromaPreFilter first. Returns false, leaving the frame untouched, when the
// sizes are not supported (see resizeSupported). The caller then updates the geometry.
bool resize(FrameStore& fs, uint8_t* frame, int newWidth, int oldWidth, int newHeight, int oldHeight,
            bool sourceIsDv);

// Smooths the colour differences R-Y, G-Y, B-Y of a packed RGB24 frame in place: five columns
// of the same row below 500 rows, a 3x3 block of same-field rows above 500, nothing at exactly
// 500. The two-pixel border is unchanged. Uses the shift forms when fs.cpu.mmx is set. Frames
// larger than 1920 x 1200 are left untouched.
void dvChromaPreFilter(FrameStore& fs, uint8_t* frame, int width, int height);

// Resizes window slots firstSlot..firstSlot+count-1 from the clip size to resizeWidth x
// resizeHeight, then updates the geometry (updateGeometryAfterResize). Returns false, with
// nothing changed, when the target size is not supported.
bool resizeWindowFrames(FrameStore& fs, const ProcessingOptions& opts, int firstSlot, int count,
                        bool sourceIsDv);

}  // namespace kelvo
