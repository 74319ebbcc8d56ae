#include "viewer/picture_rgb.h"

#include <algorithm>

namespace kelvo {

Image pictureToRgb24(const PlaybackPicture& p, std::vector<uint8_t>& out) {
  const size_t bytes = static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3;
  if (out.size() < bytes) out.resize(bytes);
  for (int y = 0; y < p.height; ++y) {
    const int srcRow = p.bottomUp ? p.height - 1 - y : y;
    const uint8_t* s = p.data + static_cast<size_t>(srcRow) * static_cast<size_t>(p.rowBytes);
    uint8_t* d = out.data() + static_cast<size_t>(y) * p.width * 3;
    switch (p.layout) {
      case PictureLayout::Rgb24:
        std::copy(s, s + 3 * p.width, d);
        break;
      case PictureLayout::Bgr24:
      case PictureLayout::Bgrx32: {
        const int step = p.layout == PictureLayout::Bgr24 ? 3 : 4;
        for (int x = 0; x < p.width; ++x, s += step, d += 3) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        }
        break;
      }
    }
  }
  return Image::packed(out.data(), p.width, p.height, PixelFormat::Rgb24);
}

}  // namespace kelvo
