// 2:3:3:2 removal of a P2 camera clip. The camera records 24P as 60i with the 2:3:3:2 cadence
// starting at the clip's first frame, so no detection runs: of every five frames (A, B, B/C, C,
// D) the third, the one that mixes two film frames, is dropped and the other four are kept. The
// sound of all five frames is kept, so the output's sound lasts as long as the clip's.
//
// The kept frames go out as the clip's own samples when the output stores the clip's codec with
// nothing changed (no resize, no user compression); otherwise they are decoded and encoded in the
// output's form.
#pragma once

#include "modes/mode_context.h"

namespace kelvo {

// Runs the removal over ctx.reader (an MXF clip whose sound the reader passes with each frame)
// into ctx.writer (begun by the caller, not finished here). height and width are the clip's. 1
// at the normal end or after a stop request; 0 after a fatal error (its message shown).
int processPulldownMxf(ModeContext& ctx, int height, int width);

}  // namespace kelvo
