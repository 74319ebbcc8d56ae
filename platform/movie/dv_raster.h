// The stored raster of each DV-family codec type (internal to platform/).
#pragma once

#include <cstddef>

#include "core/fourcc.h"
#include "platform/movie/av_support.h"

namespace kelvo {

// What a DV encoder needs for one codec type at one frame height.
struct DvRaster {
  int width = 0;                          // stored width
  int height = 0;                         // stored height
  AVPixelFormat pixFmt = AV_PIX_FMT_NONE; // chroma layout the encoder takes
  size_t frameSize = 0;                   // bytes of one frame
  AVRational timeBase{0, 1};              // frame duration the encoder derives the system from
  bool pal = false;                       // 625-line (or 50 Hz HD) system
};

// The raster of codecType for a picture of the given height; false when the type is not DV.
bool dvRasterFor(FourCC codecType, int height, DvRaster& out);

}  // namespace kelvo
