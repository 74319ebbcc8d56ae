#include "modes/pcm_stereo16.h"

namespace kelvo {
namespace {

// One channel sample of 8 or 24 bits at p as a signed 16-bit value.
inline int16_t sample16(const SoundDescription& d, const uint8_t* p) {
  uint16_t v;
  if (d.sampleSize == 8) {
    v = static_cast<uint16_t>(p[0] << 8);
  } else if (d.bigEndian) {
    v = static_cast<uint16_t>((p[0] << 8) | p[1]);
  } else {
    v = static_cast<uint16_t>((p[2] << 8) | p[1]);
  }
  // Unsigned samples have their zero at the middle of the range.
  if (!d.isSigned) v ^= 0x8000;
  return static_cast<int16_t>(v);
}

inline void putLE16(uint8_t* p, int16_t v) {
  p[0] = static_cast<uint8_t>(static_cast<uint16_t>(v));
  p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

}  // namespace

bool convertsToStereo16(const SoundDescription& d) {
  if (d.compressed || d.isFloat || d.channels < 1) return false;
  if (d.sampleSize != 8 && d.sampleSize != 24) return false;
  const FourCC f = d.format;
  // 8-bit 'sowt' is signed, where an AVI's 8-bit sound is unsigned: it cannot go in as it is.
  if (f == FourCC("sowt")) return d.sampleSize == 8;
  return f == FourCC("raw ") || f == FourCC("twos") || f == FourCC("in24") || f == FourCC("lpcm");
}

void toStereo16(const SoundDescription& d, const uint8_t* in, int64_t frames, uint8_t* out) {
  const int bytes = d.sampleSize / 8;
  const int stride = bytes * d.channels;
  const int right = d.channels > 1 ? bytes : 0;
  for (int64_t i = 0; i < frames; ++i) {
    putLE16(out, sample16(d, in));
    putLE16(out + 2, sample16(d, in + right));
    in += stride;
    out += kStereo16BytesPerFrame;
  }
}

}  // namespace kelvo
