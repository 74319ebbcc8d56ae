#include "containers/mxf/mxf_frame_size.h"

namespace kelvo {
namespace {

constexpr size_t kDifBlockBytes = 80;

}  // namespace

int64_t mxfFrameBytesFromDuration(int64_t essenceLength, int64_t duration) {
  if (duration <= 0 || essenceLength <= 0) return 0;
  return essenceLength / duration / 1000 * 1000;
}

size_t mxfDifSizesFor(int width, int height, int64_t sizes[6]) {
  auto put = [&](int64_t a, int64_t b) {
    sizes[0] = a;
    sizes[1] = b;
    return size_t{2};
  };
  if (width == 720 && height == 480) return put(120000, 240000);
  if (width == 720 && height == 576) return put(144000, 288000);
  if (width == 1280 && height == 720) return put(240000, 288000);
  if (height == 1080 && (width == 1920 || width == 1440 || width == 1280))
    return put(480000, 576000);
  size_t n = 0;
  for (int64_t s : kMxfDifFrameSizes) sizes[n++] = s;
  return n;
}

bool isDifFrameStart(const uint8_t* p, uint8_t firstBlockFlags) {
  const bool header = (p[0] >> 5) == 0;
  const bool sequence0 = (p[1] >> 4) == 0;
  const bool channel0 = (p[1] & 0x08) == 0;
  const bool samePair = (p[1] & 0x04) == (firstBlockFlags & 0x04);
  return header && sequence0 && channel0 && samePair && p[2] == 0;
}

int64_t mxfFrameBytesFromEssence(const uint8_t* head, size_t headBytes, int64_t essenceLength,
                                 int width, int height) {
  if (headBytes < kDifBlockBytes || essenceLength <= 0) return 0;
  const uint8_t flags = head[1];
  if (!isDifFrameStart(head, flags)) return 0;
  int64_t sizes[6];
  const size_t count = mxfDifSizesFor(width, height, sizes);
  for (size_t i = 0; i < count; ++i) {
    const int64_t s = sizes[i];
    if (essenceLength % s != 0) continue;
    if (s == essenceLength) return s;
    // A smaller size that divides the length may still cut a frame in two (a DVCPRO50 frame
    // is two DV25-sized channels): the next frame must start right behind it.
    if (static_cast<uint64_t>(s) + kDifBlockBytes > headBytes) continue;
    if (isDifFrameStart(head + s, flags)) return s;
  }
  return 0;
}

}  // namespace kelvo
