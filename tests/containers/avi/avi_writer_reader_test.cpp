// Written AVI files read back by our own AVI reader: frames, audio and seeks across pieces.
#include <gtest/gtest.h>

#include "containers/avi/avi_reader.h"
#include "tests/containers/avi/avi_writer_test_util.h"

namespace kelvo::test {
namespace {

struct CollectingSink : AviAudioSink {
  std::string bytes;
  int chunks = 0;
  bool audioChunk(FourCC id, const uint8_t* data, size_t size) override {
    EXPECT_EQ(id, FourCC("01wb"));
    bytes.append(reinterpret_cast<const char*>(data), size);
    ++chunks;
    return true;
  }
};

std::string asString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(AviWriterReader, ThreePieceFileWithAudioReadsBackFrameByFrame) {
  TempDir dir;
  const std::string path = dir.file("long.avi");
  const uint32_t frames = 10000;
  std::string audio;
  {
    AviWriter w;
    w.setAudioFormat({2, 48000, 16});
    ASSERT_EQ(w.beginRgbAviOutput(path, frames, 30000, 1001, 4, 4), 1);
    for (uint32_t n = 0; n < frames; ++n) {
      auto frame = tinyFrame(n);
      auto block = audioBlock(n, 8 + 4 * (n % 3));
      ASSERT_EQ(w.writeAviVideoChunk(frame.data(), 48), 1);
      ASSERT_EQ(w.writeAviAudioChunk(FourCC("01wb"), block.data(),
                                     static_cast<uint32_t>(block.size())), 1);
      audio += asString(block);
    }
    ASSERT_EQ(w.finishAviOutput(), 1);
    ASSERT_EQ(w.pieceNumber(), 3u);
  }

  AviSource src;
  uint32_t frameCount = 0;
  int continuation = 0;
  ASSERT_EQ(src.openAviSource(path, frameCount, continuation), 0);
  EXPECT_EQ(frameCount, frames);
  EXPECT_EQ(continuation, 1);
  EXPECT_EQ(src.width(), 4u);
  EXPECT_EQ(src.height(), 4u);
  EXPECT_EQ(src.rate(), 30000u);
  EXPECT_EQ(src.scale(), 1001u);
  EXPECT_TRUE(src.isUncompressed());
  EXPECT_FALSE(src.isDv());
  EXPECT_EQ(src.audioChannels(), 2);
  EXPECT_EQ(src.audioSampleRate(), 48000);
  // The first piece closes on its 3500th frame, the second on its 3500th audio block.
  ASSERT_EQ(src.superIndexCount(), 3u);
  EXPECT_EQ(src.superIndexEntry(0).duration, 3500u);
  EXPECT_EQ(src.superIndexEntry(1).duration, 3499u);
  EXPECT_EQ(src.superIndexEntry(2).duration, 3001u);

  CollectingSink sink;
  uint8_t buffer[64];
  for (uint32_t n = 0; n < frames; ++n) {
    ASSERT_EQ(src.readAviFrame(buffer, sizeof buffer, &sink), 48) << n;
    ASSERT_EQ(std::string(reinterpret_cast<char*>(buffer), 48), asString(tinyFrame(n))) << n;
  }
  // The audio behind the last frame is passed by the walk to the end of the file.
  EXPECT_EQ(src.transferAviAudio(sink), 1);
  EXPECT_EQ(sink.chunks, static_cast<int>(frames));
  EXPECT_TRUE(sink.bytes == audio);

  // Seeks through the super index, in each piece and beyond the end.
  for (uint32_t n : {0u, 3499u, 3500u, 7000u, 9999u}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(src.seekAviFrame(n), 1);
    ASSERT_EQ(src.readCurrentAviFrame(buffer, sizeof buffer), 48);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 48), asString(tinyFrame(n)));
  }
  EXPECT_EQ(src.seekAviFrame(frames), 0);
  src.closeAviSource();
}

TEST(AviWriterReader, TypedOutputsReportTheirFormat) {
  struct Case {
    const char* name;
    int (*begin)(AviWriter&, const std::string&);
    bool isDv;
    bool isUncompressed;
    uint32_t width, height, frameBytes;
  } cases[] = {
      {"DV NTSC",
       [](AviWriter& w, const std::string& p) {
         return w.beginDvAviOutput(p, 2, false, 30000, 1001, false);
       },
       true, false, 720, 480, 720 * 480 * 3},
      {"DV PAL uncompressed",
       [](AviWriter& w, const std::string& p) {
         return w.beginDvAviOutput(p, 2, true, 25, 1, true);
       },
       false, true, 720, 576, 720 * 576 * 3},
      {"DVCPRO50 PAL",
       [](AviWriter& w, const std::string& p) {
         return w.beginDvcpro50AviOutput(p, 2, true, 25, 1);
       },
       false, false, 720, 576, 720 * 576 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("typed.avi");
    {
      AviWriter w;
      ASSERT_EQ(c.begin(w, path), 1);
      auto frame = tinyFrame(1, 100);
      ASSERT_EQ(w.writeAviVideoChunk(frame.data(), 100), 1);
      ASSERT_EQ(w.writeAviVideoChunk(frame.data(), 100), 1);
      ASSERT_EQ(w.finishAviOutput(), 1);
    }
    AviSource src;
    ASSERT_EQ(src.openAviSource(path), 0);
    EXPECT_EQ(src.isDv(), c.isDv);
    EXPECT_EQ(src.isUncompressed(), c.isUncompressed);
    EXPECT_EQ(src.width(), c.width);
    EXPECT_EQ(src.height(), c.height);
    EXPECT_EQ(src.frameBytes(), c.frameBytes);  // strf image size is always full RGB frames
    EXPECT_EQ(src.frameCount(), 2u);
    uint8_t buffer[128];
    EXPECT_EQ(src.readAviFrame(buffer, sizeof buffer), 100);
  }
}

TEST(AviWriterReader, FramesLargerThanTheWriteBufferKeepTheirPositions) {
  // 1920x1080 RGB frames pass the writer's gathering buffer; the header patches then land in
  // bytes already on disk.
  TempDir dir;
  const std::string path = dir.file("hd.avi");
  const uint32_t frameBytes = 1920 * 1080 * 3;
  std::vector<std::vector<uint8_t>> frames;
  for (uint32_t n = 0; n < 4; ++n) frames.push_back(tinyFrame(n, frameBytes));
  const auto block = audioBlock(9, 8008);
  {
    AviWriter w;
    ASSERT_EQ(w.beginRgbAviOutput(path, 4, 24000, 1001, 1080, 1920), 1);
    for (const auto& f : frames) {
      ASSERT_EQ(w.writeAviAudioChunk(FourCC("01wb"), block.data(), 8008), 1);
      ASSERT_EQ(w.writeAviVideoChunk(f.data(), frameBytes), 1);
    }
    ASSERT_EQ(w.finishAviOutput(), 1);
  }
  AviSource src;
  ASSERT_EQ(src.openAviSource(path), 0);
  EXPECT_EQ(src.frameCount(), 4u);
  EXPECT_EQ(src.mainHeader().suggestedBufferSize, 2 * frameBytes);
  EXPECT_EQ(src.videoStreamHeader().suggestedBufferSize, frameBytes + 16);
  std::vector<uint8_t> buffer(frameBytes);
  for (uint32_t n : {3u, 0u, 2u}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(src.seekAviFrame(n), 1);
    ASSERT_EQ(src.readCurrentAviFrame(buffer.data(), buffer.size()), frameBytes);
    EXPECT_TRUE(buffer == frames[n]);
  }
}

}  // namespace
}  // namespace kelvo::test
