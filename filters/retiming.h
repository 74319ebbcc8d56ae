// Field and frame re-timing: five 60i frames into four 24P frames, and four progressive frames
// into five interlaced ones by repeating fields (3:2, 2:3:3:2 and the film-motion look).
//
// Every operation binds fs.window to the loop's images for the call and works in place. Slot
// numbers in output lists and in the insertion operations name positions in images; an
// operation that addresses its outputs through another binding (for their per-frame effects)
// does so only inside the call and leaves fs.window bound to images on return.
//
// Field-order code: kLowerFieldFirst (2, odd rows earlier) or kUpperFieldFirst (1, even rows
// earlier). The first field of a frame is the earlier one by that code.
#pragma once

#include "filters/cadence.h"
#include "filters/frame_store.h"
#include "options/processing_options.h"

namespace kelvo {

// The field-order code the movie loops pass for a frame width: 2 up to 900 pixels, 1 above.
int fieldOrderForWidth(int frameWidth);

// Copies the whole frame of slot src over slot dst (clip height x rowStride x bytesPerPixel).
void copyWholeFrame(FrameStore& fs, int dstSlot, int srcSlot);

// 60i to 24P: the ten fields of slots 1..5 (slot 0 before, slot 6 after) become four progressive
// frames, listed in out as 1, 4, 3, 5, with blur, letterbox, red boost and grain applied.
void convert60iTo24pGroup(FrameStore& fs, const ProcessingOptions& opts, const FrameWindow& images,
                          OutputList& out, int fieldOrder);

// Blurs horizontal lines of the four frames in out (when blurLines is on), each with the motion
// measure of input frame 1..4 it came from. Follows convert60iTo24pGroup.
void outputBlurPass(FrameStore& fs, const ProcessingOptions& opts, const FrameWindow& images,
                    const OutputList& out);

// Re-creates 60i from the four 24P frames named by out with a 3:2 field pattern: slots 0..4 of
// images become A, B, B/C, C/D, D. Slots 5 and 6 are read but never written.
void filmMotionPulldown(FrameStore& fs, const FrameWindow& images, const OutputList& out,
                        int fieldOrder);

// Look effects on slots 0..3 of images before 3:2 insertion: flicker removal, crop or squeeze,
// red boost and grain.
void effectsBeforePulldown(FrameStore& fs, const ProcessingOptions& opts, const FrameWindow& images);

// 3:2 insertion: slots 0..3 hold A, B, C, D; afterwards slots 0..4 hold A, B, B/C, C/D, D.
void add32Pulldown(FrameStore& fs, const FrameWindow& images, int fieldOrder);

// 2:3:3:2 insertion: slots 0..3 hold A, B, C, D; afterwards slots 0..4 hold A, B, B/C, C, D.
void add2332Pulldown(FrameStore& fs, const FrameWindow& images, int fieldOrder);

}  // namespace kelvo
