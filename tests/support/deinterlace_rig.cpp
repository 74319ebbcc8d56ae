#include "tests/support/deinterlace_rig.h"

#include <algorithm>

namespace kelvo::test {

DeinterlaceRig::DeinterlaceRig(int width, int height, bool yuv, int padding) {
  allocateFrameStores(fs);
  if (yuv)
    setYuvMode(fs);
  else
    setRgbMode(fs);
  fs.clipWidth = fs.workingWidth = width;
  fs.clipHeight = fs.workingHeight = fs.outputHeight = height;
  fs.rowStride = width + padding;
  storage.assign(kWindowSlots, std::vector<uint8_t>(frameBytes() + 2 * kGuard, kGuardByte));
  for (int s = 0; s < kWindowSlots; ++s) {
    std::fill(frame(s), frame(s) + frameBytes(), 0);
    fs.window[s] = frame(s);
  }
}

void DeinterlaceRig::fill(int slot, const std::function<int(int, int, int)>& value) {
  for (int y = 0; y < fs.clipHeight; ++y)
    for (int x = 0; x < fs.rowStride; ++x)
      for (int b = 0; b < fs.bytesPerPixel; ++b) at(slot, y, x, b) = static_cast<uint8_t>(value(y, x, b));
}

bool DeinterlaceRig::guardsIntact() const {
  const size_t n = frameBytes();
  for (const auto& buf : storage) {
    for (size_t i = 0; i < kGuard; ++i)
      if (buf[i] != kGuardByte || buf[kGuard + n + i] != kGuardByte) return false;
  }
  return true;
}

}  // namespace kelvo::test
