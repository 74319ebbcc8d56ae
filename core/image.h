// A picture in memory as every layer hands it on: where its top row starts, its size, the bytes
// from one row to the next and its pixel layout. The buffer belongs to whoever made the image;
// the image only describes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

// Pixel layout of an image.
enum class PixelFormat {
  Rgb24,  // 3 bytes per pixel: R, G, B
  Yuvs,   // 2 bytes per pixel, pairs Y0 Cb Y1 Cr
};

// Bytes of one pixel of format.
constexpr int pixelBytes(PixelFormat format) { return format == PixelFormat::Rgb24 ? 3 : 2; }

struct Image {
  uint8_t* data = nullptr;                  // first byte of the top row
  int width = 0;                            // pixels per row
  int height = 0;                           // rows
  int rowBytes = 0;                         // bytes from one row start to the next
  PixelFormat format = PixelFormat::Rgb24;  // pixel layout

  // An image of packed rows (rowBytes = width x bytes per pixel) over data.
  static Image packed(uint8_t* data, int width, int height, PixelFormat format) {
    return Image{data, width, height, width * pixelBytes(format), format};
  }
  // Start of row y.
  uint8_t* row(int y) const { return data + static_cast<size_t>(y) * rowBytes; }
};

}  // namespace kelvo
