// Look effects: red boost and grain, letterbox crop and squeeze, flicker removal.
//
// Every effect is a row loop with the options resolved before the loop, so the inner loops
// carry no per-pixel branches on options; the grain draws (a serial generator) are taken into
// a short run of values first so the arithmetic that uses them stays a plain loop.
#include "filters/look_effects.h"

#include <algorithm>
#include <cstring>

namespace kelvo {
namespace {

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

constexpr int kGrainRun = 1024;  // pixels handled per run of precomputed additions

// The generator advanced by kLanes draws at once: state' = state * kJumpMul + kJumpAdd.
constexpr int kLanes = 8;
constexpr uint32_t kLcgMul = 214013u, kLcgAdd = 2531011u;
constexpr uint32_t jumpMul() {
  uint32_t m = 1;
  for (int i = 0; i < kLanes; ++i) m *= kLcgMul;
  return m;
}
constexpr uint32_t jumpAdd() {
  uint32_t c = 0;
  for (int i = 0; i < kLanes; ++i) c = c * kLcgMul + kLcgAdd;
  return c;
}
constexpr uint32_t kJumpMul = jumpMul(), kJumpAdd = jumpAdd();

// Fills idx[0..n) with the grain-table index of the next n pixels: one draw each, draw >> 11.
// The draws run in kLanes interleaved lanes; the process generator ends exactly n draws on.
void drawGrainIndices(uint8_t* __restrict idx, int n) {
  if (n <= 0) return;
  GrainGenerator& gen = grainGenerator();
  uint32_t lane[kLanes];
  uint32_t s = gen.state();
  for (int k = 0; k < kLanes; ++k) lane[k] = s = s * kLcgMul + kLcgAdd;
  uint32_t last = 0;  // state after the latest draw used
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    last = lane[kLanes - 1];
    for (int k = 0; k < kLanes; ++k) {
      idx[i + k] = static_cast<uint8_t>((lane[k] >> 27) & 15);  // ((state >> 16) & 0x7FFF) >> 11
      lane[k] = lane[k] * kJumpMul + kJumpAdd;
    }
  }
  // lane[k] now holds the state after draw i + k + 1; the tail takes what it needs.
  for (int k = 0; i + k < n; ++k) {
    idx[i + k] = static_cast<uint8_t>((lane[k] >> 27) & 15);
    last = lane[k];
  }
  gen.reseed(last);
}

// An addition for p + a clamped to 0..255; beyond +-1024 every byte saturates the same way, so
// the sum is narrowed to 16 bits without changing any result.
inline int16_t narrowAdd(int64_t a) { return static_cast<int16_t>(a < -1024 ? -1024 : (a > 1024 ? 1024 : a)); }

// p[k] = clamp(p[k] + add[k]) over n bytes.
void addClamped(uint8_t* __restrict p, const int16_t* __restrict add, int n) {
  for (int k = 0; k < n; ++k) p[k] = static_cast<uint8_t>(clamp255(p[k] + add[k]));
}

// Sets rows [from, to) of frame to black over their whole rowStride.
void blackenRows(const FrameStore& fs, uint8_t* frame, int from, int to) {
  if (to <= from) return;
  uint8_t* start = fs.row(frame, from);
  const size_t bytes = static_cast<size_t>(to - from) * fs.rowBytes();
  if (fs.bytesPerPixel == 2) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      start[i] = 0;
      start[i + 1] = 128;
    }
  } else {
    std::memset(start, 0, bytes);
  }
}

// One row of the flicker filter, out = (up * A + here * B + down * C) / D per byte, with the
// coefficients fixed at compile time so the division becomes a multiply.
template <int A, int B, int C, int D>
void flickerRow(uint8_t* __restrict out, const uint8_t* __restrict up, const uint8_t* __restrict here,
                const uint8_t* __restrict down, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned v = up[i] * A + here[i] * B + down[i] * C;
    out[i] = static_cast<uint8_t>(static_cast<uint16_t>(v) / D);
  }
}

using FlickerRowFn = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, size_t);

// Coefficient rows by level: row above, this row, row below, divisor.
constexpr FlickerRowFn kFlickerRows[5] = {flickerRow<0, 1, 0, 1>, flickerRow<1, 4, 1, 6>, flickerRow<1, 3, 1, 5>,
                                          flickerRow<1, 2, 1, 4>, flickerRow<2, 3, 2, 7>};

}  // namespace

