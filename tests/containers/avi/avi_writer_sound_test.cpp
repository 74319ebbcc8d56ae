// The output's sound stream: its chunk id, its header for PCM of any layout and for sound copied
// as it is (MP3), and header values that stay in range for any frame count.
#include <gtest/gtest.h>

#include "containers/avi/avi_reader.h"
#include "tests/containers/avi/avi_writer_test_util.h"

namespace kelvo::test {
namespace {

constexpr int kStrhScale = 20, kStrhRate = 24, kStrhLength = 32, kStrhSampleSize = 44;

struct SoundCase {
  const char* what;
  AviAudioFormat format;
  std::vector<uint32_t> chunkSizes;
  // Expected header values.
  uint32_t scale, rate, sampleSize, length;
  uint16_t tag, blockAlign;
  uint32_t bytesPerSec;
};

AviAudioFormat mp3(bool withUnits, uint32_t sampleSize) {
  AviAudioFormat f(2, 48000, 0);
  f.formatTag = 0x55;
  f.blockAlign = 1;
  f.avgBytesPerSec = 16000;
  f.extra = {1, 0, 2, 0, 0, 0, 0xA1, 1, 1, 0, 0x71, 5};
  f.hasStreamUnits = withUnits;
  f.streamScale = 1152;
  f.streamRate = 48000;
  f.streamSampleSize = sampleSize;
  return f;
}

TEST(AviWriterSound, HeaderDescribesTheChunksWritten) {
  const SoundCase cases[] = {
      {"16-bit stereo",
       AviAudioFormat(2, 48000, 16),
       {6404, 6408},
       4,
       192000,
       4,
       3203,
       1,
       4,
       192000},
      {"16-bit mono", AviAudioFormat(1, 48000, 16), {3202, 3204}, 2, 96000, 2, 3203, 1, 2, 96000},
      {"24-bit stereo", AviAudioFormat(2, 44100, 24), {600, 606}, 6, 264600, 6, 201, 1, 6, 264600},
      // MP3 with its own units: one chunk is one frame of 1152 samples.
      {"mp3, variable chunks", mp3(true, 0), {417, 418, 417}, 1152, 48000, 0, 3, 0x55, 1, 16000},
      // MP3 without units of its own: blocks of one byte at its data rate.
      {"mp3, block units", mp3(false, 0), {417, 418}, 1, 16000, 1, 835, 0x55, 1, 16000},
  };
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("sound.avi");
    {
      AviWriter w;
      w.setAudioFormat(c.format);
      ASSERT_EQ(w.beginRgbAviOutput(path, 2, 25, 1, 2, 2), 1);
      for (uint32_t n = 0; n < c.chunkSizes.size(); ++n) {
        const auto frame = tinyFrame(n, 12);
        const auto block = audioBlock(n, c.chunkSizes[n]);
        ASSERT_EQ(w.writeAviVideoChunk(frame.data(), 12), 1);
        // Whatever id a caller passes, the chunk is the output's stream 1.
        ASSERT_EQ(w.writeAviAudioChunk(FourCC("00wb"), block.data(), c.chunkSizes[n]), 1);
      }
      ASSERT_EQ(w.finishAviOutput(), 1);
      EXPECT_EQ(w.totalAudioSamples(), c.length);
    }
    ParsedAvi f(path);
    ASSERT_FALSE(f.truncated);
    const RiffChunk& audioList = f.strl(1);
    EXPECT_EQ(f.hdrl().size, kAviHeaderListSize);
    const uint64_t as = audioList.find("strh")->payload();
    EXPECT_EQ(f.u32(as + kStrhScale), c.scale);
    EXPECT_EQ(f.u32(as + kStrhRate), c.rate);
    EXPECT_EQ(f.u32(as + kStrhSampleSize), c.sampleSize);
    EXPECT_EQ(f.u32(as + kStrhLength), c.length);
    const RiffChunk* wave = audioList.find("strf");
    ASSERT_NE(wave, nullptr);
    const uint64_t p = wave->payload();
    EXPECT_EQ(wave->size, 18u + c.format.extra.size() * (c.tag != 1));
    EXPECT_EQ(f.u16(p), c.tag);
    EXPECT_EQ(f.u16(p + 2), static_cast<uint16_t>(c.format.channels));
    EXPECT_EQ(f.u32(p + 4), static_cast<uint32_t>(c.format.sampleRate));
    EXPECT_EQ(f.u32(p + 8), c.bytesPerSec);
    EXPECT_EQ(f.u16(p + 12), c.blockAlign);
    if (c.tag != 1) {
      EXPECT_EQ(f.u16(p + 16), c.format.extra.size());
      EXPECT_EQ(f.text(p + 18, c.format.extra.size()),
                std::string(c.format.extra.begin(), c.format.extra.end()));
    }
    std::vector<std::string> ids;
    for (const RiffChunk& chunk : f.movi(0).children)
      if (chunk.id != "JUNK" && chunk.id != "ix00" && chunk.id != "ix01") ids.push_back(chunk.id);
    ASSERT_EQ(ids.size(), 2 * c.chunkSizes.size());
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], i % 2 ? "01wb" : "00db") << i;

