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

constexpr int kGrainRun = 1024;  // pixels whose grain values are drawn ahead

// Fills g[0..n) with one grain value per pixel from the first 16 table entries, or zeros.
void drawGrain(const int32_t* table, bool on, int32_t* g, int n) {
  if (!on) {
    std::fill(g, g + n, 0);
    return;
  }
  GrainGenerator& gen = grainGenerator();
  for (int i = 0; i < n; ++i) g[i] = table[gen.next() >> 11];
}

// RGB: each channel + g (+ or - amount with red boost; amount 0 without it).
void rgbRun(uint8_t* __restrict p, const int32_t* __restrict g, int n, int redAdd, int otherAdd) {
  for (int i = 0; i < n; ++i) {
    const int v = g[i];
    p[3 * i] = static_cast<uint8_t>(clamp255(p[3 * i] + v + redAdd));
    p[3 * i + 1] = static_cast<uint8_t>(clamp255(p[3 * i + 1] + v + otherAdd));
    p[3 * i + 2] = static_cast<uint8_t>(clamp255(p[3 * i + 2] + v + otherAdd));
  }
}

// YUV: luma + g; pixels at odd columns also get crAdd on their Cr byte. firstX is the column of
// p[0].
void yuvRun(uint8_t* __restrict p, const int32_t* __restrict g, int n, int firstX, int crAdd) {
  for (int i = 0; i < n; ++i) {
    p[2 * i] = static_cast<uint8_t>(clamp255(p[2 * i] + g[i]));
    const int add = ((firstX + i) & 1) ? crAdd : 0;
    p[2 * i + 1] = static_cast<uint8_t>(clamp255(p[2 * i + 1] + add));
  }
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

struct FlickerTaps {
  int up, here, down, divisor;
};
constexpr FlickerTaps kFlickerTaps[5] = {{0, 1, 0, 1}, {1, 4, 1, 6}, {1, 3, 1, 5}, {1, 2, 1, 4}, {2, 3, 2, 7}};

// One row of the flicker filter: out = (up*a + here*b + down*c) / d per byte.
void flickerRow(uint8_t* __restrict out, const uint8_t* __restrict a, const uint8_t* __restrict b,
                const uint8_t* __restrict c, int n, FlickerTaps t) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((a[i] * t.up + b[i] * t.here + c[i] * t.down) / t.divisor);
}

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
  const int amount = opts.redBoost ? opts.redBoostAmount : 0;
  int32_t g[kGrainRun];
  for (int y = first; y < last; ++y) {
    uint8_t* row = fs.row(frame, y);
    for (int x = 0; x < w; x += kGrainRun) {
      const int n = std::min(kGrainRun, w - x);
      drawGrain(fs.grainTable, grainOn, g, n);
      if (fs.bytesPerPixel == 2)
        yuvRun(row + 2 * static_cast<size_t>(x), g, n, x, amount);
      else
        rgbRun(row + 3 * static_cast<size_t>(x), g, n, amount, -amount);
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
  const FlickerTaps taps = kFlickerTaps[std::clamp(level, 0, 4)];
  const size_t rowBytes = fs.rowBytes();
  const size_t used = std::min(static_cast<size_t>(w) * fs.bytesPerPixel, rowBytes);
  for (int r = 1; r < h - 1; ++r) {
    uint8_t* out = fs.row(fs.blurScratch, r);
    flickerRow(out, fs.row(frame, r - 1), fs.row(frame, r), fs.row(frame, r + 1), static_cast<int>(used), taps);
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
