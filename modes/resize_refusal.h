// The resize the options ask for, checked against the source's frames before anything is
// written: a resize that cannot be made is refused rather than silently skipped.
#pragma once

#include <string>

#include "modes/mode_context.h"
#include "options/processing_options.h"

namespace kelvo {

// Empty when the resize can be made on width x height frames (or none is asked for);
// otherwise the refusal to show.
std::string resizeRefusal(const ProcessingOptions& options, int width, int height);

// The frame size a loop writes, from width x height source frames: the size the writer was
// begun with (ctx.aviOutput) when a resize is asked and changes the size, else the source's.
struct LoopOutputSize {
  int width = 0;
  int height = 0;
  bool resize = false;  // frames are resized from the source's size
};

// Fills size for the loop; false after showing the refusal of a resize that cannot be made (the
// writer was begun at the output size, so the resize is refused rather than skipped).
bool loopOutputSize(const ModeContext& ctx, int width, int height, LoopOutputSize& size);

}  // namespace kelvo
