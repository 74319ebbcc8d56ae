// Synthetic frames whose every row carries content of its own, for tests of operations that move
// fields and frames between window slots: any row that lands in the wrong place, from the wrong
// frame, shows up as a byte mismatch.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "filters/cadence.h"
#include "filters/frame_store.h"

namespace kelvo::test {

// Byte i of row `row` of film frame `film`: a hash, so neighbouring frames, rows and bytes differ.
inline uint8_t filmByte(int film, int row, int i) {
  uint32_t h = static_cast<uint32_t>(film) * 0x9E3779B1u ^ static_cast<uint32_t>(row) * 0x85EBCA77u ^
               static_cast<uint32_t>(i) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<uint8_t>(h >> 8);
}

using Frame = std::vector<uint8_t>;

// Frame geometry and the window buffers of one test; the store's side buffers are allocated.
struct FieldFrames {
  FrameStore fs;
  std::vector<Frame> slots;  // buffers bound to window slots 0..6

  FieldFrames(int width, int height, bool yuv, int stridePadding = 0) {
    allocateFrameStores(fs);
    if (yuv) setYuvMode(fs); else setRgbMode(fs);
    fs.clipWidth = width;
    fs.clipHeight = height;
    fs.rowStride = width + stridePadding;
    fs.outputHeight = height;
    fs.reloadWorkingSize();
    slots.assign(kWindowSlots, Frame(frameBytes(), 0));
  }
  size_t frameBytes() const { return static_cast<size_t>(fs.clipHeight) * fs.rowBytes(); }

  // Progressive film frame `film`, every byte of every row (padding included) filled.
  Frame film(int id) const {
    Frame f(frameBytes());
    const size_t rb = fs.rowBytes();
    for (int r = 0; r < fs.clipHeight; ++r)
      for (size_t i = 0; i < rb; ++i) f[r * rb + i] = filmByte(id, r, static_cast<int>(i));
    return f;
  }
  // A frame whose rows of parity p come from frame a and the other rows from frame b.
  Frame weave(const Frame& a, const Frame& b, int p) const {
    Frame f = b;
    const size_t rb = fs.rowBytes();
    for (int r = p; r < fs.clipHeight; r += 2) std::memcpy(&f[r * rb], &a[r * rb], rb);
    return f;
  }
  // The window of the buffers in `slots`.
  FrameWindow window() {
    FrameWindow w{};
    for (int i = 0; i < kWindowSlots; ++i) w[i] = slots[i].data();
    return w;
  }
};

}  // namespace kelvo::test
