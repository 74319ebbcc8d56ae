#include "containers/mxf/mxf_klv.h"

#include <cstring>

#include "core/byte_order.h"

namespace kelvo {
namespace {

constexpr uint16_t kTagSampleRate = 0x3001;
constexpr uint16_t kTagContainerDuration = 0x3002;
constexpr uint16_t kTagStoredHeight = 0x3202;
constexpr uint16_t kTagStoredWidth = 0x3203;
constexpr uint16_t kTagAspectRatio = 0x320E;
constexpr uint16_t kTagQuantizationBits = 0x3D01;

// Beyond this a rate is no frame or sample rate; it only keeps the rounding below defined.
constexpr float kLargestRate = 1.0e6f;

}  // namespace

bool isValidMxfKey(const uint8_t* key) { return key[0] == 0x06 && key[1] == 0x0E; }

bool sameMxfKey(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, kMxfKeyBytes) == 0; }

BerStatus decodeBerLength(const uint8_t* p, size_t available, uint64_t& length, size_t& bytesUsed) {
  if (available == 0) return BerStatus::kIncomplete;
  const uint8_t first = p[0];
  if (first < 0x80) {
    length = first;
    bytesUsed = 1;
    return BerStatus::kOk;
  }
  const size_t n = first & 0x7F;
  if (n > kMxfMaxBerBytes - 1) return BerStatus::kTooLong;
  if (available - 1 < n) return BerStatus::kIncomplete;
  uint64_t value = 0;
  bool tooLarge = false;
  for (size_t i = 0; i < n; ++i) {
    if (value >> 56 != 0) tooLarge = true;
    value = (value << 8) | p[1 + i];
  }
  length = tooLarge ? UINT64_MAX : value;
  bytesUsed = 1 + n;
  return BerStatus::kOk;
}

void parseMxfLocalItems(const uint8_t* p, size_t size, MxfDescriptor& d) {
  size_t at = 0;
  while (size - at >= 4) {
    const uint16_t tag = readBE16(p + at);
    const uint16_t itemBytes = readBE16(p + at + 2);
    at += 4;
    if (itemBytes > size - at) return;
    const uint8_t* v = p + at;
    at += itemBytes;
    // Items are read as big-endian 32-bit words; an item too short for the words its meaning
    // needs is left alone rather than read into its neighbour.
    const uint32_t word0 = itemBytes >= 4 ? readBE32(v) : 0;
    const uint32_t word1 = itemBytes >= 8 ? readBE32(v + 4) : 0;
    switch (tag) {
      case kTagSampleRate:
        if (itemBytes < 8) break;
        d.hasRate = true;
        d.rate = word1 == 0 ? 0.0f : static_cast<float>(word0) / static_cast<float>(word1);
        d.framesPerSecond =
            static_cast<int>((d.rate < kLargestRate ? d.rate : kLargestRate) + 0.5f);
        break;
      case kTagContainerDuration: {
        if (itemBytes < 8) break;
        const uint64_t frames = (static_cast<uint64_t>(word0) << 32) | word1;
        // A negative duration is as good as none.
        d.duration = frames > static_cast<uint64_t>(INT64_MAX) ? 0 : static_cast<int64_t>(frames);
        break;
      }
      case kTagStoredHeight:
        if (itemBytes >= 4) d.storedHeight = word0;
        break;
      case kTagStoredWidth:
        if (itemBytes >= 4) d.storedWidth = word0;
        break;
      case kTagAspectRatio:
        if (itemBytes < 8) break;
        d.hasAspect = true;
        d.aspect = word1 == 0 ? 1.0f : static_cast<float>(word0) / static_cast<float>(word1);
        break;
      case kTagQuantizationBits:
        if (itemBytes >= 4) d.quantizationBits = word0;
        break;
      default:
        break;
    }
  }
}

}  // namespace kelvo
