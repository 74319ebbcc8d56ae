// 8- and 24-bit PCM made 16-bit stereo for an AVI's sound: which layouts are taken, and the
// samples each gives, at the edges of their range.
#include "modes/pcm_stereo16.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvo {
namespace {

SoundDescription pcm(FourCC format, int channels, int bits, bool bigEndian, bool isSigned) {
  SoundDescription d;
  d.format = format;
  d.channels = channels;
  d.sampleSize = bits;
  d.bigEndian = bigEndian;
  d.isSigned = isSigned;
  d.rateHz = 44100;
  d.bytesPerFrame = channels * bits / 8;
  return d;
}

// Little-endian 16-bit stereo sample frames.
std::vector<uint8_t> stereo(std::initializer_list<std::pair<int16_t, int16_t>> frames) {
  std::vector<uint8_t> b;
  for (auto [l, r] : frames)
    for (int16_t v : {l, r}) {
      b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v)));
      b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
  return b;
}

TEST(PcmStereo16, EachLayoutGivesItsSamples) {
  struct Case {
    const char* name;
    SoundDescription d;
    std::vector<uint8_t> in;
    std::vector<uint8_t> want;
  } cases[] = {
      {"'raw ' 8-bit unsigned stereo: 128 is silence",
       pcm(FourCC("raw "), 2, 8, false, false),
       {0x80, 0x00, 0xFF, 0x81},
       stereo({{0, -32768}, {0x7F00, 0x0100}})},
      {"'twos' 8-bit signed mono fills both channels",
       pcm(FourCC("twos"), 1, 8, true, true),
       {0x00, 0x7F, 0x80},
       stereo({{0, 0}, {0x7F00, 0x7F00}, {-32768, -32768}})},
      {"'in24' big-endian stereo keeps the top 16 bits",
       pcm(FourCC("in24"), 2, 24, true, true),
       {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x01, 0x7F, 0xFF, 0xFF},
       stereo({{0x1234, -1}, {-32768, 0x7FFF}})},
      {"'lpcm' 24-bit little-endian mono",
       pcm(FourCC("lpcm"), 1, 24, false, true),
       {0x56, 0x34, 0x12, 0x01, 0x00, 0x80},
       stereo({{0x1234, 0x1234}, {-32768, -32768}})},
      {"'sowt' 8-bit is signed",
       pcm(FourCC("sowt"), 2, 8, false, true),
       {0x00, 0x80},
       stereo({{0, -32768}})},
      {"'lpcm' 8-bit of three channels keeps the first two",
       pcm(FourCC("lpcm"), 3, 8, false, true),
       {0x01, 0x02, 0x03, 0xFF, 0xFE, 0xFD},
       stereo({{0x0100, 0x0200}, {-256, -512}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(convertsToStereo16(c.d));
    const int64_t frames = static_cast<int64_t>(c.in.size()) / c.d.bytesPerFrame;
    // A guard byte behind the output shows a write past its end.
    std::vector<uint8_t> out(static_cast<size_t>(frames) * kStereo16BytesPerFrame + 1, 0xA5);
    toStereo16(c.d, c.in.data(), frames, out.data());
    EXPECT_EQ(out.back(), 0xA5);
    out.pop_back();
    EXPECT_EQ(out, c.want);
  }
}

TEST(PcmStereo16, OtherSoundIsNotTaken) {
  SoundDescription compressed = pcm(FourCC("twos"), 2, 8, true, true);
  compressed.compressed = true;
  SoundDescription floats = pcm(FourCC("lpcm"), 2, 24, false, true);
  floats.isFloat = true;
  // 'sowt' and 16-bit 'twos' have their own way into the AVI; 32-bit PCM and compressed sound
  // none.
  for (const SoundDescription& d :
       {pcm(FourCC("sowt"), 2, 16, false, true), pcm(FourCC("sowt"), 2, 24, false, true),
        pcm(FourCC("twos"), 2, 16, true, true), pcm(FourCC("in32"), 2, 32, true, true),
        pcm(FourCC("lpcm"), 2, 16, false, true), pcm(FourCC("raw "), 0, 8, false, false),
        compressed, floats})
    EXPECT_FALSE(convertsToStereo16(d)) << d.format.str() << " " << d.sampleSize;
}

}  // namespace
}  // namespace kelvo