void redBoostAndGrain(FrameStore& fs, const ProcessingOptions& opts, int slot) {
  uint8_t* frame = fs.window[slot];
  const int h = fs.workingHeight;
  const int w = fs.workingWidth;
  if (frame == nullptr || w <= 0 || h <= 0) return;
  int first = 0, last = h;  // rows [first, last)
  if (!opts.noLetterbox()) {
    first = letterboxBand(h);
    last = h - letterboxBand(h);
  }
  const bool grainOn = opts.addGrain != 0 && fs.grainTable != nullptr;
  const int64_t amount = opts.redBoost ? opts.redBoostAmount : 0;
  const bool yuv = fs.bytesPerPixel == 2;
  const int bpp = yuv ? 2 : 3;
  // Only table entries 0..15 are ever drawn, so the additions of each channel are looked up in
  // sixteen precomputed values.
  int16_t first3[16], other3[16], luma[16];
  for (int i = 0; i < 16; ++i) {
    const int64_t g = grainOn ? fs.grainTable[i] : 0;
    first3[i] = narrowAdd(g + amount);
    other3[i] = narrowAdd(g - amount);
    luma[i] = narrowAdd(g);
  }
  // Per-byte additions of one run. Runs start at even columns, so the YUV chroma pattern (red
  // boost on Cr of odd columns) is the same for every run; without grain the whole run is.
  uint8_t idx[kGrainRun] = {};
  int16_t add[kGrainRun * 3];
  auto build = [&](int n) {
    if (yuv) {
      for (int i = 0; i < n; ++i) add[2 * i] = luma[idx[i]];
    } else {
      for (int i = 0; i < n; ++i) {
        const int16_t o = other3[idx[i]];
        add[3 * i] = first3[idx[i]];
        add[3 * i + 1] = o;
        add[3 * i + 2] = o;
      }
    }
  };
  if (yuv)
    for (int i = 0; i < kGrainRun; ++i) add[2 * i + 1] = narrowAdd((i & 1) ? amount : 0);
  build(kGrainRun);
  for (int y = first; y < last; ++y) {
    uint8_t* row = fs.row(frame, y);
    for (int x = 0; x < w; x += kGrainRun) {
      const int n = std::min(kGrainRun, w - x);
      if (grainOn) {
        drawGrainIndices(idx, n);
        build(n);
      }
      addClamped(row + static_cast<size_t>(x) * bpp, add, n * bpp);
    }
  }
}

void cropToLetterbox(FrameStore& fs, const ProcessingOptions&, int slot) {
  uint8_t* frame = fs.window[slot];
  const int h = fs.workingHeight;
  if (frame == nullptr || h <= 0) return;
  const int band = letterboxBand(h);
  blackenRows(fs, frame, 0, band);
  blackenRows(fs, frame, h - band, h);
}

void squeezeToLetterbox(FrameStore& fs, const ProcessingOptions&, int slot) {
  uint8_t* frame = fs.window[slot];
  const int h = fs.workingHeight;
  if (frame == nullptr || fs.tempFrame == nullptr || h <= 0) return;
  const size_t rowBytes = fs.rowBytes();
  std::memcpy(fs.tempFrame, frame, static_cast<size_t>(h) * rowBytes);
  const int band = letterboxBand(h);
  for (int r = band; r < h - band; ++r) {
    const int t = 4 * (r - band);
    // Heights that are not a multiple of 8 would reach past the last source row; the last
    // row is repeated instead.
    const int i = std::min(t / 3, h - 1);
    const int j = std::min(i + 1, h - 1);
    const int f = t % 3;
    const uint8_t* __restrict a = fs.row(fs.tempFrame, i);
    const uint8_t* __restrict b = fs.row(fs.tempFrame, j);
    uint8_t* __restrict out = fs.row(frame, r);
    if (f == 0) {
      std::memcpy(out, a, rowBytes);
    } else {
      for (size_t k = 0; k < rowBytes; ++k) out[k] = static_cast<uint8_t>(a[k] + ((b[k] - a[k]) * f) / 3);
    }
  }
  blackenRows(fs, frame, 0, std::min(band + 1, h));
  blackenRows(fs, frame, std::max(h - band - 1, 0), h);
}

void flickerRemoval(FrameStore& fs, const ProcessingOptions&, int slot, int level) {
  if (level == 0) return;
  uint8_t* frame = fs.window[slot];
  const int h = fs.workingHeight;
  const int w = fs.workingWidth;
  if (frame == nullptr || fs.blurScratch == nullptr || h < 3 || w <= 0) return;
  const FlickerRowFn filterRow = kFlickerRows[std::clamp(level, 0, 4)];
  const size_t rowBytes = fs.rowBytes();
  const size_t used = std::min(static_cast<size_t>(w) * fs.bytesPerPixel, rowBytes);
  for (int r = 1; r < h - 1; ++r) {
    uint8_t* out = fs.row(fs.blurScratch, r);
    filterRow(out, fs.row(frame, r - 1), fs.row(frame, r), fs.row(frame, r + 1), used);
    // Row padding is carried through unfiltered so the block copy below leaves it as it was.
    if (used < rowBytes) std::memcpy(out + used, fs.row(frame, r) + used, rowBytes - used);
  }
  std::memcpy(fs.row(frame, 1), fs.row(fs.blurScratch, 1), static_cast<size_t>(h - 2) * rowBytes);
}

void cropOrSqueezeThenRedBoostAndGrain(FrameStore& fs, const ProcessingOptions& opts, int slot) {
  if (opts.letterboxCrop)
    cropToLetterbox(fs, opts, slot);
  else if (opts.letterboxSqueeze)
    squeezeToLetterbox(fs, opts, slot);
  if (opts.redBoost || opts.addGrain) redBoostAndGrain(fs, opts, slot);
}

}  // namespace kelvo
