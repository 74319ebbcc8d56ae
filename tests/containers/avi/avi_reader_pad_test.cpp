// Chunks of odd size: files that put the RIFF pad byte behind them and older files that do not
// are both read, in the frame data and in the header lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "tests/containers/avi/avi_reader_test_util.h"

namespace kelvo::test {
namespace {

// Odd and even frame sizes mixed, odd audio blocks between them.
AviSpec oddClip(bool padded) {
  AviSpec desc;
  const size_t frameSizes[] = {41, 42, 43, 47, 39};
  const size_t audioSizes[] = {15, 0, 9, 16, 3};
  for (int i = 0; i < 5; ++i) {
    desc.frames.push_back(patternBytes(frameSizes[i], i));
    desc.audio.push_back(audioSizes[i] > 0 ? patternBytes(audioSizes[i], 50 + i) : std::string());
  }
  desc.audioAtEnd = patternBytes(7, 99);
  desc.padOddChunks = padded;
  return desc;
}

TEST(AviReaderPad, OddChunksInTheFrameDataWithAndWithoutPad) {
  struct Layout {
    const char* name;
    uint32_t framesPerPiece;
    bool superIndex;
    bool idx1;
  } layouts[] = {
      {"one piece with idx1", 0, false, true},
      {"three pieces with super index", 2, true, true},
      {"file ends behind the last chunk", 0, false, false},
  };
  for (const Layout& l : layouts) {
    for (bool padded : {true, false}) {
      SCOPED_TRACE(std::string(l.name) + (padded ? ", padded" : ", not padded"));
      AviSpec desc = oddClip(padded);
      desc.framesPerPiece = l.framesPerPiece;
      desc.withSuperIndex = l.superIndex;
      desc.withOdml = l.superIndex;
      desc.withIdx1 = l.idx1;
      AviFile f(buildAvi(desc));
      AviSource src;
      ASSERT_EQ(src.openAviSource(f.path), 0);
      ASSERT_EQ(src.frameCount(), 5u);

      CollectingAudio audio;
      int64_t code = 0;
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(readFrame(src, &code, &audio), desc.frames[i]) << "frame " << i;
        EXPECT_EQ(code, static_cast<int64_t>(desc.frames[i].size())) << "frame " << i;
      }
      EXPECT_EQ(src.transferAviAudio(audio), 1);
      std::vector<std::string> wantAudio;
      for (const std::string& a : desc.audio)
        if (!a.empty()) wantAudio.push_back(a);
      wantAudio.push_back(desc.audioAtEnd);
      EXPECT_EQ(audio.chunks, wantAudio);

      if (!l.superIndex && !l.idx1) continue;
      std::vector<uint8_t> buf(256);
      for (uint32_t n : {4u, 1u, 3u}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(src.seekAviFrame(n), 1);
        const int64_t r = src.readCurrentAviFrame(buf.data(), buf.size());
        ASSERT_EQ(r, static_cast<int64_t>(desc.frames[n].size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), r), desc.frames[n]);
      }
    }
  }
}

// A bitmap header with one byte of codec data: 41 bytes, so the strf chunk is odd-sized.
std::string oddStrfPayload() {
  std::string p = strfVideo(8, 6, 24, "FFV1", 0).substr(8);
  p.replace(0, 4, le32(41));
  return p + "\x07";
}

TEST(AviReaderPad, OddChunksInTheHeaderListsWithAndWithoutPad) {
  for (bool padded : {true, false}) {
    SCOPED_TRACE(padded ? "padded" : "not padded");
    auto c = [padded](const std::string& id, const std::string& payload) {
      return padded ? paddedChunk(id, payload) : chunk(id, payload);
    };
    // An odd strf inside the video strl, an odd JUNK between the stream lists and one between
    // the header list and the frame data: every chunk behind them must still be found.
    const std::string videoStrl = list(
        "strl", strh("vids", "FFV1", 1, 25, 2) + c("strf", oddStrfPayload()) + c("JUNK", "abc"));
    const std::string audioStrl = list("strl", strh("auds", "", 1, 22050) + strfAudio(1, 22050, 8));
    const std::string hdrl =
        list("hdrl", avih(2, 8, 6, 0, 2) + videoStrl + c("JUNK", "x") + audioStrl + odmlList(2));
    const std::string movi = list("movi", c("00dc", "first") + c("00dc", "second!"));
    AviFile f(riff("AVI ", hdrl + c("JUNK", "12345") + movi + idx1({})));

    AviSource src;
    uint32_t frames = 0;
    int continuation = 0;
    ASSERT_EQ(src.openAviSource(f.path, frames, continuation), 0);
    EXPECT_EQ(frames, 2u);
    EXPECT_EQ(continuation, 0);
    EXPECT_EQ(src.compression(), FourCC("FFV1"));
    ASSERT_EQ(src.bitmapHeader().extra.size(), 1u);
    EXPECT_EQ(src.bitmapHeader().extra[0], 7);
    EXPECT_EQ(src.audioChannels(), 1);
    EXPECT_EQ(src.audioSampleRate(), 22050);
    EXPECT_EQ(src.audioBitsPerSample(), 8);
    int64_t code = 0;
    EXPECT_EQ(readFrame(src, &code), "first");
    EXPECT_EQ(readFrame(src, &code), "second!");
  }
}

}  // namespace
}  // namespace kelvo::test
