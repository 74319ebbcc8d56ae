// A frame store for tiny synthetic frames: its scratch frames and grain table are ordinary
// vectors, so a test does not need the full-size allocation. Scratch frames are pre-filled with
// a poison byte, so a filter that reads scratch it never wrote shows up as 0xEE in its output.
#pragma once

#include <cstdint>
#include <vector>

#include "filters/frame_store.h"

namespace kelvo::test {

inline constexpr uint8_t kPoison = 0xEE;

struct SmallFrameStore {
  FrameStore fs;
  std::vector<uint8_t> temp, scratch;
  std::vector<int32_t> grain;
  std::vector<std::vector<uint8_t>> frames;  // bound to window slots 0..6

  // width x height frames with `padding` extra pixels per row, in YUV or RGB mode.
  SmallFrameStore(int width, int height, bool yuv, int padding = 0, size_t scratchBytes = 1 << 20)
      : temp(scratchBytes, kPoison), scratch(scratchBytes, kPoison), grain(kGrainEntries, 0) {
    if (yuv) setYuvMode(fs); else setRgbMode(fs);
    fs.clipWidth = width;
    fs.clipHeight = height;
    fs.rowStride = width + padding;
    fs.outputHeight = height;
    fs.reloadWorkingSize();
    fs.tempFrame = temp.data();
    fs.blurScratch = scratch.data();
    fs.grainTable = grain.data();
    frames.assign(kWindowSlots, std::vector<uint8_t>(frameBytes(), 0));
    for (int i = 0; i < kWindowSlots; ++i) fs.window[i] = frames[i].data();
  }
  size_t frameBytes() const { return static_cast<size_t>(fs.clipHeight) * fs.rowBytes(); }
  std::vector<uint8_t>& frame(int slot = 0) { return frames[slot]; }
  // Byte `byte` of pixel (x, y) of the frame in slot.
  uint8_t& at(int slot, int x, int y, int byte) {
    return frames[slot][(static_cast<size_t>(y) * fs.rowStride + x) * fs.bytesPerPixel + byte];
  }
  // Sets every pixel of row y (padding included) to the given bytes.
  void fillRow(int slot, int y, std::initializer_list<uint8_t> pixel) {
    for (int x = 0; x < fs.rowStride; ++x) {
      int b = 0;
      for (uint8_t v : pixel) at(slot, x, y, b++) = v;
    }
  }
};

}  // namespace kelvo::test
