// Synthetic pictures for the codec tests and a PSNR measure over their pixels.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvo::test {

using Bytes = std::vector<uint8_t>;

// A smooth colour picture (gradients and a soft disc) in R, G, B with rowBytes per row; the row
// padding is left 0. Lossy codecs reproduce it well, so a large error means a wrong conversion.
inline Bytes smoothRgb(int width, int height, int rowBytes) {
  Bytes img(static_cast<size_t>(rowBytes) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = x - width / 2.0, dy = y - height / 2.0;
      const double disc = std::exp(-(dx * dx + dy * dy) / (2.0 * (height / 5.0) * (height / 5.0)));
      uint8_t* p = &img[static_cast<size_t>(y) * rowBytes + x * 3];
      p[0] = static_cast<uint8_t>(40 + 170.0 * x / width);
      p[1] = static_cast<uint8_t>(30 + 150.0 * y / height + 40 * disc);
      p[2] = static_cast<uint8_t>(200 - 120.0 * disc);
    }
  }
  return img;
}

// The same kind of picture in 'yuvs' (Y0 Cb Y1 Cr, video range).
inline Bytes smoothYuvs(int width, int height, int rowBytes) {
  Bytes img(static_cast<size_t>(rowBytes) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &img[static_cast<size_t>(y) * rowBytes + x * 2];
      p[0] = static_cast<uint8_t>(32 + 180.0 * (x + y) / (width + height));
      p[1] = static_cast<uint8_t>((x & 1) ? 128 + 80.0 * y / height - 40 : 128 + 60.0 * x / width - 30);
    }
  }
  return img;
}

// A picture of hashed bytes: nothing in it repeats, so a lossless round trip must be exact.
inline Bytes noisePicture(size_t size, uint32_t seed) {
  Bytes img(size);
  for (auto& b : img) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return img;
}

// PSNR in dB of b against a over `rows` rows of `bytes` bytes each, rows rowBytes apart.
inline double psnr(const Bytes& a, const Bytes& b, int bytes, int rows, int rowBytes) {
  double sum = 0;
  for (int y = 0; y < rows; ++y)
    for (int i = 0; i < bytes; ++i) {
      const double d = double(a[static_cast<size_t>(y) * rowBytes + i]) - b[static_cast<size_t>(y) * rowBytes + i];
      sum += d * d;
    }
  const double mse = sum / (double(bytes) * rows);
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace kelvo::test
