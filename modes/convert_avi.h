// AVI source to AVI output without any 24P option: every source frame is decoded, run through
// the progressive frame step and encoded once; the sound travels with the frames.
#pragma once

#include "modes/mode_context.h"

namespace kelvo {

// Runs one AVI-to-AVI job into ctx.outputPath, which the caller names (an existing file there
// is replaced), showing its own messages.
// Returns 1 when the loop ended normally or by a stop request, 0 after a failure or a refusal.
int convertAviToAvi(ModeContext& ctx);

// The frame loop of convertAviToAvi over an opened source and a started writer.
// Returns 1 when the loop ends normally or by a stop request during the loop, 0 after a fatal
// error, a zero-length source, a refused frame size or a stop request made before it began.
int processAviFrames(ModeContext& ctx, int height, int width);

// The progressive loop of every other job (any source, movie or AVI output, through
// makeVideoTrack): as processAviFrames, and besides a frame whose picture nothing changes is
// written as the source's own sample when the output stores the source's codec, and sound that
// ctx.sound copies by amount is moved every five frames and once at the end.
int processFrames(ModeContext& ctx, int height, int width);

}  // namespace kelvo
