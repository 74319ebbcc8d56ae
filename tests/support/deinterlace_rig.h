// A small frame store with seven owned frames bound to the window, for the deinterlacer tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "filters/frame_store.h"
#include "options/processing_options.h"

namespace kelvo::test {

struct DeinterlaceRig {
  static constexpr size_t kGuard = 64;     // bytes kept around every frame
  static constexpr uint8_t kGuardByte = 0xA5;

  FrameStore fs;
  ProcessingOptions opt;
  std::vector<std::vector<uint8_t>> storage;  // guard, frame, guard

  // width x height frames, rowStride = width + padding pixels.
  DeinterlaceRig(int width, int height, bool yuv, int padding = 0);

  size_t frameBytes() const { return static_cast<size_t>(fs.clipHeight) * fs.rowBytes(); }
  uint8_t* frame(int slot) { return storage[slot].data() + kGuard; }
  // Byte b of pixel (x, y) of the frame in slot.
  uint8_t& at(int slot, int y, int x, int b = 0) {
    return frame(slot)[(static_cast<size_t>(y) * fs.rowStride + x) * fs.bytesPerPixel + b];
  }
  // Sets every byte of every pixel (padding included) from value(y, x, byte).
  void fill(int slot, const std::function<int(int y, int x, int b)>& value);
  // Motion measure entry of row pair k, column x.
  int32_t& motion(int slot, int k, int x) {
    return fs.motionMask[slot][static_cast<size_t>(k) * fs.workingWidth + x];
  }
  // True when the guard bytes around every frame are intact.
  bool guardsIntact() const;
};

}  // namespace kelvo::test
