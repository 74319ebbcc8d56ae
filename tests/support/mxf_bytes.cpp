#include "tests/support/mxf_bytes.h"

#include <cstring>

namespace kelvo::test {
namespace {

constexpr uint8_t kPartitionKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01,
                                       0x0D, 0x01, 0x02, 0x01, 0x01, 0x02, 0x04, 0x00};
constexpr uint8_t kFillKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x02,
                                  0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
// The DV essence element prefix every DV element key shares (ffmpeg's ends 18 01 01 00).
constexpr uint8_t kDvElementPrefix[13] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01,
                                          0x01, 0x0D, 0x01, 0x03, 0x01, 0x18};

// The keys a P2 clip uses, written out here so a wrong key in the reader does not go unseen.
constexpr uint8_t kPictureDescriptorKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01,
                                               0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, 0x28, 0x00};
constexpr uint8_t kSoundDescriptorKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01,
                                             0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, 0x47, 0x00};
constexpr uint8_t kSoundElementKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01,
                                          0x0D, 0x01, 0x03, 0x01, 0x16, 0x01, 0x04, 0x01};

// A BER length at p (available bytes); false when it is not a whole one of at most 8 bytes.
bool readBer(const uint8_t* p, size_t available, uint64_t& length, size_t& used) {
  if (available == 0) return false;
  if (p[0] < 0x80) {
    length = p[0];
    used = 1;
    return true;
  }
  const size_t n = p[0] & 0x7F;
  if (n > 8 || n + 1 > available) return false;
  length = 0;
  for (size_t i = 0; i < n; ++i) length = (length << 8) | p[1 + i];
  used = n + 1;
  return true;
}

std::string be64(uint64_t v) {
  return be32(static_cast<uint32_t>(v >> 32)) + be32(static_cast<uint32_t>(v));
}

// Walks the packets of file; calls f(keyPosition, valuePosition, length) until it returns true.
template <typename F>
bool walk(const std::string& file, F f) {
  size_t pos = 0;
  while (pos + 17 <= file.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    if (p[pos] != 0x06 || p[pos + 1] != 0x0E) return false;
    uint64_t length = 0;
    size_t used = 0;
    if (!readBer(p + pos + 16, file.size() - pos - 16, length, used)) return false;
    const size_t value = pos + 16 + used;
    if (f(pos, value, length)) return true;
    if (length > file.size() - value) return false;
    pos = value + length;
  }
  return false;
}

}  // namespace

std::string mxfKey(const uint8_t* key) {
  return std::string(reinterpret_cast<const char*>(key), 16);
}

std::string berLength(uint64_t v, int lengthBytes) {
  if (v < 0x80 && lengthBytes == 0) return std::string(1, static_cast<char>(v));
  int n = lengthBytes;
  if (n == 0)
    for (uint64_t t = v; t != 0; t >>= 8) ++n;
  std::string out(1, static_cast<char>(0x80 | n));
  for (int i = n - 1; i >= 0; --i) out += static_cast<char>(i < 8 ? (v >> (8 * i)) & 0xFF : 0);
  return out;
}

std::string klv(const uint8_t* key, const std::string& value, int lengthBytes) {
  return mxfKey(key) + berLength(value.size(), lengthBytes) + value;
}

std::string klvWithLength(const uint8_t* key, const std::string& ber, const std::string& value) {
  return mxfKey(key) + ber + value;
}

