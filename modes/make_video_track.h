// The mode choice around the output's video: every processing mode runs through makeVideoTrack
// once its source is open and checked, its output begun and its sound set up.
#pragma once

#include "modes/mode_context.h"

namespace kelvo {

// Which loop an output is made by.
enum class ModeLoop {
  Pulldown,    // a 24P edit: pulldown removal, 60i to 24P, or pulldown added
  FilmMotion,  // the 24P film-motion look at the source's rate
  Frames,      // the progressive loop: every source frame gives one output frame
};

// The loop the options choose.
ModeLoop chooseModeLoop(const ProcessingOptions& options);

// Runs the chosen loop over ctx.reader (opened and checked) into ctx.writer (begun; not
// finished here). height and width are the source frame's. 1 when the loop ended normally, by a
// stop request or after a warning that ends it; 0 after a fatal error (its message shown).
int makeVideoTrack(ModeContext& ctx, int height, int width);

}  // namespace kelvo
