// Fast deinterlacer kernels and the progressive frame step.
//
// The kernels work a row at a time on chunks of columns: row pointers are computed once per row,
// weights for a chunk go into a small stack buffer, and the byte loops run over contiguous bytes
// with no branches on options, which are fixed for the whole call. They give exactly the bytes of
// the plain loops in deinterlace_reference.cpp:
// - a weight w = 0 needs no test: (b * 256 + v * 0) >> 8 == b;
// - b * (256 - w) + v * w never exceeds 255 * 256, so the mix runs in 16 bits;
// - the quotients taken here are of values that are never negative, so unsigned division by the
//   constant gives the same result as the signed one and vectorises.
#include "filters/deinterlace.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/cpu_features.h"
#include "filters/deinterlace_detail.h"
#include "filters/deinterlace_reference.h"
#include "filters/look_effects.h"

namespace kelvo {
namespace {

using detail::RowRange;

constexpr int kChunk = 512;          // columns per chunk
constexpr int kHalo = 3;             // line-detector reach left and right of a column
constexpr int kMaxBpp = 3;

bool validSlot(int slot) { return slot >= 0 && slot < kWindowSlots; }

// Motion weights 0..limit of n measures.
inline void motionWeights(const int32_t* __restrict mm, int n, int32_t sens, int32_t limit,
                          int32_t* __restrict out) {
  for (int i = 0; i < n; ++i) {
    int32_t q = detail::scaledMeasure(mm[i]) * sens;
    q = q < 0 ? 0 : q;  // a negative product gives a negative weight either way
    int32_t m = static_cast<int32_t>(static_cast<uint32_t>(q) / 50u) - 100;
    m = m < 0 ? 0 : m;
    out[i] = m > limit ? limit : m;
  }
}

// Line-detector samples of columns lo..hi-1 of one row into out[0..hi-lo).
inline void lineSamples(const uint8_t* __restrict row, int bpp, int lo, int hi, int32_t* __restrict out) {
  const int n = hi - lo;
  const uint8_t* p = row + static_cast<size_t>(lo) * bpp;
  if (bpp == 2) {
    for (int i = 0; i < n; ++i) out[i] = p[2 * i];
  } else {
    for (int i = 0; i < n; ++i) out[i] = p[3 * i] + p[3 * i + 1] + p[3 * i + 2];
  }
}

// Everything about the weights that is fixed for one call.
struct WeightPlan {
  FrameStore& fs;
  const uint8_t* frame;     // frame the line detector reads
  const int32_t* motion;    // motionMask of the slot
  int32_t sens;
  bool line;                // line detector on
  enum class Pick { Final, Motion, LineWeight, Zero } pick;
};

WeightPlan makePlan(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  using Pick = WeightPlan::Pick;
  Pick pick = Pick::Final;
  if (opt.showMotionMask && !opt.showLineMask) pick = Pick::Motion;
  if (opt.showLineMask && !opt.showMotionMask) pick = opt.lineDetector ? Pick::LineWeight : Pick::Zero;
  return {fs, fs.window[slot], fs.motionMask[slot], detail::sensitivity(opt), opt.lineDetector != 0, pick};
}

// Line weights LW of columns x0..x0+n-1 of row r; stores the line strengths in lineMaskCurrent.
void lineWeights(const WeightPlan& plan, int r, int x0, int n, int32_t* __restrict lw) {
  FrameStore& fs = plan.fs;
  const int w = fs.workingWidth, h = fs.workingHeight, bpp = fs.bytesPerPixel;
  const int k = r >> 1;
  int32_t strength[kChunk];
  std::fill(strength, strength + n, 0);
  // Columns with a full window: 4 .. w - 5, on rows 3 .. h - 2.
  const int xa = std::max(x0, 4), xb = std::min(x0 + n, w - 4);
  if (r >= 3 && r <= h - 2 && xa < xb) {
    const int lo = xa - kHalo, hi = xb + kHalo;
    int32_t t[kChunk + 2 * kHalo], m[kChunk + 2 * kHalo], b[kChunk + 2 * kHalo];
    lineSamples(fs.row(plan.frame, r - 3), bpp, lo, hi, t);
    lineSamples(fs.row(plan.frame, r - 1), bpp, lo, hi, m);
    lineSamples(fs.row(plan.frame, r + 1), bpp, lo, hi, b);
    int32_t tm[kChunk + 2 * kHalo], mb[kChunk + 2 * kHalo];
    for (int i = 0; i < hi - lo; ++i) {
      tm[i] = t[i] - m[i];
      mb[i] = m[i] - b[i];
    }
    const uint32_t d = fs.yuvMode ? 7u : 21u;
    int32_t* out = strength + (xa - x0);
    for (int i = 0; i < xb - xa; ++i) {
      const int32_t s1 = tm[i] + tm[i + 1] + tm[i + 2] + tm[i + 3] + tm[i + 4] + tm[i + 5] + tm[i + 6];
      const int32_t s2 = mb[i] + mb[i + 1] + mb[i + 2] + mb[i + 3] + mb[i + 4] + mb[i + 5] + mb[i + 6];
      const int32_t a = static_cast<int32_t>(static_cast<uint32_t>(s1 < 0 ? -s1 : s1) / d);
      const int32_t c = static_cast<int32_t>(static_cast<uint32_t>(s2 < 0 ? -s2 : s2) / d);
      const int32_t l = 2 * (a > c ? a : c);
      out[i] = l > 255 ? 255 : l;
    }
  }
  const size_t at = static_cast<size_t>(k) * w + x0;
  std::memcpy(fs.lineMaskCurrent + at, strength, static_cast<size_t>(n) * sizeof(int32_t));
  const int32_t* __restrict prev = fs.lineMaskPrevious + at;
  if (k >= 1 && k + 1 < h / 2) {
    for (int i = 0; i < n; ++i) {
      int32_t s = prev[i - w] + prev[i + w] + prev[i];
      s = s > 255 ? 255 : s;
      lw[i] = strength[i] * s / 256;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const int32_t s = prev[i] > 255 ? 255 : prev[i];
      lw[i] = strength[i] * s / 256;
    }
  }
}

// Pixel weights of columns x0..x0+n-1 of row r, as pixelWeight gives them one by one.
void rowWeights(const WeightPlan& plan, int r, int x0, int n, int32_t* __restrict out) {
  using Pick = WeightPlan::Pick;
  const int k = r >> 1;
  const int32_t* mm = plan.motion + static_cast<size_t>(k) * plan.fs.workingWidth + x0;
  if (!plan.line) {
    if (plan.pick == Pick::Zero || plan.pick == Pick::LineWeight)
      std::fill(out, out + n, 0);
    else
      motionWeights(mm, n, plan.sens, 255, out);
    return;
  }
  int32_t lw[kChunk];
  lineWeights(plan, r, x0, n, lw);
  if (plan.pick == Pick::LineWeight) {
    std::copy(lw, lw + n, out);
    return;
  }
  motionWeights(mm, n, plan.sens, 255, out);
  if (plan.pick == Pick::Motion) return;
  for (int i = 0; i < n; ++i) out[i] = (256 - lw[i]) * out[i] / 256;
}

// Spreads n pixel weights over the bytes of their pixels.
inline void byteWeights(const int32_t* __restrict w, int n, int bpp, uint16_t* __restrict out) {
  if (bpp == 2) {
    for (int i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = static_cast<uint16_t>(w[i]);
  } else {
    for (int i = 0; i < n; ++i)
      out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = static_cast<uint16_t>(w[i]);
  }
}

// Writes n weights, limited to 255, as grey pixels.
inline void greyPixels(const int32_t* __restrict w, int n, int yuv, uint8_t* __restrict px) {
  if (yuv) {
    for (int i = 0; i < n; ++i) {
      px[2 * i] = static_cast<uint8_t>(w[i] > 255 ? 255 : w[i]);
      px[2 * i + 1] = 128;
    }
  } else {
    for (int i = 0; i < n; ++i)
      px[3 * i] = px[3 * i + 1] = px[3 * i + 2] = static_cast<uint8_t>(w[i] > 255 ? 255 : w[i]);
  }
}

void copyLineMask(FrameStore& fs) {
  const size_t n = static_cast<size_t>(fs.workingHeight >> 1) * fs.workingWidth;
  std::memcpy(fs.lineMaskPrevious, fs.lineMaskCurrent, n * sizeof(int32_t));
}

}  // namespace

void measureMotionRgb(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  if (slot < 1 || slot > kWindowSlots - 2 || !detail::extentFits(fs)) return;
  const int w = fs.workingWidth;
  const RowRange rows = detail::motionRows(opt, fs.workingHeight);
  detail::clearUnmeasuredPairs(fs, slot, rows);
  for (int r = rows.first; r <= rows.last; r += 2) {
    const uint8_t* __restrict p0 = fs.row(fs.window[slot - 1], r);
    const uint8_t* __restrict c0 = fs.row(fs.window[slot], r);
    const uint8_t* __restrict n0 = fs.row(fs.window[slot + 1], r);
    const uint8_t* __restrict p1 = fs.row(fs.window[slot - 1], r + 1);
    const uint8_t* __restrict c1 = fs.row(fs.window[slot], r + 1);
    const uint8_t* __restrict n1 = fs.row(fs.window[slot + 1], r + 1);
    int32_t* __restrict mask = fs.motionMask[slot] + static_cast<size_t>(r >> 1) * w;
    for (int x0 = 0; x0 < w; x0 += kChunk) {
      const int n = std::min(kChunk, w - x0);
      const int base = 3 * x0;
      int32_t sq[3 * kChunk];
      for (int j = 0; j < 3 * n; ++j) {
        const int a = p0[base + j] - c0[base + j], b = c0[base + j] - n0[base + j];
        const int c = p1[base + j] - c1[base + j], d = c1[base + j] - n1[base + j];
        sq[j] = a * a + b * b + c * c + d * d;
      }
      for (int i = 0; i < n; ++i) mask[x0 + i] = sq[3 * i] + sq[3 * i + 1] + sq[3 * i + 2];
    }
  }
}

void measureMotionYuv(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  if (slot < 1 || slot > kWindowSlots - 2 || !detail::extentFits(fs)) return;
  const int w = fs.workingWidth;
  const RowRange rows = detail::motionRows(opt, fs.workingHeight);
  detail::clearUnmeasuredPairs(fs, slot, rows);
  for (int r = rows.first; r <= rows.last; r += 2) {
    const uint8_t* __restrict p0 = fs.row(fs.window[slot - 1], r);
    const uint8_t* __restrict c0 = fs.row(fs.window[slot], r);
    const uint8_t* __restrict n0 = fs.row(fs.window[slot + 1], r);
    const uint8_t* __restrict p1 = fs.row(fs.window[slot - 1], r + 1);
    const uint8_t* __restrict c1 = fs.row(fs.window[slot], r + 1);
    const uint8_t* __restrict n1 = fs.row(fs.window[slot + 1], r + 1);
    int32_t* __restrict mask = fs.motionMask[slot] + static_cast<size_t>(r >> 1) * w;
    for (int x = 0; x < w; ++x) {
      const int a = p0[2 * x] - c0[2 * x], b = c0[2 * x] - n0[2 * x];
      const int c = p1[2 * x] - c1[2 * x], d = c1[2 * x] - n1[2 * x];
      mask[x] = 3 * (a * a + b * b + c * c + d * d);
    }
  }
}

void measureMotion(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  if (fs.yuvMode)
    measureMotionYuv(fs, opt, slot);
  else
    measureMotionRgb(fs, opt, slot);
}

void deinterlaceField(FrameStore& fs, const ProcessingOptions& opt, int mode, int slot, int force) {
  if (!validSlot(slot) || (mode != 1 && mode != 2) || !detail::extentFits(fs)) return;
  const int w = fs.workingWidth, bpp = fs.bytesPerPixel;
  const size_t rowBytes = fs.rowBytes();
  uint8_t* frame = fs.window[slot];
  const bool mask = detail::maskDisplay(opt);
  const WeightPlan plan = makePlan(fs, opt, slot);
  const RowRange rows = detail::fieldRows(opt, mode, fs.workingHeight);
  int32_t weights[kChunk];
  uint16_t wb[kChunk * kMaxBpp];
  if (force) std::fill(weights, weights + kChunk, 256);
  for (int r = rows.first; r <= rows.last; r += 2) {
    uint8_t* __restrict row = fs.row(frame, r);
    const uint8_t* __restrict up = row - rowBytes;
    const uint8_t* __restrict down = row + rowBytes;
    for (int x0 = 0; x0 < w; x0 += kChunk) {
      const int n = std::min(kChunk, w - x0);
      if (!force) rowWeights(plan, r, x0, n, weights);
      const size_t base = static_cast<size_t>(x0) * bpp;
      if (mask) {
        greyPixels(weights, n, fs.yuvMode, row + base);
        continue;
      }
      byteWeights(weights, n, bpp, wb);
      for (int j = 0; j < n * bpp; ++j) {
        const uint16_t v = static_cast<uint16_t>((up[base + j] + down[base + j]) >> 1);
        const uint16_t wt = wb[j];
        row[base + j] = static_cast<uint8_t>((row[base + j] * (256 - wt) + v * wt) >> 8);
      }
    }
  }
  // The copies wait until every row is rebuilt: the line detector reads the rows they overwrite.
  if (mask)
    for (int r = rows.first; r <= rows.last; r += 2)
      std::memcpy(fs.row(frame, r - 1), fs.row(frame, r), rowBytes);
  copyLineMask(fs);
}

void motionWeightedBlend(FrameStore& fs, const ProcessingOptions& opt, int dstSlot, int srcSlot) {
  if (!validSlot(dstSlot) || !validSlot(srcSlot) || dstSlot == srcSlot || !detail::extentFits(fs))
    return;
  const int w = fs.workingWidth, bpp = fs.bytesPerPixel;
  const size_t rowBytes = fs.rowBytes();
  const bool mask = detail::maskDisplay(opt);
  const WeightPlan plan = makePlan(fs, opt, srcSlot);
  const RowRange rows = detail::blendRows(opt, fs.workingHeight);
  int32_t weights[kChunk];
  uint16_t wb[kChunk * kMaxBpp];
  for (int r = rows.first; r <= rows.last; r += 2) {
    for (int x0 = 0; x0 < w; x0 += kChunk) {
      const int n = std::min(kChunk, w - x0);
      rowWeights(plan, r, x0, n, weights);
      const size_t base = static_cast<size_t>(x0) * bpp;
      if (!mask) byteWeights(weights, n, bpp, wb);
      for (int q = r; q <= r + 1; ++q) {
        uint8_t* __restrict dst = fs.row(fs.window[dstSlot], q) + base;
        if (mask) {
          greyPixels(weights, n, fs.yuvMode, dst);
          continue;
        }
        const uint8_t* __restrict c = fs.row(fs.window[srcSlot], q) + base;
        const uint8_t* __restrict u = c - rowBytes;
        const uint8_t* __restrict d = c + rowBytes;
        for (int j = 0; j < n * bpp; ++j) {
          const uint16_t v = static_cast<uint16_t>((u[j] + 2 * c[j] + d[j]) >> 2);
          const uint16_t wt = wb[j];
          dst[j] = static_cast<uint8_t>((c[j] * (256 - wt) + v * wt) >> 8);
        }
      }
    }
  }
  copyLineMask(fs);
}

void blurHorizontalLines(FrameStore& fs, const ProcessingOptions& opt, int slot, int maskSlot) {
  if (!opt.blurLines || !validSlot(slot) || !validSlot(maskSlot) || !detail::extentFits(fs)) return;
  const int w = fs.workingWidth, h = fs.workingHeight, bpp = fs.bytesPerPixel;
  if (h < 5) return;
  const int kind = detail::blurKind(opt);
  const int32_t sens = detail::sensitivity(opt);
  const size_t rowBytes = fs.rowBytes();
  const uint8_t* frame = fs.window[slot];
  const int32_t* motion = fs.motionMask[maskSlot];
  int32_t sum[kChunk], weights[kChunk];
  uint16_t wb[kChunk * kMaxBpp];
  uint8_t blurred[kChunk * kMaxBpp];
  for (int r = 2; r <= h - 3; ++r) {
    const uint8_t* __restrict c = fs.row(frame, r);
    const uint8_t* __restrict u = c - rowBytes;
    const uint8_t* __restrict d = c + rowBytes;
    const uint8_t* __restrict uu = u - rowBytes;
    const uint8_t* __restrict dd = d + rowBytes;
    const int32_t* __restrict m0 = motion + static_cast<size_t>(r >> 1) * w;
    const int32_t* __restrict m1 = motion + static_cast<size_t>((r - 1) >> 1) * w;
    const int32_t* __restrict m2 = motion + static_cast<size_t>((r + 1) >> 1) * w;
    uint8_t* __restrict out = fs.row(fs.blurOutput, r);
    for (int x0 = 0; x0 < w; x0 += kChunk) {
      const int n = std::min(kChunk, w - x0);
      const size_t base = static_cast<size_t>(x0) * bpp;
      const int bytes = n * bpp;
      if (kind == 1) {
        for (int j = 0; j < bytes; ++j)
          blurred[j] = static_cast<uint8_t>((u[base + j] + 2 * c[base + j] + d[base + j]) >> 2);
      } else if (kind == 2) {
        for (int j = 0; j < bytes; ++j)
          blurred[j] = static_cast<uint8_t>(
              static_cast<uint16_t>(u[base + j] + c[base + j] + d[base + j]) / 3u);
      } else {
        for (int j = 0; j < bytes; ++j)
          blurred[j] = static_cast<uint8_t>(
              static_cast<uint16_t>(uu[base + j] + u[base + j] + c[base + j] + d[base + j] + dd[base + j]) / 5u);
      }
      for (int i = 0; i < n; ++i) sum[i] = m0[x0 + i] + m1[x0 + i] + m2[x0 + i];
      motionWeights(sum, n, sens, 256, weights);
      byteWeights(weights, n, bpp, wb);
      for (int j = 0; j < bytes; ++j) {
        const uint16_t wt = wb[j];
        out[base + j] = static_cast<uint8_t>((c[base + j] * (256 - wt) + blurred[j] * wt) >> 8);
      }
    }
  }
  // Only the filtered columns go back: blurOutput holds nothing defined in row padding.
  uint8_t* dst = fs.window[slot];
  const size_t used = static_cast<size_t>(w) * bpp;
  if (used == rowBytes)
    std::memcpy(fs.row(dst, 2), fs.row(fs.blurOutput, 2), static_cast<size_t>(h - 4) * rowBytes);
  else
    for (int r = 2; r <= h - 3; ++r) std::memcpy(fs.row(dst, r), fs.row(fs.blurOutput, r), used);
}

void blurHorizontalLines(FrameStore& fs, const ProcessingOptions& opt, int slot) {
  blurHorizontalLines(fs, opt, slot, slot);
}

namespace detail {

int progressiveFrameStepWith(FrameStore& fs, const ProcessingOptions& opt, int width, int height,
                             int force, bool fast) {
  fs.workingWidth = width;
  fs.workingHeight = height;
  if (!extentFits(fs)) return 1;
  // The blur weighs by the motion of slot 1, so slot 1 is measured for the blur as well.
  if (opt.deinterlace || opt.blurLines)
    fast ? measureMotion(fs, opt, 1) : reference::measureMotion(fs, opt, 1);
  // Slot 0 keeps the unprocessed current frame: the previous frame of the next call.
  std::memcpy(fs.window[0], fs.window[1], static_cast<size_t>(height) * fs.rowBytes());
  if (opt.deinterlace)
    fast ? deinterlaceField(fs, opt, 2, 1, force) : reference::deinterlaceField(fs, opt, 2, 1, force);
  if (opt.blurLines)
    fast ? blurHorizontalLines(fs, opt, 1, 1) : reference::blurHorizontalLines(fs, opt, 1, 1);
  cropOrSqueezeThenRedBoostAndGrain(fs, opt, 1);
  return 1;
}

}  // namespace detail

namespace {

#ifdef KELVO_VECTOR_FORMS
// The frame step in the wide forms, with the kernels of this file inlined into each: the same
// loops, so the same bytes.
KELVO_AVX2_FORM int progressiveFrameStepAvx2(FrameStore& fs, const ProcessingOptions& opt,
                                             int width, int height, int force) {
  return detail::progressiveFrameStepWith(fs, opt, width, height, force, /*fast=*/true);
}
KELVO_AVX512_FORM int progressiveFrameStepAvx512(FrameStore& fs, const ProcessingOptions& opt,
                                                 int width, int height, int force) {
  return detail::progressiveFrameStepWith(fs, opt, width, height, force, /*fast=*/true);
}
#endif

}  // namespace

int progressiveFrameStep(FrameStore& fs, const ProcessingOptions& opt, int width, int height, int force) {
#ifdef KELVO_VECTOR_FORMS
  switch (vectorForm()) {
    case VectorForm::Avx512:
      return progressiveFrameStepAvx512(fs, opt, width, height, force);
    case VectorForm::Avx2:
      return progressiveFrameStepAvx2(fs, opt, width, height, force);
    case VectorForm::Baseline:
      break;
  }
#endif
  return detail::progressiveFrameStepWith(fs, opt, width, height, force, /*fast=*/true);
}

}  // namespace kelvo
