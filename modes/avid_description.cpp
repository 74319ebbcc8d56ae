#include "modes/avid_description.h"

namespace kelvo {

void fixAvidDescription(VideoDescription& d, int frameWidth) {
  if (d.codecType != FourCC("AVd1") || frameWidth != 1280) return;
  if (d.width != 1920 || d.height != 1080) return;
  d.width = 1280;
  d.height = 720;
  d.dataSize = 240000;
}

FourCC avidEncodingType(int width, int height, bool rate25) {
  if (width <= 720 && (height == 480 || height == 486 || height == 576)) return FourCC("AVd1");
  // An HD frame's description names the 1,080-line raster until the fix-up says otherwise.
  VideoDescription d{FourCC("AVd1"), height == 720 ? 1280 : 1920, height == 720 ? 720 : 1080,
                     rate25 ? 576000u : 480000u};
  fixAvidDescription(d, width);
  if (d.height == 720) return FourCC("dvhp");
  return rate25 ? FourCC("dvh5") : FourCC("dvh6");
}

}  // namespace kelvo
