// Frame resize and the DV chroma pre-filter.
#include "filters/resize.h"

#include <algorithm>
#include <cstring>

namespace kelvo {
namespace {

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// One interpolated byte: a + (((b - a) * f) >> 16), the shift arithmetic.
inline uint8_t lerp16(int a, int b, int f) { return static_cast<uint8_t>(a + (((b - a) * f) >> 16)); }

// Horizontal pass: rows of w1 pixels into rows of w2 pixels (3 bytes each).
void horizontalPass(uint8_t* __restrict dst, const uint8_t* __restrict src, int w2, int w1, int rows) {
  const uint64_t step = (static_cast<uint64_t>(w1) << 16) / static_cast<uint64_t>(w2);
  const size_t srcRow = static_cast<size_t>(w1) * 3;
  const size_t dstRow = static_cast<size_t>(w2) * 3;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* s = src + y * srcRow;
    uint8_t* d = dst + y * dstRow;
    uint64_t p = 0;
    for (int x = 0; x < w2; ++x, p += step) {
      const size_t i = static_cast<size_t>(p >> 16);
      const size_t j = std::min<size_t>(i + 1, static_cast<size_t>(w1) - 1);
      const int f = static_cast<int>(p & 0xFFFF);
      const uint8_t* a = s + 3 * i;
      const uint8_t* b = s + 3 * j;
      d[3 * x] = lerp16(a[0], b[0], f);
      d[3 * x + 1] = lerp16(a[1], b[1], f);
      d[3 * x + 2] = lerp16(a[2], b[2], f);
    }
  }
}

// Vertical pass: h1 rows into h2 rows, each row `bytes` wide. Done row by row; each output byte
// depends only on its column, so the order of the loops does not change the result.
void verticalPass(uint8_t* __restrict dst, const uint8_t* __restrict src, size_t bytes, int h2, int h1) {
  const uint64_t step = (static_cast<uint64_t>(h1) << 16) / static_cast<uint64_t>(h2);
  uint64_t p = 0;
  for (int y = 0; y < h2; ++y, p += step) {
    const size_t i = std::min<size_t>(static_cast<size_t>(p >> 16), static_cast<size_t>(h1) - 1);
    const size_t j = std::min<size_t>(i + 1, static_cast<size_t>(h1) - 1);
    const int f = static_cast<int>(p & 0xFFFF);
    const uint8_t* __restrict a = src + i * bytes;
    const uint8_t* __restrict b = src + j * bytes;
    uint8_t* __restrict d = dst + static_cast<size_t>(y) * bytes;
    for (size_t k = 0; k < bytes; ++k) d[k] = lerp16(a[k], b[k], f);
  }
}

// Luma and colour differences of one frame row.
struct DiffRow {
  int32_t* y;
  int32_t* d[3];  // R - Y, G - Y, B - Y
};

void computeDiffRow(const uint8_t* __restrict px, int w, bool mmx, DiffRow row) {
  int32_t* __restrict y = row.y;
  int32_t* __restrict dr = row.d[0];
  int32_t* __restrict dg = row.d[1];
  int32_t* __restrict db = row.d[2];
  for (int x = 0; x < w; ++x) {
    const int r = px[3 * x], g = px[3 * x + 1], b = px[3 * x + 2];
    const int s = r + g + b;
    const int l = mmx ? (s * 85) >> 8 : s / 3;
    y[x] = l;
    dr[x] = r - l;
    dg[x] = g - l;
    db[x] = b - l;
  }
}

}  // namespace

bool resizeSupported(int newWidth, int oldWidth, int newHeight, int oldHeight) {
  if (newWidth <= 0 || oldWidth <= 0 || newHeight <= 0 || oldHeight <= 0) return false;
  const auto fits = [](int w, int h) { return static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 3 <= kFrameBytes; };
  return fits(newWidth, newHeight) && fits(oldWidth, oldHeight) && fits(newWidth, oldHeight);
}

