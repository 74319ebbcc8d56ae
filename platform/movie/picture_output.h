// Turning one decoded picture into a working image (internal to platform/): SD DV at its own
// size through our row loops, everything else through the library's converter, scaled to the
// image when the sizes differ.
#pragma once

#include "platform/movie/av_support.h"
#include "platform/movie/image_codec.h"

namespace kelvo {

// True when img can be written: a buffer and rows wide enough for its pixels.
bool usableWorkingImage(const WorkingImage& img);

// Converts frame into dst. dv: the picture came from a DV-family codec (BT.601 always).
int pictureToWorkingImage(const AVFrame* frame, bool dv, av::Converter& converter,
                          WorkingImage& dst);

}  // namespace kelvo
