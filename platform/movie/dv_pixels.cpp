// Row loops for the DV raster conversions. Each row is worked on in spans of kSpan pixels with
// scratch rows on the stack: one pass resamples the chroma of the span, the next does the
// per-pixel arithmetic in int16 lanes with no branches, so the compiler vectorises both. Edge
// groups (a width that is not a whole number of chroma groups) are finished by small tails.
#include "platform/movie/dv_pixels.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "core/cpu_features.h"

namespace kelvo {
namespace {

using namespace dvcoef;

constexpr int kSpan = 768;  // pixels per pass; a multiple of 4, so spans start on a chroma group

inline int16_t clamp8(int16_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline const uint8_t* rowOf(const uint8_t* base, int stride, int y) {
  return base + static_cast<std::ptrdiff_t>(stride) * y;
}
inline uint8_t* rowOf(uint8_t* base, int stride, int y) {
  return base + static_cast<std::ptrdiff_t>(stride) * y;
}

// Chroma of luma columns x0 .. x0+n-1 (x0 a multiple of Step) from a row of cw samples. Each
// sample stands for the middle of its group of Step pixels, as the box filter of the way down
// makes it, so a decode and encode round trip leaves the chroma where it was. Pixels between
// two sample positions are interpolated linearly (weights in eighths or quarters, rounded); the
// first and last samples are repeated beyond the row. out needs n + Step - 1 entries.
template <int Step>
void upsampleChroma(const uint8_t* c, int cw, int x0, int n, uint8_t* __restrict out) {
  const int g0 = x0 / Step;
  const int m = std::min((n + Step - 1) / Step, cw - g0);
  // The span's samples with one neighbour on each side, so the loop below needs no tests.
  uint8_t ext[kSpan / Step + 2];
  ext[0] = c[g0 > 0 ? g0 - 1 : 0];
  std::memcpy(ext + 1, c + g0, static_cast<size_t>(m));
  ext[m + 1] = c[g0 + m < cw ? g0 + m : cw - 1];
  for (int i = 0; i < m; ++i) {
    const int p = ext[i], a = ext[i + 1], q = ext[i + 2];
    if constexpr (Step == 4) {
      out[4 * i] = static_cast<uint8_t>((3 * p + 5 * a + 4) >> 3);
      out[4 * i + 1] = static_cast<uint8_t>((p + 7 * a + 4) >> 3);
      out[4 * i + 2] = static_cast<uint8_t>((7 * a + q + 4) >> 3);
      out[4 * i + 3] = static_cast<uint8_t>((5 * a + 3 * q + 4) >> 3);
    } else {
      out[2 * i] = static_cast<uint8_t>((p + 3 * a + 2) >> 2);
      out[2 * i + 1] = static_cast<uint8_t>((3 * a + q + 2) >> 2);
    }
  }
}

// upsampleChroma<4> in another order for 512-bit vectors, where it is faster (with 256-bit
// vectors it is slower): each sample first repeated four times, so pixel x lies between rep[x +
// 2] and rep[x + 6], and one loop over contiguous bytes weighs them with weights that repeat
// every four pixels. The same sums, so the same bytes.
struct Upsample4Weights {
  uint8_t left[kSpan], right[kSpan];
  constexpr Upsample4Weights() : left(), right() {
    constexpr uint8_t l[4] = {3, 1, 7, 5}, r[4] = {5, 7, 1, 3};
    for (int x = 0; x < kSpan; ++x) {
      left[x] = l[x % 4];
      right[x] = r[x % 4];
    }
  }
};
constexpr Upsample4Weights kUpsample4Weights{};

void upsampleChroma4Repeated(const uint8_t* c, int cw, int x0, int n, uint8_t* __restrict out) {
  const int g0 = x0 / 4;
  const int m = std::min((n + 3) / 4, cw - g0);
  if (m <= 0) return;
  uint8_t rep[kSpan + 8];
  const auto put = [&rep](int j, uint8_t v) {
    const uint32_t four = v * 0x01010101u;
    std::memcpy(rep + 4 * j, &four, 4);
  };
  put(0, c[g0 > 0 ? g0 - 1 : 0]);
  for (int j = 0; j < m; ++j) put(j + 1, c[g0 + j]);
  put(m + 1, c[g0 + m < cw ? g0 + m : cw - 1]);
  const uint8_t* __restrict wl = kUpsample4Weights.left;
  const uint8_t* __restrict wr = kUpsample4Weights.right;
  const uint8_t* __restrict l = rep + 2;
  const uint8_t* __restrict r = rep + 6;
  for (int x = 0; x < m * 4; ++x)
    out[x] = static_cast<uint8_t>((wl[x] * l[x] + wr[x] * r[x] + 4) >> 3);
}

template <bool Repeated4>
void upsampleSpan(DvChroma layout, const uint8_t* c, int cw, int x0, int n, uint8_t* out) {
  if (layout != DvChroma::Yuv411)
    upsampleChroma<2>(c, cw, x0, n, out);
  else if constexpr (Repeated4)
    upsampleChroma4Repeated(c, cw, x0, n, out);
  else
    upsampleChroma<4>(c, cw, x0, n, out);
}

// (a * b) >> 16 on int16 operands: one 16-bit high multiply once vectorised.
inline int16_t mulHigh(int16_t a, int16_t b) {
  return static_cast<int16_t>((static_cast<int32_t>(a) * b) >> 16);
}

// Interleaved R, G, B rows and separate planes. The plain three-byte loops are the reference;
// the compiler vectorises them only with byte shuffles (SSSE3), so on x86 they are built for
// that target and chosen at run time, and processors without it use forms that move whole
// 32-bit words (three per four pixels, never a byte past the last pixel).
void interleaveRgbPlain(const uint8_t* __restrict r, const uint8_t* __restrict g,
                        const uint8_t* __restrict b, int n, uint8_t* __restrict d) {
  for (int x = 0; x < n; ++x) {
    d[3 * x] = r[x];
    d[3 * x + 1] = g[x];
    d[3 * x + 2] = b[x];
  }
}

void splitRgbPlain(const uint8_t* __restrict s, int n, uint8_t* __restrict r, uint8_t* __restrict g,
                   uint8_t* __restrict b) {
  for (int x = 0; x < n; ++x) {
    r[x] = s[3 * x];
    g[x] = s[3 * x + 1];
    b[x] = s[3 * x + 2];
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define KELVO_DV_PIXELS_DISPATCH 1

[[gnu::target("ssse3")]] void interleaveRgbShuffle(const uint8_t* __restrict r,
                                                   const uint8_t* __restrict g,
                                                   const uint8_t* __restrict b, int n,
                                                   uint8_t* __restrict d) {
  for (int x = 0; x < n; ++x) {
    d[3 * x] = r[x];
    d[3 * x + 1] = g[x];
    d[3 * x + 2] = b[x];
  }
}

[[gnu::target("ssse3")]] void splitRgbShuffle(const uint8_t* __restrict s, int n,
                                              uint8_t* __restrict r, uint8_t* __restrict g,
                                              uint8_t* __restrict b) {
  for (int x = 0; x < n; ++x) {
    r[x] = s[3 * x];
    g[x] = s[3 * x + 1];
    b[x] = s[3 * x + 2];
  }
}

// The word loops are kept scalar: packing their four results into vectors costs more than it
// saves.
[[gnu::optimize("no-tree-slp-vectorize")]] void interleaveRgbWords(const uint8_t* __restrict r,
                                                                   const uint8_t* __restrict g,
                                                                   const uint8_t* __restrict b,
                                                                   int n, uint8_t* __restrict d) {
  uint32_t packed[kSpan];
  for (int x = 0; x < n; ++x)
    packed[x] = r[x] | static_cast<uint32_t>(g[x]) << 8 | static_cast<uint32_t>(b[x]) << 16;
  const int quads = n / 4;
  for (int i = 0; i < quads; ++i) {
    const uint32_t p0 = packed[4 * i], p1 = packed[4 * i + 1];
    const uint32_t p2 = packed[4 * i + 2], p3 = packed[4 * i + 3];
    const uint32_t w0 = p0 | p1 << 24, w1 = p1 >> 8 | p2 << 16, w2 = p2 >> 16 | p3 << 8;
    std::memcpy(d + 12 * i, &w0, 4);
    std::memcpy(d + 12 * i + 4, &w1, 4);
    std::memcpy(d + 12 * i + 8, &w2, 4);
  }
  interleaveRgbPlain(r + quads * 4, g + quads * 4, b + quads * 4, n - quads * 4, d + 12 * quads);
}

[[gnu::optimize("no-tree-slp-vectorize")]] void splitRgbWords(const uint8_t* __restrict s, int n,
                                                              uint8_t* __restrict r,
                                                              uint8_t* __restrict g,
                                                              uint8_t* __restrict b) {
  uint32_t packed[kSpan];
  const int quads = n / 4;
  for (int i = 0; i < quads; ++i) {
    uint32_t w0, w1, w2;
    std::memcpy(&w0, s + 12 * i, 4);
    std::memcpy(&w1, s + 12 * i + 4, 4);
    std::memcpy(&w2, s + 12 * i + 8, 4);
    packed[4 * i] = w0;
    packed[4 * i + 1] = w0 >> 24 | w1 << 8;
    packed[4 * i + 2] = w1 >> 16 | w2 << 16;
    packed[4 * i + 3] = w2 >> 8;
  }
  for (int x = 0; x < quads * 4; ++x) {
    r[x] = static_cast<uint8_t>(packed[x]);
    g[x] = static_cast<uint8_t>(packed[x] >> 8);
    b[x] = static_cast<uint8_t>(packed[x] >> 16);
  }
  splitRgbPlain(s + 12 * quads, n - quads * 4, r + quads * 4, g + quads * 4, b + quads * 4);
}

// -1 until first asked: then whether the processor has byte shuffles, unless a test chose.
std::atomic<int> gShuffles{-1};

bool haveShuffles() {
  int have = gShuffles.load(std::memory_order_relaxed);
  if (have < 0) {
    __builtin_cpu_init();
    have = __builtin_cpu_supports("ssse3") ? 1 : 0;
    gShuffles.store(have, std::memory_order_relaxed);
  }
  return have != 0;
}
#endif

void interleaveRgb(const uint8_t* r, const uint8_t* g, const uint8_t* b, int n, uint8_t* d) {
#ifdef KELVO_DV_PIXELS_DISPATCH
  if (haveShuffles())
    interleaveRgbShuffle(r, g, b, n, d);
  else
    interleaveRgbWords(r, g, b, n, d);
#else
  interleaveRgbPlain(r, g, b, n, d);
#endif
}

void splitRgb(const uint8_t* s, int n, uint8_t* r, uint8_t* g, uint8_t* b) {
#ifdef KELVO_DV_PIXELS_DISPATCH
  if (haveShuffles())
    splitRgbShuffle(s, n, r, g, b);
  else
    splitRgbWords(s, n, r, g, b);
#else
  splitRgbPlain(s, n, r, g, b);
#endif
}

// n pixels of full-resolution Y, Cb, Cr (video range) into R, G, B, the arithmetic in int16
// lanes on separate planes.
void rgbPixels(const uint8_t* __restrict y, const uint8_t* __restrict cb,
               const uint8_t* __restrict cr, int n, uint8_t* __restrict d) {
  uint8_t rp[kSpan], gp[kSpan], bp[kSpan];
  for (int x = 0; x < n; ++x) {
    const int16_t luma = static_cast<int16_t>(
        mulHigh(static_cast<int16_t>((y[x] - 16) * 128), kYScale) + kToRgbRound);
    const int16_t u = static_cast<int16_t>((cb[x] - 128) * 256);
    const int16_t v = static_cast<int16_t>((cr[x] - 128) * 256);
    const int16_t r = static_cast<int16_t>(luma + mulHigh(v, kCrToR)) >> kToRgbShift;
    const int16_t g =
        static_cast<int16_t>(luma - mulHigh(u, kCbToG) - mulHigh(v, kCrToG)) >> kToRgbShift;
    const int16_t b = static_cast<int16_t>(luma + mulHigh(u, kCbToB)) >> kToRgbShift;
    rp[x] = static_cast<uint8_t>(clamp8(r));
    gp[x] = static_cast<uint8_t>(clamp8(g));
    bp[x] = static_cast<uint8_t>(clamp8(b));
  }
  interleaveRgb(rp, gp, bp, n, d);
}

// pairs pixel pairs of Y and one Cb, Cr per pair into Y0 Cb Y1 Cr.
void yuvsPairs(const uint8_t* __restrict y, const uint8_t* __restrict cb,
               const uint8_t* __restrict cr, int pairs, uint8_t* __restrict d) {
  for (int p = 0; p < pairs; ++p) {
    d[4 * p] = y[2 * p];
    d[4 * p + 1] = cb[p];
    d[4 * p + 2] = y[2 * p + 1];
    d[4 * p + 3] = cr[p];
  }
}

// n pixels of R, G, B planes into video-range Y.
void lumaPixels(const uint8_t* __restrict r, const uint8_t* __restrict g,
                const uint8_t* __restrict b, int n, uint8_t* __restrict y) {
  for (int x = 0; x < n; ++x) {
    const int16_t sum =
        static_cast<int16_t>(mulHigh(static_cast<int16_t>(r[x] * 128), kRToY) +
                             mulHigh(static_cast<int16_t>(g[x] * 128), kGToY) +
                             mulHigh(static_cast<int16_t>(b[x] * 128), kBToY) + kToYRound);
    y[x] = static_cast<uint8_t>(sum >> kToYShift);
  }
}

// Cb and Cr of one group whose R, G, B sums cover n pixels: the rounded mean, for any n.
inline void chromaOfSums(int sr, int sg, int sb, int n, uint8_t& cb, uint8_t& cr) {
  const int offset = (128 * n << kToCShift) + (n << (kToCShift - 1));
  const int div = n << kToCShift;
  cb = static_cast<uint8_t>((kRToCb * sr + kGToCb * sg + kBToCb * sb + offset) / div);
  cr = static_cast<uint8_t>((kRToCr * sr + kGToCr * sg + kBToCr * sb + offset) / div);
}

// The planes of one or two rows of a span.
struct RgbPlanes {
  uint8_t r[kSpan], g[kSpan], b[kSpan];
};

// Cb and Cr of `groups` whole groups of Step x Rows pixels from the planes of the span's rows.
// Sums are built from neighbouring pairs (twice for Step 4) so every loop reads unit or
// pairwise strides, which the baseline instruction set vectorises.
template <int Step, int Rows>
void chromaGroups(const RgbPlanes& p0, const RgbPlanes& p1, int groups, uint8_t* __restrict cb,
                  uint8_t* __restrict cr) {
  constexpr int kN = Step * Rows;
  constexpr int kShift = kToCShift + (kN == 4 ? 2 : 1);
  constexpr int kOffset = (128 * kN << kToCShift) + (kN << (kToCShift - 1));
  int16_t pr[kSpan / 2], pg[kSpan / 2], pb[kSpan / 2];
  const int pairs = groups * Step / 2;
  for (int i = 0; i < pairs; ++i) {
    int r = p0.r[2 * i] + p0.r[2 * i + 1], g = p0.g[2 * i] + p0.g[2 * i + 1];
    int b = p0.b[2 * i] + p0.b[2 * i + 1];
    if constexpr (Rows == 2) {
      r += p1.r[2 * i] + p1.r[2 * i + 1];
      g += p1.g[2 * i] + p1.g[2 * i + 1];
      b += p1.b[2 * i] + p1.b[2 * i + 1];
    }
    pr[i] = static_cast<int16_t>(r);
    pg[i] = static_cast<int16_t>(g);
    pb[i] = static_cast<int16_t>(b);
  }
  int16_t qr[kSpan / 4], qg[kSpan / 4], qb[kSpan / 4];
  const int16_t* sr = pr;
  const int16_t* sg = pg;
  const int16_t* sb = pb;
  if constexpr (Step == 4) {
    for (int i = 0; i < groups; ++i) {
      qr[i] = static_cast<int16_t>(pr[2 * i] + pr[2 * i + 1]);
      qg[i] = static_cast<int16_t>(pg[2 * i] + pg[2 * i + 1]);
      qb[i] = static_cast<int16_t>(pb[2 * i] + pb[2 * i + 1]);
    }
    sr = qr;
    sg = qg;
    sb = qb;
  }
  for (int i = 0; i < groups; ++i) {
    const int r = sr[i], g = sg[i], b = sb[i];
    cb[i] = static_cast<uint8_t>((kRToCb * r + kGToCb * g + kBToCb * b + kOffset) >> kShift);
    cr[i] = static_cast<uint8_t>((kRToCr * r + kGToCr * g + kBToCr * b + kOffset) >> kShift);
  }
}

// One chroma row (and the luma of its one or two rows) from RGB rows s0 and s1 (s1 unused for
// a single row).
template <int Step, int Rows>
void rgbRowGroup(const uint8_t* s0, const uint8_t* s1, int width, uint8_t* y0, uint8_t* y1,
                 uint8_t* cb, uint8_t* cr) {
  RgbPlanes p0, p1;
  for (int x0 = 0; x0 < width; x0 += kSpan) {
    const int n = std::min(kSpan, width - x0);
    splitRgb(s0 + 3 * x0, n, p0.r, p0.g, p0.b);
    lumaPixels(p0.r, p0.g, p0.b, n, y0 + x0);
    if constexpr (Rows == 2) {
      splitRgb(s1 + 3 * x0, n, p1.r, p1.g, p1.b);
      lumaPixels(p1.r, p1.g, p1.b, n, y1 + x0);
    }
    const int groups = n / Step, g0 = x0 / Step;
    chromaGroups<Step, Rows>(p0, p1, groups, cb + g0, cr + g0);
    const int rest = n - groups * Step;
    if (rest > 0) {  // a partial group at the right edge
      int sr = 0, sg = 0, sb = 0;
      for (int k = groups * Step; k < n; ++k) {
        sr += p0.r[k] + (Rows == 2 ? p1.r[k] : 0);
        sg += p0.g[k] + (Rows == 2 ? p1.g[k] : 0);
        sb += p0.b[k] + (Rows == 2 ? p1.b[k] : 0);
      }
      chromaOfSums(sr, sg, sb, rest * Rows, cb[g0 + groups], cr[g0 + groups]);
    }
  }
}

// One chroma row of 'yuvs' rows r0 and r1 (r1 == r0 for a single row). Each 4:2:2 sample is
// averaged with its vertical partner, and for Step 4 with its horizontal one too.
template <int Step>
void yuvsChromaRow(const uint8_t* r0, const uint8_t* r1, int width, uint8_t* __restrict cb,
                   uint8_t* __restrict cr) {
  if constexpr (Step == 2) {
    const int pairs = width / 2;
    for (int p = 0; p < pairs; ++p) {
      cb[p] = static_cast<uint8_t>((r0[4 * p + 1] + r1[4 * p + 1] + 1) >> 1);
      cr[p] = static_cast<uint8_t>((r0[4 * p + 3] + r1[4 * p + 3] + 1) >> 1);
    }
  } else {
    // Only one row: 4:1:1 is never vertically subsampled.
    const int full = width / 4;
    for (int i = 0; i < full; ++i) {
      cb[i] = static_cast<uint8_t>((r0[8 * i + 1] + r0[8 * i + 5] + 1) >> 1);
      cr[i] = static_cast<uint8_t>((r0[8 * i + 3] + r0[8 * i + 7] + 1) >> 1);
    }
    if (width - full * 4 >= 2) {
      cb[full] = r0[8 * full + 1];
      cr[full] = r0[8 * full + 3];
    }
  }
}

}  // namespace

bool setDvPixelShuffles(bool use) {
#ifdef KELVO_DV_PIXELS_DISPATCH
  const bool before = haveShuffles();
  gShuffles.store(use ? 1 : 0, std::memory_order_relaxed);
  return before;
#else
  (void)use;
  return false;
#endif
}

int dvChromaStepX(DvChroma c) { return c == DvChroma::Yuv411 ? 4 : 2; }

int dvChromaStepY(DvChroma c) { return c == DvChroma::Yuv420 ? 2 : 1; }

namespace {

// The bodies of the four conversions; the public functions below run them in the baseline
// form or in the wide form built from the same source.

template <bool Repeated4 = false>
void dvPlanesToRgbBody(DvChroma c, const uint8_t* const src[3], const int srcStride[3], int width,
                       int height, uint8_t* dst, int rowBytes) {
  const int stepX = dvChromaStepX(c), stepY = dvChromaStepY(c);
  const int cw = (width + stepX - 1) / stepX;
  uint8_t cb[kSpan + 4], cr[kSpan + 4];
  for (int y = 0; y < height; ++y) {
    const uint8_t* ly = rowOf(src[0], srcStride[0], y);
    const uint8_t* lcb = rowOf(src[1], srcStride[1], y / stepY);
    const uint8_t* lcr = rowOf(src[2], srcStride[2], y / stepY);
    uint8_t* d = rowOf(dst, rowBytes, y);
    for (int x0 = 0; x0 < width; x0 += kSpan) {
      const int n = std::min(kSpan, width - x0);
      upsampleSpan<Repeated4>(c, lcb, cw, x0, n, cb);
      upsampleSpan<Repeated4>(c, lcr, cw, x0, n, cr);
      rgbPixels(ly + x0, cb, cr, n, d + 3 * x0);
    }
  }
}

void dvPlanesToYuvsBody(DvChroma c, const uint8_t* const src[3], const int srcStride[3], int width,
                        int height, uint8_t* dst, int rowBytes) {
  const int stepY = dvChromaStepY(c);
  const int pairs = width / 2;
  const int cw = (width + 3) / 4;  // 4:1:1 samples per row
  uint8_t cb[kSpan + 2], cr[kSpan + 2];
  for (int y = 0; y < height; ++y) {
    const uint8_t* ly = rowOf(src[0], srcStride[0], y);
    const uint8_t* lcb = rowOf(src[1], srcStride[1], y / stepY);
    const uint8_t* lcr = rowOf(src[2], srcStride[2], y / stepY);
    uint8_t* d = rowOf(dst, rowBytes, y);
    for (int p0 = 0; p0 < pairs; p0 += kSpan) {
      const int m = std::min(kSpan, pairs - p0);
      if (c == DvChroma::Yuv411) {
        // One 4:1:1 sample per two pairs, each pair's chroma interpolated at its middle.
        upsampleChroma<2>(lcb, cw, p0, m, cb);
        upsampleChroma<2>(lcr, cw, p0, m, cr);
      } else {
        for (int p = 0; p < m; ++p) {
          cb[p] = lcb[p0 + p];
          cr[p] = lcr[p0 + p];
        }
      }
      yuvsPairs(ly + 2 * p0, cb, cr, m, d + 4 * p0);
    }
  }
}

void rgbToDvPlanesBody(DvChroma c, const uint8_t* src, int rowBytes, int width, int height,
                       uint8_t* const dst[3], const int dstStride[3]) {
  const int stepY = dvChromaStepY(c);
  const int chromaRows = (height + stepY - 1) / stepY;
  for (int j = 0; j < chromaRows; ++j) {
    const int y = j * stepY;
    const uint8_t* s0 = rowOf(src, rowBytes, y);
    uint8_t* y0 = rowOf(dst[0], dstStride[0], y);
    uint8_t* cb = rowOf(dst[1], dstStride[1], j);
    uint8_t* cr = rowOf(dst[2], dstStride[2], j);
    if (c == DvChroma::Yuv411)
      rgbRowGroup<4, 1>(s0, s0, width, y0, y0, cb, cr);
    else if (c == DvChroma::Yuv422 || y + 1 == height)  // a last lone row of 4:2:0 stands alone
      rgbRowGroup<2, 1>(s0, s0, width, y0, y0, cb, cr);
    else
      rgbRowGroup<2, 2>(s0, rowOf(src, rowBytes, y + 1), width, y0,
                        rowOf(dst[0], dstStride[0], y + 1), cb, cr);
  }
}

void yuvsToDvPlanesBody(DvChroma c, const uint8_t* src, int rowBytes, int width, int height,
                        uint8_t* const dst[3], const int dstStride[3]) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* __restrict s = rowOf(src, rowBytes, y);
    uint8_t* __restrict d = rowOf(dst[0], dstStride[0], y);
    for (int x = 0; x < width; ++x) d[x] = s[2 * x];
  }
  const int stepY = dvChromaStepY(c);
  const int chromaRows = (height + stepY - 1) / stepY;
  for (int j = 0; j < chromaRows; ++j) {
    const uint8_t* r0 = rowOf(src, rowBytes, j * stepY);
    const uint8_t* r1 = stepY == 2 && j * 2 + 1 < height ? rowOf(src, rowBytes, j * 2 + 1) : r0;
    uint8_t* cb = rowOf(dst[1], dstStride[1], j);
    uint8_t* cr = rowOf(dst[2], dstStride[2], j);
    if (c == DvChroma::Yuv411)
      yuvsChromaRow<4>(r0, r1, width, cb, cr);
    else
      yuvsChromaRow<2>(r0, r1, width, cb, cr);
  }
}

// The wide forms of the four conversions: the bodies above, compiled for AVX2 and AVX-512.
#ifdef KELVO_VECTOR_FORMS
KELVO_AVX2_FORM void dvPlanesToRgbAvx2(DvChroma c, const uint8_t* const src[3],
                                       const int srcStride[3], int width, int height, uint8_t* dst,
                                       int rowBytes) {
  dvPlanesToRgbBody(c, src, srcStride, width, height, dst, rowBytes);
}
KELVO_AVX512_FORM void dvPlanesToRgbAvx512(DvChroma c, const uint8_t* const src[3],
                                           const int srcStride[3], int width, int height,
                                           uint8_t* dst, int rowBytes) {
  dvPlanesToRgbBody<true>(c, src, srcStride, width, height, dst, rowBytes);
}
KELVO_AVX2_FORM void dvPlanesToYuvsAvx2(DvChroma c, const uint8_t* const src[3],
                                        const int srcStride[3], int width, int height, uint8_t* dst,
                                        int rowBytes) {
  dvPlanesToYuvsBody(c, src, srcStride, width, height, dst, rowBytes);
}
KELVO_AVX512_FORM void dvPlanesToYuvsAvx512(DvChroma c, const uint8_t* const src[3],
                                            const int srcStride[3], int width, int height,
                                            uint8_t* dst, int rowBytes) {
  dvPlanesToYuvsBody(c, src, srcStride, width, height, dst, rowBytes);
}
KELVO_AVX2_FORM void rgbToDvPlanesAvx2(DvChroma c, const uint8_t* src, int rowBytes, int width,
                                       int height, uint8_t* const dst[3], const int dstStride[3]) {
  rgbToDvPlanesBody(c, src, rowBytes, width, height, dst, dstStride);
}
KELVO_AVX512_FORM void rgbToDvPlanesAvx512(DvChroma c, const uint8_t* src, int rowBytes, int width,
                                           int height, uint8_t* const dst[3],
                                           const int dstStride[3]) {
  rgbToDvPlanesBody(c, src, rowBytes, width, height, dst, dstStride);
}
KELVO_AVX2_FORM void yuvsToDvPlanesAvx2(DvChroma c, const uint8_t* src, int rowBytes, int width,
                                        int height, uint8_t* const dst[3], const int dstStride[3]) {
  yuvsToDvPlanesBody(c, src, rowBytes, width, height, dst, dstStride);
}
KELVO_AVX512_FORM void yuvsToDvPlanesAvx512(DvChroma c, const uint8_t* src, int rowBytes, int width,
                                            int height, uint8_t* const dst[3],
                                            const int dstStride[3]) {
  yuvsToDvPlanesBody(c, src, rowBytes, width, height, dst, dstStride);
}
#endif

}  // namespace

void dvPlanesToRgb(DvChroma c, const uint8_t* const src[3], const int srcStride[3], int width,
                   int height, uint8_t* dst, int rowBytes) {
#ifdef KELVO_VECTOR_FORMS
  switch (vectorForm()) {
    case VectorForm::Avx512:
      return dvPlanesToRgbAvx512(c, src, srcStride, width, height, dst, rowBytes);
    case VectorForm::Avx2:
      return dvPlanesToRgbAvx2(c, src, srcStride, width, height, dst, rowBytes);
    case VectorForm::Baseline:
      break;
  }
#endif
  dvPlanesToRgbBody(c, src, srcStride, width, height, dst, rowBytes);
}

void dvPlanesToYuvs(DvChroma c, const uint8_t* const src[3], const int srcStride[3], int width,
                    int height, uint8_t* dst, int rowBytes) {
#ifdef KELVO_VECTOR_FORMS
  switch (vectorForm()) {
    case VectorForm::Avx512:
      return dvPlanesToYuvsAvx512(c, src, srcStride, width, height, dst, rowBytes);
    case VectorForm::Avx2:
      return dvPlanesToYuvsAvx2(c, src, srcStride, width, height, dst, rowBytes);
    case VectorForm::Baseline:
      break;
  }
#endif
  dvPlanesToYuvsBody(c, src, srcStride, width, height, dst, rowBytes);
}

void rgbToDvPlanes(DvChroma c, const uint8_t* src, int rowBytes, int width, int height,
                   uint8_t* const dst[3], const int dstStride[3]) {
#ifdef KELVO_VECTOR_FORMS
  switch (vectorForm()) {
    case VectorForm::Avx512:
      return rgbToDvPlanesAvx512(c, src, rowBytes, width, height, dst, dstStride);
    case VectorForm::Avx2:
      return rgbToDvPlanesAvx2(c, src, rowBytes, width, height, dst, dstStride);
    case VectorForm::Baseline:
      break;
  }
#endif
  rgbToDvPlanesBody(c, src, rowBytes, width, height, dst, dstStride);
}

void yuvsToDvPlanes(DvChroma c, const uint8_t* src, int rowBytes, int width, int height,
                    uint8_t* const dst[3], const int dstStride[3]) {
#ifdef KELVO_VECTOR_FORMS
  switch (vectorForm()) {
    case VectorForm::Avx512:
      return yuvsToDvPlanesAvx512(c, src, rowBytes, width, height, dst, dstStride);
    case VectorForm::Avx2:
      return yuvsToDvPlanesAvx2(c, src, rowBytes, width, height, dst, dstStride);
    case VectorForm::Baseline:
      break;
  }
#endif
  yuvsToDvPlanesBody(c, src, rowBytes, width, height, dst, dstStride);
}

}  // namespace kelvo
