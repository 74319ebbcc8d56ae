// The timecode and recording date packs of a DV source frame carried into a frame the DV
// encoder made.
#include "modes/dv_time_packs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "modes/dv_audio_blocks.h"
#include "platform/movie/image_codec.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

// A frame of the DV encoder: grey, so only its own packs are in the subcode and auxiliary data.
Bytes encodedFrame(bool pal) {
  const int h = pal ? 576 : 480;
  Bytes img(720 * 3 * h, 128);
  WorkingImage in{img.data(), 720, h, 720 * 3, PixelFormat::Rgb24};
  Bytes out(dvFrameBytes(pal));
  size_t size = 0;
  EXPECT_EQ(CompressImage(in, pal ? kCodecDvPal : kCodecDvNtsc, {}, out.data(), out.size(), size),
            0);
  EXPECT_EQ(size, out.size());
  return out;
}

size_t subcodePack(int seq, int block, int sync) {
  return seq * 12000 + (1 + block) * 80 + 3 + sync * 8 + 3;
}
size_t auxPack(int seq, int block, int pack) {
  return seq * 12000 + (3 + block) * 80 + 3 + pack * 5;
}

void putPack(Bytes& f, size_t at, uint8_t id, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t p[5] = {id, a, b, c, d};
  std::memcpy(&f[at], p, 5);
}

// A camera's frame: the timecode in every subcode sync block, the recording date and time in
// the auxiliary data (where a camera puts them: block 2 packs 11-12 in even sequences, block 0
// packs 2-3 in odd ones), and a recording date also placed where the encoder writes its own
// source-control pack (block 0 pack 1), which must not replace it.
Bytes cameraFrame(bool pal) {
  Bytes f(dvFrameBytes(pal), 0xFF);
  for (int s = 0; s < dvSequences(pal); ++s) {
    for (int b = 0; b < 2; ++b)
      for (int k = 0; k < 6; ++k) putPack(f, subcodePack(s, b, k), 0x13, 0x17, 0x82, 0x80, 0xC0);
    const int blk = (s & 1) ? 0 : 2, first = (s & 1) ? 2 : 11;
    putPack(f, auxPack(s, blk, first), 0x62, 0xFF, 0xC8, 0xE7, 0x24);
    putPack(f, auxPack(s, blk, first + 1), 0x63, 0xFF, 0xD8, 0xD5, 0xD9);
    putPack(f, auxPack(s, 0, 1), 0x62, 0x11, 0x22, 0x33, 0x44);
    putPack(f, auxPack(s, 1, 5), 0x70, 0x01, 0x02, 0x03, 0x04);  // a pack that is not carried
  }
  return f;
}

TEST(DvTimePacks, CarriesTimecodeAndRecordingDateIntoEmptyPlacesOnly) {
  for (bool pal : {false, true}) {
    SCOPED_TRACE(pal ? "PAL" : "NTSC");
    const Bytes source = cameraFrame(pal);
    Bytes out = encodedFrame(pal);
    const Bytes encoded = out;
    DvTimeSave save;
    saveDvTimePacks(save, source.data(), source.size(), pal);
    EXPECT_TRUE(save.any);
    restoreDvTimePacks(save, out.data(), out.size(), pal);

    Bytes want = encoded;
    for (int s = 0; s < dvSequences(pal); ++s) {
      for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 6; ++k)
          std::memcpy(&want[subcodePack(s, b, k)], &source[subcodePack(s, b, k)], 5);
      const int blk = (s & 1) ? 0 : 2, first = (s & 1) ? 2 : 11;
      for (int p : {first, first + 1})
        std::memcpy(&want[auxPack(s, blk, p)], &source[auxPack(s, blk, p)], 5);
      ASSERT_EQ(encoded[auxPack(s, 0, 1)], 0x61) << "the encoder's source-control pack";
    }
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], want[i]) << "byte " << i;
  }
}

TEST(DvTimePacks, SourceWithoutTimePacksLeavesTheEncodedFrameAsItIs) {
  Bytes source = encodedFrame(false);  // an encoder's frame carries no time
  Bytes out = encodedFrame(false);
  out[20000] ^= 1;
  const Bytes before = out;
  DvTimeSave save;
  saveDvTimePacks(save, source.data(), source.size(), false);
  EXPECT_FALSE(save.any);
  restoreDvTimePacks(save, out.data(), out.size(), false);
  EXPECT_EQ(out, before);
}

TEST(DvTimePacks, ShortFramesAreNeverOverrun) {
  const Bytes full = cameraFrame(true);
  const Bytes shortSource(full.begin(), full.begin() + 12100);  // sequence 0 and a bit
  DvTimeSave save;
  saveDvTimePacks(save, shortSource.data(), shortSource.size(), true);
  Bytes target(12100, 0xFF);
  restoreDvTimePacks(save, target.data(), target.size(), true);
  EXPECT_EQ(target[subcodePack(0, 0, 0)], 0x13);
  EXPECT_EQ(target[12000 + 83 + 3], 0xFF) << "sequence 1 was not in the source";
  Bytes tiny(100, 0xFF);
  restoreDvTimePacks(save, tiny.data(), tiny.size(), true);
  EXPECT_EQ(tiny, Bytes(100, 0xFF));
}

// A stamped frame's timecode packs all hold the new digits with the pack's own flag bits (the
// camera's colour-frame and binary-group bits); nothing else in the frame changes, and a frame
// without a timecode pack is left as it is.
TEST(DvTimePacks, StampingRewritesTheTimecodeDigitsOnly) {
  for (bool pal : {false, true}) {
    SCOPED_TRACE(pal ? "PAL" : "NTSC");
    Bytes f = cameraFrame(pal);  // packs 13 17 82 80 C0: 00:00:02:17 with flag bits set
    const Bytes before = f;
    ASSERT_TRUE(stampDvTimecode(f.data(), f.size(), pal, MovieTimecode{23, 59, 58, 9, !pal}));
    Bytes want = before;
    const uint8_t digits[5] = {0x13, static_cast<uint8_t>(pal ? 0x09 : 0x49), 0xD8, 0xD9, 0xE3};
    for (int s = 0; s < dvSequences(pal); ++s)
      for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 6; ++k) std::memcpy(&want[subcodePack(s, b, k)], digits, 5);
    for (size_t i = 0; i < f.size(); ++i) ASSERT_EQ(f[i], want[i]) << "byte " << i;
  }
  Bytes plain = encodedFrame(false);
  const Bytes before = plain;
  EXPECT_FALSE(stampDvTimecode(plain.data(), plain.size(), false, MovieTimecode{1, 0, 0, 0}));
  EXPECT_EQ(plain, before);
}

}  // namespace
}  // namespace kelvo
