// Plain per-pixel deinterlacer loops: each pixel addressed by (y * rowStride + x) * bytesPerPixel
// and each weight from pixelWeight. Slow but easy to check against the arithmetic; the fast
// kernels in deinterlace.cpp are tested against these.
#include "filters/deinterlace_reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "filters/deinterlace.h"
#include "filters/deinterlace_detail.h"

namespace kelvo {
namespace {

using detail::RowRange;

inline const uint8_t* pixelAt(const FrameStore& fs, const uint8_t* frame, int y, int x) {
  return frame + (static_cast<size_t>(y) * fs.rowStride + x) * fs.bytesPerPixel;
}
inline uint8_t* pixelAt(const FrameStore& fs, uint8_t* frame, int y, int x) {
  return frame + (static_cast<size_t>(y) * fs.rowStride + x) * fs.bytesPerPixel;
}

// Line-detector sample: luma in YUV, R + G + B in RGB.
int lineSample(const FrameStore& fs, const uint8_t* frame, int y, int x) {
  const uint8_t* p = pixelAt(fs, frame, y, x);
  return fs.yuvMode ? p[0] : p[0] + p[1] + p[2];
}

bool validSlot(int slot) { return slot >= 0 && slot < kWindowSlots; }

void copyLineMask(FrameStore& fs) {
  const size_t n = static_cast<size_t>(fs.workingHeight >> 1) * fs.workingWidth;
  std::memcpy(fs.lineMaskPrevious, fs.lineMaskCurrent, n * sizeof(int32_t));
}

void writeGrey(const FrameStore& fs, uint8_t* px, int value) {
  const uint8_t v = static_cast<uint8_t>(value);
  if (fs.yuvMode) {
    px[0] = v;
    px[1] = 128;
  } else {
    px[0] = px[1] = px[2] = v;
  }
}

}  // namespace

int pixelWeight(FrameStore& fs, const ProcessingOptions& opt, int r, int x, int s) {
  const int w = fs.workingWidth, h = fs.workingHeight;
  const int k = r >> 1;
  const size_t at = static_cast<size_t>(k) * w + x;
  int lw = 0;
  if (opt.lineDetector) {
    int sumTM = 0, sumMB = 0;
    if (r >= 3 && r <= h - 2 && x >= 4 && x <= w - 5) {
      const uint8_t* f = fs.window[s];
      for (int i = -3; i <= 3; ++i) {
        const int t = lineSample(fs, f, r - 3, x + i);
        const int m = lineSample(fs, f, r - 1, x + i);
        const int b = lineSample(fs, f, r + 1, x + i);
        sumTM += t - m;
        sumMB += m - b;
      }
    }
    const int d = fs.yuvMode ? 7 : 21;
    const int a = std::abs(sumTM) / d, b = std::abs(sumMB) / d;
    const int strength = std::min(2 * std::max(a, b), 255);
    fs.lineMaskCurrent[at] = strength;
    const int32_t* prev = fs.lineMaskPrevious;
    int n = (k >= 1 && k + 1 < h / 2) ? prev[at - w] + prev[at + w] + prev[at] : prev[at];
    n = std::min(n, 255);
    lw = strength * n / 256;
  }
  const int m = detail::motionWeight(fs.motionMask[s][at], detail::sensitivity(opt), 255);
  const int weight = opt.lineDetector ? (256 - lw) * m / 256 : m;
  if (opt.showMotionMask && !opt.showLineMask) return m;
  if (opt.showLineMask && !opt.showMotionMask) return opt.lineDetector ? lw : 0;
  return weight;
}

namespace reference {

void measureMotionRgb(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  if (slot < 1 || slot > kWindowSlots - 2 || !detail::extentFits(fs)) return;
  const int w = fs.workingWidth;
  const uint8_t *p = fs.window[slot - 1], *c = fs.window[slot], *n = fs.window[slot + 1];
  int32_t* mask = fs.motionMask[slot];
  const RowRange rows = detail::motionRows(opt, fs.workingHeight);
  detail::clearUnmeasuredPairs(fs, slot, rows);
  for (int r = rows.first; r <= rows.last; r += 2) {
    for (int x = 0; x < w; ++x) {
      int32_t sum = 0;
      for (int dy = 0; dy < 2; ++dy) {
        const uint8_t *pp = pixelAt(fs, p, r + dy, x), *cp = pixelAt(fs, c, r + dy, x),
                      *np = pixelAt(fs, n, r + dy, x);
        for (int ch = 0; ch < 3; ++ch) {
          const int a = pp[ch] - cp[ch], b = cp[ch] - np[ch];
          sum += a * a + b * b;
        }
      }
      mask[static_cast<size_t>(r >> 1) * w + x] = sum;
    }
  }
}

void measureMotionYuv(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  if (slot < 1 || slot > kWindowSlots - 2 || !detail::extentFits(fs)) return;
  const int w = fs.workingWidth;
  const uint8_t *p = fs.window[slot - 1], *c = fs.window[slot], *n = fs.window[slot + 1];
  int32_t* mask = fs.motionMask[slot];
  const RowRange rows = detail::motionRows(opt, fs.workingHeight);
  detail::clearUnmeasuredPairs(fs, slot, rows);
  for (int r = rows.first; r <= rows.last; r += 2) {
    for (int x = 0; x < w; ++x) {
      int32_t sum = 0;
      for (int dy = 0; dy < 2; ++dy) {
        const int a = *pixelAt(fs, p, r + dy, x) - *pixelAt(fs, c, r + dy, x);
        const int b = *pixelAt(fs, c, r + dy, x) - *pixelAt(fs, n, r + dy, x);
        sum += a * a + b * b;
      }
      mask[static_cast<size_t>(r >> 1) * w + x] = 3 * sum;
    }
  }
}

void measureMotion(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  if (fs.yuvMode)
    reference::measureMotionYuv(fs, opt, slot);
  else
    reference::measureMotionRgb(fs, opt, slot);
}

void deinterlaceField(FrameStore& fs, const ProcessingOptions& opt, int mode, int slot, int force) {
  if (!validSlot(slot) || (mode != 1 && mode != 2) || !detail::extentFits(fs)) return;
  const int w = fs.workingWidth;
  const int bpp = fs.bytesPerPixel;
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(fs.rowBytes());
  uint8_t* frame = fs.window[slot];
  const bool mask = detail::maskDisplay(opt);
  const RowRange rows = detail::fieldRows(opt, mode, fs.workingHeight);
  for (int r = rows.first; r <= rows.last; r += 2) {
    for (int x = 0; x < w; ++x) {
      const int weight = force ? 256 : pixelWeight(fs, opt, r, x, slot);
      uint8_t* px = pixelAt(fs, frame, r, x);
      if (mask) {
        writeGrey(fs, px, std::min(weight, 255));
      } else if (weight > 0) {
        for (int b = 0; b < bpp; ++b) {
          const int avg = (px[b - rowBytes] + px[b + rowBytes]) >> 1;
          px[b] = static_cast<uint8_t>(detail::mix(px[b], avg, weight));
        }
      }
    }
  }
  if (mask)
    for (int r = rows.first; r <= rows.last; r += 2)
      std::memcpy(fs.row(frame, r - 1), fs.row(frame, r), rowBytes);
  copyLineMask(fs);
}

void motionWeightedBlend(FrameStore& fs, const ProcessingOptions& opt, int dstSlot, int srcSlot) {
  if (!validSlot(dstSlot) || !validSlot(srcSlot) || dstSlot == srcSlot || !detail::extentFits(fs))
    return;
  const int w = fs.workingWidth;
  const int bpp = fs.bytesPerPixel;
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(fs.rowBytes());
  const uint8_t* src = fs.window[srcSlot];
  uint8_t* dst = fs.window[dstSlot];
  const bool mask = detail::maskDisplay(opt);
  const RowRange rows = detail::blendRows(opt, fs.workingHeight);
  for (int r = rows.first; r <= rows.last; r += 2) {
    for (int x = 0; x < w; ++x) {
      const int weight = pixelWeight(fs, opt, r, x, srcSlot);
      for (int q = r; q <= r + 1; ++q) {
        const uint8_t* sp = pixelAt(fs, src, q, x);
        uint8_t* dp = pixelAt(fs, dst, q, x);
        if (mask) {
          writeGrey(fs, dp, std::min(weight, 255));
        } else {
          for (int b = 0; b < bpp; ++b) {
            const int c = sp[b];
            const int v = (sp[b - rowBytes] + 2 * c + sp[b + rowBytes]) >> 2;
            dp[b] = static_cast<uint8_t>(weight > 0 ? detail::mix(c, v, weight) : c);
          }
        }
      }
    }
  }
  copyLineMask(fs);
}

void blurHorizontalLines(FrameStore& fs, const ProcessingOptions& opt, int slot, int maskSlot) {
  if (!opt.blurLines || !validSlot(slot) || !validSlot(maskSlot) || !detail::extentFits(fs)) return;
  const int w = fs.workingWidth, h = fs.workingHeight;
  if (h < 5) return;
  const int bpp = fs.bytesPerPixel;
  const int kind = detail::blurKind(opt);
  const int32_t sens = detail::sensitivity(opt);
  uint8_t* frame = fs.window[slot];
  const int32_t* motion = fs.motionMask[maskSlot];
  const ptrdiff_t rb = static_cast<ptrdiff_t>(fs.rowBytes());
  for (int r = 2; r <= h - 3; ++r) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* px = pixelAt(fs, frame, r, x);
      uint8_t* out = pixelAt(fs, fs.blurScratch, r, x);
      for (int b = 0; b < bpp; ++b) {
        const int u = px[b - rb], c = px[b], d = px[b + rb];
        if (kind == 1)
          out[b] = static_cast<uint8_t>((u + 2 * c + d) >> 2);
        else if (kind == 2)
          out[b] = static_cast<uint8_t>((u + c + d) / 3);
        else
          out[b] = static_cast<uint8_t>((px[b - 2 * rb] + u + c + d + px[b + 2 * rb]) / 5);
      }
    }
  }
  for (int r = 2; r <= h - 3; ++r) {
    for (int x = 0; x < w; ++x) {
      const int32_t s = motion[static_cast<size_t>(r >> 1) * w + x] +
                        motion[static_cast<size_t>((r - 1) >> 1) * w + x] +
                        motion[static_cast<size_t>((r + 1) >> 1) * w + x];
      const int m = detail::motionWeight(s, sens, 256);
      const uint8_t* px = pixelAt(fs, frame, r, x);
      const uint8_t* blurred = pixelAt(fs, fs.blurScratch, r, x);
      uint8_t* out = pixelAt(fs, fs.blurOutput, r, x);
      for (int b = 0; b < bpp; ++b) out[b] = static_cast<uint8_t>(detail::mix(px[b], blurred[b], m));
    }
  }
  // Only the filtered columns go back: blurOutput holds nothing defined in row padding.
  const size_t used = static_cast<size_t>(w) * bpp;
  for (int r = 2; r <= h - 3; ++r) std::memcpy(fs.row(frame, r), fs.row(fs.blurOutput, r), used);
}

int progressiveFrameStep(FrameStore& fs, const ProcessingOptions& opt, int width, int height, int force) {
  return detail::progressiveFrameStepWith(fs, opt, width, height, force, /*fast=*/false);
}

}  // namespace reference
}  // namespace kelvo
