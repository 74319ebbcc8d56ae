// The 24P editing loop: pulldown removal (3:2 and 2:3:3:2, in one or two passes), 60i to 24P by
// field re-timing, and 3:2 or 2:3:3:2 pulldown added to 24P material. It works on groups of
// frames: a removal group reads 5 source frames and writes 4, an insertion group reads 4 and
// writes 5.
#pragma once

#include "modes/mode_context.h"

namespace kelvo {

// Runs the 24P edit the options choose over ctx.reader into ctx.writer (begun by the caller and
// not finished here). height and width are the source frame's. 1 at the normal end, after a stop
// request or after the block-size warning; 0 after a fatal error (its message shown).
int processPulldown(ModeContext& ctx, int height, int width);

}  // namespace kelvo
