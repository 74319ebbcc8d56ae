// Deinterlacer entry points and the progressive frame step.
#include "filters/deinterlace.h"

#include <cstring>

#include "filters/deinterlace_detail.h"
#include "filters/deinterlace_reference.h"
#if __has_include("filters/look_effects.h")
#include "filters/look_effects.h"
#define KELVO_HAVE_LOOK_EFFECTS 1
#endif

namespace kelvo {

void measureMotionRgb(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  reference::measureMotionRgb(fs, opt, slot);
}
void measureMotionYuv(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  reference::measureMotionYuv(fs, opt, slot);
}
void measureMotion(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  if (fs.yuvMode)
    measureMotionYuv(fs, opt, slot);
  else
    measureMotionRgb(fs, opt, slot);
}
void deinterlaceField(FrameStore& fs, const ProcessingOptions& opt, int mode, int slot, int force) {
  reference::deinterlaceField(fs, opt, mode, slot, force);
}
void motionWeightedBlend(FrameStore& fs, const ProcessingOptions& opt, int dstSlot, int srcSlot) {
  reference::motionWeightedBlend(fs, opt, dstSlot, srcSlot);
}
void blurHorizontalLines(FrameStore& fs, const ProcessingOptions& opt, int slot, int maskSlot) {
  reference::blurHorizontalLines(fs, opt, slot, maskSlot);
}
void blurHorizontalLines(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  blurHorizontalLines(fs, opt, slot, slot);
}

namespace detail {

int progressiveFrameStepWith(FrameStore& fs, const ProcessingOptions& opt, int width, int height,
                             int force, bool fast) {
  fs.workingWidth = width;
  fs.workingHeight = height;
  if (!extentFits(fs)) return 1;
  // The blur weighs by the motion of slot 1, so it is measured for the blur as well.
  if (opt.deinterlace || opt.blurLines)
    fast ? measureMotion(fs, opt, 1) : reference::measureMotion(fs, opt, 1);
  std::memcpy(fs.window[0], fs.window[1], static_cast<size_t>(height) * fs.rowBytes());
  if (opt.deinterlace)
    fast ? deinterlaceField(fs, opt, 2, 1, force) : reference::deinterlaceField(fs, opt, 2, 1, force);
  if (opt.blurLines)
    fast ? blurHorizontalLines(fs, opt, 1, 1) : reference::blurHorizontalLines(fs, opt, 1, 1);
#ifdef KELVO_HAVE_LOOK_EFFECTS
  if (opt.letterboxCrop)
    cropToLetterbox(fs, opt, 1);
  else if (opt.letterboxSqueeze)
    squeezeToLetterbox(fs, opt, 1);
  if (opt.redBoost || opt.addGrain) redBoostAndGrain(fs, opt, 1);
#endif
  return 1;
}

}  // namespace detail

int progressiveFrameStep(FrameStore& fs, const ProcessingOptions& opt, int width, int height, int force) {
  return detail::progressiveFrameStepWith(fs, opt, width, height, force, /*fast=*/true);
}

}  // namespace kelvo
