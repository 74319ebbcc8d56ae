// Which AVI output a run writes, and beginning it: the user's compressor, DV-AVI for the two DV
// rasters, or uncompressed 24-bit RGB for any other size. The AVI-to-AVI job and the per-file
// driver begin their AVI outputs through this one function.
#pragma once

#include "modes/mode_context.h"
#include "modes/movie_writer.h"

namespace kelvo {

class VfwCompressor;

// Chooses the AVI output for frames of ctx.aviOutput.width x height (set by the caller, the
// resize target when resizing), records the choice in ctx.aviOutput and in the job
// (defaultDvAvi, uncompressedAviOutput, and outputCodecType for DV-AVI), completes plan's form
// and format and begins ctx.writer at ctx.outputPath. With options.userSelectsCompression the
// user's compressor (ctx.compressor) is opened into compressor and begun; the caller ends and
// closes it after the loop when ctx.aviOutput.compressor is set. 1, or 0 after the message
// (nothing is open then, apart from a writer that failed to begin).
int beginAviOutput(ModeContext& ctx, VfwCompressor& compressor, MovieOutputSpec& plan);

}  // namespace kelvo
