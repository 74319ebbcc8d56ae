#include "filters/validate_frame_size.h"

#include <cstdio>

#include "core/messages.h"
#include "filters/grain.h"

namespace kelvo {
namespace {

constexpr int kHdWidth = 900;  // wider frames are HD

bool isNtscSize(int height, int width) { return width == 720 && (height == 480 || height == 486); }

// The frame, its padded rows and its row-pair masks must fit the preallocated buffers.
bool fitsFrameStore(int height, int width, int rowStride, int bytesPerPixel) {
  if (height <= 0 || width <= 0 || rowStride < width) return false;
  const uint64_t frameBytes = static_cast<uint64_t>(rowStride) * static_cast<uint64_t>(height) * bytesPerPixel;
  const uint64_t maskEntries = static_cast<uint64_t>(width) * static_cast<uint64_t>((height + 1) / 2);
  return frameBytes <= kFrameBytes && maskEntries <= kMaskEntries;
}

}  // namespace

int validateFrameSize(FrameStore& fs, const ProcessingOptions& opts, const SourceKind& source,
                      int height, int width, int rowBytes) {
  const int bytesPerPixel = fs.yuvMode ? 2 : 3;
  const int rowStride = rowBytes / bytesPerPixel;
  // A frame the buffers cannot hold would be written past their ends; refuse it before any
  // geometry is recorded.
  if (!fitsFrameStore(height, width, rowStride, bytesPerPixel)) {
    char text[160];
    std::snprintf(text, sizeof text, "Frame size %d x %d with %d bytes per row is not supported", width, height,
                  rowBytes);
    errorBox(text);
    return 0;
  }

  fs.clipHeight = height;
  fs.clipWidth = width;
  fs.reloadWorkingSize();
  if (opts.addGrain) buildGrainTable(fs, opts);
  fs.rowStride = rowStride;
  fs.outputHeight = height;

  const bool film24 = opts.any24pEdit() || opts.filmMotion24;
  if (width <= kHdWidth) {
    if (!film24) {
      if (!isNtscSize(height, width) && !(width == 720 && height == 576))
        noticeBox("Warning: Frame size does not appear to be HD, DV-PAL or DV-NTSC");
      return 1;
    }
    if (isNtscSize(height, width)) return 1;
    errorBox("Warning: non-HD movie must be NTSC frame size (720 x 480, 720 x 486) for 24P functions");
    return 0;
  }
  if (opts.remove2332 && !source.sourceIsMxf) {
    errorBox("Warning: For HD-sized frames 2:3:3:2 pulldown removal only for HVX200 .mxf files");
    return 0;
  }
  return 1;
}

int validateLoopFrameSize(FrameStore& fs, const ProcessingOptions& opts, const SourceKind& source,
                          int height, int width) {
  if (opts.yuvProcessing)
    setYuvMode(fs);
  else
    setRgbMode(fs);
  const int rowBytes = (width * (opts.yuvProcessing ? 2 : 3)) & 0x3FFF;
  return validateFrameSize(fs, opts, source, height, width, rowBytes);
}

}  // namespace kelvo
