// The plain per-pixel loops of the deinterlacer, written straight from the arithmetic with no
// attention to speed. The fast kernels of filters/deinterlace.h must give the same bytes; tests
// and benchmarks compare the two.
#pragma once

#include "filters/frame_store.h"
#include "options/processing_options.h"

namespace kelvo::reference {

// Plain form of kelvo::measureMotionRgb.
void measureMotionRgb(FrameStore& fs, const ProcessingOptions& opt, int slot);
// Plain form of kelvo::measureMotionYuv.
void measureMotionYuv(FrameStore& fs, const ProcessingOptions& opt, int slot);
// Plain form of kelvo::measureMotion.
void measureMotion(FrameStore& fs, const ProcessingOptions& opt, int slot);
// Plain form of kelvo::deinterlaceField, calling kelvo::pixelWeight for every pixel.
void deinterlaceField(FrameStore& fs, const ProcessingOptions& opt, int mode, int slot, int force);
// Plain form of kelvo::motionWeightedBlend.
void motionWeightedBlend(FrameStore& fs, const ProcessingOptions& opt, int dstSlot, int srcSlot);
// Plain form of kelvo::blurHorizontalLines.
void blurHorizontalLines(FrameStore& fs, const ProcessingOptions& opt, int slot, int maskSlot);
// kelvo::progressiveFrameStep built on the plain loops above.
int progressiveFrameStep(FrameStore& fs, const ProcessingOptions& opt, int width, int height, int force);

}  // namespace kelvo::reference
