// The sound of DV frames: the 12-bit expansion and the checks of the AAUX source pack. The
// sample shuffle itself is checked against the ffmpeg command line's decode in tests/cli.
#include "filters/dv_frame_audio.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvo {
namespace {

TEST(DvFrameAudio, TwelveBitCodesExpandPiecewiseAndSymmetrically) {
  struct Case {
    uint16_t code;
    int16_t value;
  };
  const Case cases[] = {
      {0x000, 0},     {0x1FF, 511},   {0x200, 512},   {0x2FF, 1022},   {0x300, 1024},
      {0x6FF, 16352}, {0x700, 16384}, {0x7FF, 32704}, {0xFFF, -1},     {0xE00, -512},
      {0xDFF, -513},  {0xD00, -1023}, {0xCFF, -1025}, {0x801, -32641},
  };
  for (const Case& c : cases) EXPECT_EQ(expandDv12BitSample(c.code), c.value) << std::hex << c.code;
  // Every step keeps the order of the codes, and -1 meets 0.
  EXPECT_LT(expandDv12BitSample(0xFFF), expandDv12BitSample(0x000));
  for (int code = 0x801; code < 0xFFF; ++code) {
    const int next = code + 1;
    EXPECT_LT(expandDv12BitSample(static_cast<uint16_t>(code)),
              expandDv12BitSample(static_cast<uint16_t>(next)));
  }
  for (int code = 0; code < 0x7FF; ++code) {
    EXPECT_LT(expandDv12BitSample(static_cast<uint16_t>(code)),
              expandDv12BitSample(static_cast<uint16_t>(code + 1)));
  }
}

// A 525-line frame whose first sequence holds an AAUX source pack with pc1 and pc4.
std::vector<uint8_t> frameWithPack(uint8_t pc1, uint8_t pc4, bool pal = false) {
  std::vector<uint8_t> frame(pal ? 144000 : 120000, 0);
  frame[3] = pal ? 0xBF : 0x3F;
  uint8_t* pack = frame.data() + 480 + 3 * 1280 + 3;  // audio block 3 of sequence 0
  pack[0] = 0x50;
  pack[1] = pc1;
  pack[4] = pc4;
  return frame;
}

TEST(DvFrameAudio, TheSourcePackGivesRateWordAndSampleCount) {
  DvAudioFormat f;
  ASSERT_TRUE(readDvAudioFormat(frameWithPack(0xC0 | 22, 0x00).data(), 120000, f));
  EXPECT_EQ(f.sampleRate, 48000);
  EXPECT_EQ(f.bits, 16);
  EXPECT_EQ(f.samples, 1602);
  EXPECT_FALSE(f.is625);
  ASSERT_TRUE(readDvAudioFormat(frameWithPack(24, 0x00, true).data(), 144000, f));
  EXPECT_EQ(f.samples, 1920);
  EXPECT_TRUE(f.is625);
  ASSERT_TRUE(readDvAudioFormat(frameWithPack(15, 0x11).data(), 120000, f));
  EXPECT_EQ(f.sampleRate, 32000);
  EXPECT_EQ(f.bits, 12);
  EXPECT_EQ(f.samples, 1068);
  ASSERT_TRUE(readDvAudioFormat(frameWithPack(18, 0x08).data(), 120000, f));
  EXPECT_EQ(f.sampleRate, 44100);
  EXPECT_EQ(f.samples, 1470);
}

TEST(DvFrameAudio, FramesWithoutReadableSoundAreRefused) {
  DvAudioFormat f;
  std::vector<uint8_t> frame = frameWithPack(22, 0x00);
  EXPECT_FALSE(readDvAudioFormat(frame.data(), 119999, f)) << "not a DV25 size";
  frame[3] = 0xBF;
  EXPECT_FALSE(readDvAudioFormat(frame.data(), 120000, f)) << "the header says 625 lines";
  EXPECT_FALSE(readDvAudioFormat(frameWithPack(22, 0x18).data(), 120000, f)) << "rate code 3";
  EXPECT_FALSE(readDvAudioFormat(frameWithPack(22, 0x02).data(), 120000, f)) << "20-bit words";
  EXPECT_FALSE(readDvAudioFormat(frameWithPack(22, 0x01).data(), 120000, f)) << "12-bit at 48 kHz";
  EXPECT_FALSE(readDvAudioFormat(frameWithPack(63, 0x00).data(), 120000, f)) << "1643 samples";
  std::vector<uint8_t> silent(120000, 0);
  silent[3] = 0x3F;
  EXPECT_FALSE(readDvAudioFormat(silent.data(), silent.size(), f)) << "no source pack";
}

}  // namespace
}  // namespace kelvo
