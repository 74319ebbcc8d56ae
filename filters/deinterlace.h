// Motion-adaptive deinterlacing: a three-frame motion measure per pixel, a weight from it
// (optionally reduced by a line detector that protects persistent near-horizontal edges), the
// field rebuild and the two-field blend driven by that weight, the motion-weighted blur of
// horizontal lines, and the per-frame step of the progressive (60i-to-30P) mode.
//
// Every operation works on the frame window of the FrameStore over the working width and height
// (fs.workingWidth, fs.workingHeight), in either pixel mode, with 32-bit integer arithmetic:
// divisions truncate toward zero and shifts of signed values are arithmetic. Weights run 0..256:
// a byte b mixes with its filtered value v as (b * (256 - w) + v * w) >> 8.
//
// The functions here use the fast row kernels; filters/deinterlace_reference.h keeps the plain
// per-pixel loops they must agree with byte for byte.
#pragma once

#include "filters/frame_store.h"
#include "options/processing_options.h"

namespace kelvo {

// Fills motionMask[slot] (row pair k, column x) from the frames in slots slot-1, slot, slot+1:
// squared byte differences of the three channels over both rows of each pair.
void measureMotionRgb(FrameStore& fs, const ProcessingOptions& opt, int slot);
// As measureMotionRgb for YUV frames: luma only, four squares times 3.
void measureMotionYuv(FrameStore& fs, const ProcessingOptions& opt, int slot);
// Picks the form for the current pixel mode.
void measureMotion(FrameStore& fs, const ProcessingOptions& opt, int slot);

// Weight 0..255 of pixel (row, x) of the frame in slot from its motion measure, reduced by the
// line detector when it is on (which then also stores the line strength in lineMaskCurrent); in
// mask display, the value to show instead.
int pixelWeight(FrameStore& fs, const ProcessingOptions& opt, int row, int x, int slot);

// Rebuilds one field of the frame in slot in place from the other: mode 2 keeps the even rows and
// rebuilds the odd ones, mode 1 the reverse. force = 1 rebuilds every pixel completely. In mask
// display the rebuilt rows show the weights as grey. Ends by copying lineMaskCurrent to
// lineMaskPrevious.
void deinterlaceField(FrameStore& fs, const ProcessingOptions& opt, int mode, int slot, int force);

// Writes into dstSlot a copy of srcSlot whose moving areas are softened vertically (1-2-1 over
// rows) by the pixel weight; dstSlot must differ from srcSlot. Ends by copying lineMaskCurrent to
// lineMaskPrevious.
void motionWeightedBlend(FrameStore& fs, const ProcessingOptions& opt, int dstSlot, int srcSlot);

// When blurLines is on, softens the moving areas of the frame in slot in place with the vertical
// filter chosen by blurAmount, weighted by motionMask[slot] (measured by the caller).
void blurHorizontalLines(FrameStore& fs, const ProcessingOptions& opt, int slot);
// As above, but weighted by motionMask[maskSlot]: for a frame built from the one measured there.
void blurHorizontalLines(FrameStore& fs, const ProcessingOptions& opt, int slot, int maskSlot);

// One frame of the progressive mode: slot 0 = previous, slot 1 = current, slot 2 = next frame.
// Sets the working size to width x height, measures and deinterlaces slot 1 (when deinterlace is
// on), leaves the unprocessed current frame in slot 0 for the next call, and applies blur, crop or
// squeeze, red boost and grain to slot 1. force = 1 for a frame without a true neighbour. Returns
// the number of frames ready (1: slot 1).
int progressiveFrameStep(FrameStore& fs, const ProcessingOptions& opt, int width, int height, int force);

}  // namespace kelvo
