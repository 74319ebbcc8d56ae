// The shape a whole frame is shown at, and the pixel shape that gives it on a raster.
#pragma once

#include <cstdint>
#include <numeric>

namespace kelvo {

// The width and height a whole frame is shown at, as a ratio (4:3, 16:9, ...); 0:0 when the
// source does not say.
struct DisplayAspect {
  int num = 0;
  int den = 0;

  bool known() const { return num > 0 && den > 0; }
  // Nearer 16:9 than 4:3 (wider than 14:9): what a DV frame, which says one of the two, says.
  bool wide() const {
    return known() && static_cast<int64_t>(num) * 9 > static_cast<int64_t>(den) * 14;
  }
  bool operator==(const DisplayAspect&) const = default;
};

// num:den in lowest terms; 0:0 when either is not positive or the terms do not fit.
inline DisplayAspect reducedAspect(int64_t num, int64_t den) {
  if (num <= 0 || den <= 0) return {};
  const int64_t g = std::gcd(num, den);
  num /= g;
  den /= g;
  if (num > INT32_MAX || den > INT32_MAX) return {};
  return {static_cast<int>(num), static_cast<int>(den)};
}

inline constexpr DisplayAspect kAspect4x3{4, 3};
inline constexpr DisplayAspect kAspect16x9{16, 9};

// The spacing of the pixels of a width x height raster shown at a display aspect, in lowest
// terms (horizontal : vertical, 1:1 for square pixels); 0:0 when the aspect is unknown.
struct PixelAspect {
  uint32_t h = 0;
  uint32_t v = 0;

  bool known() const { return h > 0 && v > 0; }
  bool operator==(const PixelAspect&) const = default;
};

inline PixelAspect pixelAspectFor(DisplayAspect shown, int width, int height) {
  if (!shown.known() || width <= 0 || height <= 0) return {};
  uint64_t h = static_cast<uint64_t>(shown.num) * static_cast<uint64_t>(height);
  uint64_t v = static_cast<uint64_t>(shown.den) * static_cast<uint64_t>(width);
  const uint64_t g = std::gcd(h, v);
  h /= g;
  v /= g;
  if (h > UINT32_MAX || v > UINT32_MAX) return {};
  return {static_cast<uint32_t>(h), static_cast<uint32_t>(v)};
}

}  // namespace kelvo
