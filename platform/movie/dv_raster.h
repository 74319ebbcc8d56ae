// The stored raster of each DV-family codec type (internal to platform/).
#pragma once

#include <cstddef>

#include "core/fourcc.h"
#include "platform/movie/av_support.h"
#include "platform/movie/dv_pixels.h"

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

// True when planes of fmt at width x height are an SD DV raster (720x480 or 720x576, 4:1:1,
// 4:2:0 or 4:2:2) that our own conversions handle; layout receives the chroma layout.
bool dvPlanesLayout(AVPixelFormat fmt, int width, int height, DvChroma& layout);

}  // namespace kelvo
