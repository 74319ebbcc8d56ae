// The sound formats an AVI output can carry, and the refusals of the others.
#include "containers/avi/avi_wave_check.h"

#include <gtest/gtest.h>

#include "tests/containers/avi/avi_reader_test_util.h"

namespace kelvo::test {
namespace {

AviWaveFormat pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  AviWaveFormat w;
  w.formatTag = 1;
  w.channels = channels;
  w.samplesPerSec = rate;
  w.bitsPerSample = bits;
  w.blockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  w.avgBytesPerSec = rate * w.blockAlign;
  return w;
}

TEST(AviWaveCheck, RefusesFormatsNoPlayerCouldFollow) {
  struct Case {
    const char* what;
    AviWaveFormat format;
    const char* problem;  // empty: accepted
  };
  AviWaveFormat badAlign = pcm(2, 48000, 16);
  badAlign.blockAlign = 3;
  AviWaveFormat badRate = pcm(2, 48000, 16);
  badRate.avgBytesPerSec = 4000;
  AviWaveFormat mp3 = pcm(2, 48000, 0);
  mp3.formatTag = 0x55;
  mp3.blockAlign = 1;
  mp3.avgBytesPerSec = 16000;
  mp3.extraSize = 12;
  mp3.extra.assign(12, 0);
  AviWaveFormat mp3NoRate = mp3;
  mp3NoRate.avgBytesPerSec = 0;
  AviWaveFormat mp3NoAlign = mp3;
  mp3NoAlign.blockAlign = 0;
  AviWaveFormat mp3CutData = mp3;
  mp3CutData.extra.resize(4);
  AviWaveFormat mp3HugeData = mp3;
  mp3HugeData.extraSize = 60000;
  const Case cases[] = {
      {"16-bit stereo", pcm(2, 48000, 16), ""},
      {"mono 8 bits at 8 kHz", pcm(1, 8000, 8), ""},
      {"24-bit 5.1 at 96 kHz", pcm(6, 96000, 24), ""},
      {"12 bits in 2 bytes", pcm(2, 32000, 12), ""},
      {"mp3", mp3, ""},
      {"no channels", pcm(0, 48000, 16), "0 channels (1 to 8 can be copied)"},
      {"65535 channels", pcm(65535, 48000, 16), "65535 channels (1 to 8 can be copied)"},
      {"rate 0", pcm(2, 0, 16), "a sample rate of 0 Hz (1000 to 768000 Hz can be copied)"},
      {"rate 0xFFFFFFFF", pcm(2, 0xFFFFFFFF, 16),
       "a sample rate of 4294967295 Hz (1000 to 768000 Hz can be copied)"},
      {"0 bits", pcm(2, 48000, 0), "0 bits per sample (1 to 32 can be copied)"},
      {"block align", badAlign, "a block align of 3 bytes, where 2 channels of 16 bits take 4"},
      {"bytes per second", badRate,
       "4000 bytes per second, where 48000 Hz of 4-byte samples take 192000"},
      {"mp3 without data rate", mp3NoRate, "0 bytes per second"},
      {"mp3 without block align", mp3NoAlign, "a block align of 0 bytes"},
      {"mp3 data cut short", mp3CutData,
       "a format that announces 12 bytes of format data, of which the file holds 4"},
      {"mp3 data beyond any room", mp3HugeData,
       "60000 bytes of format data (at most 2048 can be copied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(waveFormatProblem(c.format), c.problem);
  }
}

// The whole refusal names the problem; a source without sound has nothing to refuse.
TEST(AviWaveCheck, SourceRefusal) {
  AviSpec silent = smallClip(1);
  silent.audioStream = false;
  AviFile a(buildAvi(silent));
  AviSource src;
  ASSERT_EQ(src.openAviSource(a.path), 0);
  EXPECT_EQ(aviSoundRefusal(src), "");

  AviSpec broken = smallClip(1);
  broken.channels = 0;
  AviFile b(buildAvi(broken));
  ASSERT_EQ(src.openAviSource(b.path), 0);
  EXPECT_EQ(aviSoundRefusal(src),
            "The AVI sound cannot be copied: 0 channels (1 to 8 can be copied)");
}

}  // namespace
}  // namespace kelvo::test
