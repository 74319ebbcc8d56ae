// The movie stand-in's stored sound layouts turned into the 16-bit little-endian samples the
// audio output plays.
#include <gtest/gtest.h>

#include "viewer/movie_playback_source.h"

namespace kelvo {
namespace {

TEST(MovieSound, StoredLayoutsBecomeSixteenBitLittleEndian) {
  struct Case {
    const char* what;
    int bits;
    bool bigEndian, isSigned, isFloat, compressed;
    std::vector<uint8_t> stored;
    std::vector<uint8_t> pcm;  // empty: refused
  };
  const Case cases[] = {
      {"16 LE", 16, false, true, false, false, {0x34, 0x12, 0xFE, 0xFF}, {0x34, 0x12, 0xFE, 0xFF}},
      {"16 BE", 16, true, true, false, false, {0x12, 0x34, 0xFF, 0xFE}, {0x34, 0x12, 0xFE, 0xFF}},
      {"8 unsigned", 8, false, false, false, false, {0x80, 0xFF}, {0x00, 0x00, 0x00, 0x7F}},
      {"8 signed", 8, false, true, false, false, {0x00, 0x80}, {0x00, 0x00, 0x00, 0x80}},
      {"24 BE", 24, true, true, false, false, {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF},
       {0x34, 0x12, 0xCD, 0xAB}},
      {"24 LE", 24, false, true, false, false, {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB},
       {0x34, 0x12, 0xCD, 0xAB}},
      {"float", 32, false, true, true, false, {0, 0, 0, 0, 0, 0, 0, 0}, {}},
      {"compressed", 16, false, true, false, true, {1, 2, 3, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundDescription d;
    d.channels = 2;
    d.sampleSize = c.bits;
    d.bigEndian = c.bigEndian;
    d.isSigned = c.isSigned;
    d.isFloat = c.isFloat;
    d.compressed = c.compressed;
    std::vector<uint8_t> out;
    EXPECT_EQ(appendPcm16(d, c.stored.data(), 1, out), !c.pcm.empty());
    EXPECT_EQ(out, c.pcm);
  }
}

}  // namespace
}  // namespace kelvo
