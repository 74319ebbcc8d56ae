// Shared set-up of the filter benchmarks: one frame store allocated once, seven working images
// holding a moving interlaced test pattern, and registration of one benchmark per frame size and
// pixel mode under names such as "BM_DeinterlaceStep/720x480/RGB".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "filters/cadence.h"
#include "filters/frame_store.h"
#include "options/processing_options.h"

namespace kelvo::bench {

// The frame store, its window bound to seven preallocated images, and the pristine copies that
// restore() puts back between iterations.
struct BenchFrames {
  FrameStore fs;
  FrameWindow images{};
  std::vector<std::vector<uint8_t>> originals;
  int width = 0, height = 0;
  bool yuv = false;

  // Sets the pixel mode and geometry and fills slots 0..6 with frames of a pattern that moves
  // by a few pixels per frame, different in its two fields.
  void prepare(int w, int h, bool useYuv);
  // Copies the pristine frames of slots 0..count-1 back (outside the timed region).
  void restore(benchmark::State& state, int count = kWindowSlots);
  size_t frameBytes() const { return static_cast<size_t>(height) * fs.rowBytes(); }
};

// The one instance of the benchmark process.
BenchFrames& benchFrames();

// Body of one benchmark at a given size and pixel mode.
using BenchBody = std::function<void(benchmark::State&, BenchFrames&)>;

// Registers family/WxH/RGB (and /YUV when withYuv) at 720x480 and 1920x1080.
void registerFamily(const std::string& family, bool withYuv, BenchBody body);

// Counts `frames` frames of the current size per iteration as the items processed.
void countPixels(benchmark::State& state, const BenchFrames& b, int frames);

}  // namespace kelvo::bench
