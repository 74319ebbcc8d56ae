// The frame-size check every mode loop makes before its first frame. It also fixes the clip
// geometry (clip size, rowStride, working and output height) and, with addGrain, rebuilds the
// grain table.
#pragma once

#include "core/job_state.h"
#include "filters/frame_store.h"
#include "options/processing_options.h"

namespace kelvo {

// Checks a height x width source whose rows are rowBytes apart against the options. Returns 1
// to go on and 0 to stop; refusals are shown through errorBox, size warnings through noticeBox.
// The pixel mode must be set before the call (rowStride = rowBytes / bytesPerPixel).
int validateFrameSize(FrameStore& fs, const ProcessingOptions& opts, const SourceKind& source,
                      int height, int width, int rowBytes);

// The same for a loop's working images: sets the pixel mode the options ask for (YUV or RGB)
// and checks height x width frames whose rows are the working image's row bytes (masked with
// 0x3FFF, as the loops pass them).
int validateLoopFrameSize(FrameStore& fs, const ProcessingOptions& opts, const SourceKind& source,
                          int height, int width);

}  // namespace kelvo