    // Our reader takes the same format back.
    AviSource src;
    ASSERT_EQ(src.openAviSource(path), 0);
    EXPECT_EQ(src.waveFormat().formatTag, c.tag);
    EXPECT_EQ(src.waveFormat().blockAlign, c.blockAlign);
    EXPECT_EQ(src.audioStreamHeader().scale, c.scale);
  }
}

// An output begun without sound (0 channels) has the video stream alone: one stream in the main
// header, no audio stream list, no audio index; the header list keeps its size, a block handed
// to it is dropped, and our reader finds no audio stream.
TEST(AviWriterSound, NoChannelsWritesNoAudioStream) {
  TempDir dir;
  const std::string path = dir.file("silent.avi");
  {
    AviWriter w;
    w.setAudioFormat(AviAudioFormat(0, 48000, 16));
    ASSERT_EQ(w.beginRgbAviOutput(path, 3, 25, 1, 2, 2), 1);
    EXPECT_FALSE(w.hasAudioStream());
    for (uint32_t n = 0; n < 3; ++n) {
      const auto frame = tinyFrame(n, 12);
      const auto block = audioBlock(n, 64);
      ASSERT_EQ(w.writeAviVideoChunk(frame.data(), 12), 1);
      EXPECT_EQ(w.writeAviAudioChunk(kAviAudioChunkId, block.data(), 64), 1);
    }
    ASSERT_EQ(w.finishAviOutput(), 1);
    EXPECT_EQ(w.totalFrames(), 3u);
    EXPECT_EQ(w.totalAudioSamples(), 0u);
  }
  ParsedAvi f(path);
  ASSERT_FALSE(f.truncated);
  EXPECT_EQ(f.hdrl().size, kAviHeaderListSize);
  const RiffChunk* avih = f.hdrl().find("avih");
  ASSERT_NE(avih, nullptr);
  EXPECT_EQ(f.u32(avih->payload() + 24), 1u);  // streams
  EXPECT_THROW(f.strl(1), std::runtime_error);
  std::vector<std::string> ids;
  for (const RiffChunk& chunk : f.movi(0).children)
    if (chunk.id != "JUNK") ids.push_back(chunk.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"ix00", "00db", "00db", "00db"}));
  EXPECT_EQ(f.bytes.find("01wb"), std::string::npos);

  AviSource src;
  ASSERT_EQ(src.openAviSource(path), 0);
  EXPECT_FALSE(src.hasAudioStream());
  EXPECT_EQ(src.frameCount(), 3u);
}

// The end timecode of the INFO list for the largest frame counts a header can give.
TEST(AviWriterSound, EndTimecodeOfAnyFrameCount) {
  struct Case {
    uint32_t frames, scale, rate;
    const char* end;
  } cases[] = {
      {930000000, 1001, 30000, "310310000000000"},
      {0xFFFFFFFF, 0xFFFFFFFF, 1, "9223372036854775807"},  // beyond 64 bits: cut to the range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    TempDir dir;
    const std::string path = dir.file("tc.avi");
    AviBitmapHeader h;
    h.width = 2;
    h.height = 2;
    h.imageSize = 12;
    {
      AviWriter w;
      ASSERT_EQ(w.beginAviOutput(path, c.frames, c.scale, c.rate, "t", 0, h), 1);
      ASSERT_EQ(w.finishAviOutput(), 1);
    }
    const std::string bytes = readFile(path);
    const size_t at = bytes.find("TCDO");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(std::string(bytes.c_str() + at + 8), c.end);
  }
}

}  // namespace
}  // namespace kelvo::test