void dvChromaPreFilter(FrameStore& fs, uint8_t* frame, int width, int height) {
  const int w = width, h = height;
  if (frame == nullptr || fs.tempFrame == nullptr) return;
  if (h == 500 || w < 5 || h < 5 || w > kPreFilterMaxWidth || h > kPreFilterMaxHeight) return;
  const bool mmx = fs.cpu.mmx;
  const bool fiveTap = h < 500;
  const size_t rowPixels = static_cast<size_t>(w) * 3;
  // A ring of five rows of luma and differences, kept in tempFrame (free until the resize's
  // horizontal pass). Rows are read from the frame before it is written, so every sum sees the
  // original differences.
  constexpr int kRing = 5;
  static_assert(size_t{kRing} * 4 * sizeof(int32_t) * kPreFilterMaxWidth <= kFrameBytes);
  auto* ring = reinterpret_cast<int32_t*>(fs.tempFrame);
  auto ringRow = [&](int r) {
    int32_t* base = ring + static_cast<size_t>(r % kRing) * 4 * w;
    return DiffRow{base, {base + w, base + 2 * w, base + 3 * w}};
  };
  auto load = [&](int r) { computeDiffRow(frame + r * rowPixels, w, mmx, ringRow(r)); };
  if (!fiveTap)
    for (int r = 0; r < 4; ++r) load(r);
  for (int r = 2; r <= h - 3; ++r) {
    load(fiveTap ? r : r + 2);
    const DiffRow here = ringRow(r);
    uint8_t* px = frame + r * rowPixels;
    for (int c = 0; c < 3; ++c) {
      const int32_t* __restrict y = here.y;
      if (fiveTap) {
        const int32_t* __restrict d = here.d[c];
        for (int x = 2; x <= w - 3; ++x) {
          const int sum = d[x - 2] + d[x - 1] + d[x] + d[x + 1] + d[x + 2];
          const int s = mmx ? (sum * 51) >> 8 : sum / 5;
          px[3 * x + c] = static_cast<uint8_t>(clamp255(y[x] + s));
        }
      } else {
        const int32_t* __restrict u = ringRow(r - 2).d[c];
        const int32_t* __restrict m = here.d[c];
        const int32_t* __restrict v = ringRow(r + 2).d[c];
        for (int x = 2; x <= w - 3; ++x) {
          const int sum = u[x - 1] + u[x] + u[x + 1] + m[x - 1] + m[x] + m[x + 1] + v[x - 1] + v[x] + v[x + 1];
          px[3 * x + c] = static_cast<uint8_t>(clamp255(y[x] + sum / 9));
        }
      }
    }
  }
}

bool resize(FrameStore& fs, uint8_t* frame, int newWidth, int oldWidth, int newHeight, int oldHeight,
            bool sourceIsDv) {
  if (frame == nullptr || fs.tempFrame == nullptr) return false;
  if (!resizeSupported(newWidth, oldWidth, newHeight, oldHeight)) return false;
  if (newWidth > oldWidth && sourceIsDv) dvChromaPreFilter(fs, frame, oldWidth, oldHeight);
  horizontalPass(fs.tempFrame, frame, newWidth, oldWidth, oldHeight);
  verticalPass(frame, fs.tempFrame, static_cast<size_t>(newWidth) * 3, newHeight, oldHeight);
  return true;
}

bool resizeWindowFrames(FrameStore& fs, const ProcessingOptions& opts, int firstSlot, int count,
                        bool sourceIsDv) {
  const int w2 = opts.resizeWidth, h2 = opts.resizeHeight;
  const int w1 = fs.clipWidth, h1 = fs.clipHeight;
  if (!resizeSupported(w2, w1, h2, h1) || fs.tempFrame == nullptr) return false;
  if (firstSlot < 0 || count < 0 || firstSlot + count > kWindowSlots) return false;
  for (int s = firstSlot; s < firstSlot + count; ++s)
    if (fs.window[s] != nullptr) resize(fs, fs.window[s], w2, w1, h2, h1, sourceIsDv);
  updateGeometryAfterResize(fs, h2, w2);
  return true;
}

}  // namespace kelvo
