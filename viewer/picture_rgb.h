// A decoded picture of any layout the sources hand over, as top-down R, G, B rows.
#pragma once

#include <cstdint>
#include <vector>

#include "core/image.h"
#include "viewer/playback_source.h"

namespace kelvo {

// Writes picture into out (resized to width x height x 3 only when it is smaller) and returns
// the packed RGB24 image over it.
Image pictureToRgb24(const PlaybackPicture& picture, std::vector<uint8_t>& out);

}  // namespace kelvo
