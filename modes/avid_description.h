// Avid DV output: the description a 'AVd1' sample is written with, and the DV raster its frames
// are encoded at.
#pragma once

#include <cstddef>

#include "core/fourcc.h"

namespace kelvo {

// A video sample description as the output movie names it.
struct VideoDescription {
  FourCC codecType;     // the sample entry's codec type
  int width = 0;        // stored width
  int height = 0;       // stored height
  size_t dataSize = 0;  // bytes of one sample
};

// The Avid description fix-up: a 'AVd1' description for a 1,280-wide frame that names the
// 1,920 x 1,080 raster is the 720-line one: 1,280 x 720 with 240,000-byte samples. Any other
// description is left as it is.
void fixAvidDescription(VideoDescription& description, int frameWidth);

// The DV codec type 'AVd1' frames of width x height are encoded with: DV25 for standard
// definition (the type itself), else DVCPRO HD at the stored raster the fixed-up description
// names ('dvhp' for 720 lines, 'dvh5' for 1,080 lines at 25 frames per second, 'dvh6' for the
// other 1,080-line rates).
FourCC avidEncodingType(int width, int height, bool rate25);

}  // namespace kelvo