std::string be16(uint16_t v) {
  return std::string{static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string be32(uint32_t v) {
  return be16(static_cast<uint16_t>(v >> 16)) + be16(static_cast<uint16_t>(v));
}

std::string localItem(uint16_t tag, const std::string& value) {
  return be16(tag) + be16(static_cast<uint16_t>(value.size())) + value;
}

std::string pictureDescriptorValue(const PictureItems& p) {
  std::string v = localItem(0x3C0A, std::string(16, '\x11'));  // instance id, not used
  v += localItem(0x3001, be32(p.rateNum) + be32(p.rateDen));
  if (p.duration >= 0) v += localItem(0x3002, be64(static_cast<uint64_t>(p.duration)));
  v += localItem(0x3203, be32(p.width));
  v += localItem(0x3202, be32(p.storedHeight));
  if (p.aspectDen != 0) v += localItem(0x320E, be32(p.aspectNum) + be32(p.aspectDen));
  v += localItem(0x3301, be32(8));  // component depth, not used
  return v;
}

std::string soundDescriptorValue(uint32_t rateNum, uint32_t rateDen, int64_t duration,
                                 uint32_t bits) {
  std::string v = localItem(0x3001, be32(rateNum) + be32(rateDen));
  if (duration >= 0) v += localItem(0x3002, be64(static_cast<uint64_t>(duration)));
  v += localItem(0x3D03, be32(48000) + be32(1));  // sampling rate, not used
  v += localItem(0x3D01, be32(bits));
  return v;
}

std::string difFrame(int64_t frameBytes, int seed, const std::string& timecodePack) {
  const bool pal = frameBytes % 144000 == 0 && frameBytes % 120000 != 0;
  const int64_t channelBytes = pal ? 144000 : 120000;
  std::string f(static_cast<size_t>(frameBytes), '\0');
  for (size_t i = 0; i < f.size(); ++i)
    f[i] = static_cast<char>((i * 7 + seed * 13 + (i >> 9)) & 0xFF);
  for (int64_t at = 0; at < frameBytes; at += 12000) {
    const int channel = static_cast<int>(at / channelBytes);
    const int sequence = static_cast<int>((at % channelBytes) / 12000);
    const int fsc = channel & 1;
    const int fsp = 1 - (channel >> 1);
    f[at] = 0x1F;  // section type header
    f[at + 1] = static_cast<char>((sequence << 4) | (fsc << 3) | (fsp << 2) | 3);
    f[at + 2] = 0;
    // Later blocks of the sequence are never header blocks.
    for (int64_t b = at + 80; b < at + 12000; b += 80)
      f[b] = static_cast<char>(0x20 | (f[b] & 0x1F));
  }
  if (!timecodePack.empty()) f.replace(110, timecodePack.size(), timecodePack);
  return f;
}

std::string p2VideoFile(const std::string& descriptorValue, const std::string& essence) {
  return klv(kPartitionKey, std::string(88, '\0')) + klv(kFillKey, std::string(40, '\0'), 3) +
         klv(kPictureDescriptorKey, descriptorValue, 3) + klv(kCameraDvKey, essence, 8);
}

std::string p2AudioFile(const std::string& descriptorValue, const std::string& essence) {
  return klv(kPartitionKey, std::string(88, '\0')) + klv(kSoundDescriptorKey, descriptorValue, 3) +
         klv(kSoundElementKey, essence, 8);
}

bool rewriteToCameraDvKey(std::string& file) {
  return walk(file, [&](size_t key, size_t, uint64_t) {
    if (std::memcmp(file.data() + key, kDvElementPrefix, sizeof kDvElementPrefix) != 0)
      return false;
    file.replace(key, 16, mxfKey(kCameraDvKey));
    return true;
  });
}

std::string cameraDvEssence(const std::string& file) {
  std::string out;
  walk(file, [&](size_t key, size_t value, uint64_t length) {
    if (std::memcmp(file.data() + key, kCameraDvKey, 16) != 0) return false;
    out = file.substr(value, static_cast<size_t>(length));
    return true;
  });
  return out;
}

}  // namespace kelvo::test

namespace kelvo::test {

size_t cameraDvEssenceOffset(const std::string& file) {
  size_t at = std::string::npos;
  walk(file, [&](size_t key, size_t value, uint64_t) {
    if (std::memcmp(file.data() + key, kCameraDvKey, 16) != 0) return false;
    at = value;
    return true;
  });
  return at;
}

size_t cameraSoundEssenceOffset(const std::string& file) {
  size_t at = std::string::npos;
  walk(file, [&](size_t key, size_t value, uint64_t) {
    if (std::memcmp(file.data() + key, kSoundElementKey, 16) != 0) return false;
    at = value;
    return true;
  });
  return at;
}

bool rewriteToCameraSoundKeys(std::string& file, uint32_t rateNum, uint32_t rateDen,
                              int64_t frames) {
  // ffmpeg's WAVE descriptor and its clip-wrapped WAVE element.
  static constexpr uint8_t kWaveDescriptorKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53,
                                                     0x01, 0x01, 0x0D, 0x01, 0x01, 0x01,
                                                     0x01, 0x01, 0x48, 0x00};
  static constexpr uint8_t kWaveElementPrefix[13] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01,
                                                     0x01, 0x0D, 0x01, 0x03, 0x01, 0x16};
  bool descriptor = false;
  bool element = false;
  walk(file, [&](size_t key, size_t value, uint64_t length) {
    if (std::memcmp(file.data() + key, kWaveDescriptorKey, 16) == 0) {
      file.replace(key, 16, mxfKey(kSoundDescriptorKey));
      // A camera states its sound in video frames: the edit rate and duration of the clip.
      for (size_t p = value; p + 4 <= value + length;) {
        const uint16_t tag = static_cast<uint16_t>((static_cast<uint8_t>(file[p]) << 8) |
                                                   static_cast<uint8_t>(file[p + 1]));
        const uint16_t len = static_cast<uint16_t>((static_cast<uint8_t>(file[p + 2]) << 8) |
                                                   static_cast<uint8_t>(file[p + 3]));
        if (tag == 0x3001 && len == 8) file.replace(p + 4, 8, be32(rateNum) + be32(rateDen));
        if (tag == 0x3002 && len == 8)
          file.replace(p + 4, 8, be32(static_cast<uint32_t>(frames >> 32)) +
                                     be32(static_cast<uint32_t>(frames)));
        p += 4 + len;
      }
      descriptor = true;
      return false;
    }
    if (std::memcmp(file.data() + key, kWaveElementPrefix, sizeof kWaveElementPrefix) == 0) {
      file.replace(key, 16, mxfKey(kSoundElementKey));
      element = true;
      return true;
    }
    return false;
  });
  return descriptor && element;
}

}  // namespace kelvo::test
