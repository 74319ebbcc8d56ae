// Files made by another program: a DV-AVI and an uncompressed AVI from the ffmpeg CLI, read
// back frame by frame and checked against what ffmpeg itself takes out of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "tests/containers/avi/avi_reader_test_util.h"
#include "tests/support/run_program.h"

namespace kelvo::test {
namespace {

struct MadeClip {
  TempDir dir;
  std::string path;
  bool made = false;
};

// Makes out.avi with ffmpeg; false (the test is skipped) when ffmpeg is not there.
bool makeClip(MadeClip& clip, const std::vector<std::string>& videoArgs, const std::string& size,
              const std::string& rate) {
  if (!programOnPath("ffmpeg")) return false;
  clip.path = clip.dir.file("out.avi");
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y",
                                   "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=" + rate,
                                   "-f", "lavfi", "-i", "sine=r=48000:f=440",
                                   "-t", "0.5"};
  argv.insert(argv.end(), videoArgs.begin(), videoArgs.end());
  argv.insert(argv.end(), {"-c:a", "pcm_s16le", "-ac", "2", clip.path});
  auto r = runProgram(argv);
  clip.made = r && r->exitCode == 0;
  return true;
}

// The stream's packets back to back, as ffmpeg extracts them.
std::string ffmpegStream(const std::string& path, const std::string& map, const std::string& format) {
  auto r = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", map, "-c", "copy",
                       "-f", format, "-"});
  return r && r->exitCode == 0 ? r->output : std::string();
}

struct AllAudio : AviAudioSink {
  std::string bytes;
  int chunks = 0;
  bool audioChunk(FourCC, const uint8_t* data, size_t size) override {
    bytes.append(reinterpret_cast<const char*>(data), size);
    ++chunks;
    return true;
  }
};

void readBackAndCompare(const MadeClip& clip, uint32_t frameSize) {
  AviSource src;
  uint32_t frames = 0;
  int continuation = 0;
  ASSERT_EQ(src.openAviSource(clip.path, frames, continuation), 0);
  EXPECT_EQ(continuation, 0);
  ASSERT_GE(frames, 12u);  // 0.5 s at 25 or 29.97 frames per second
  ASSERT_LE(frames, 16u);

  AllAudio audio;
  std::string video;
  std::vector<uint8_t> buf(1 << 20);
  for (uint32_t n = 0; n < frames; ++n) {
    const int64_t r = src.readAviFrame(buf.data(), buf.size(), &audio);
    ASSERT_EQ(r, static_cast<int64_t>(frameSize)) << "frame " << n;
    video.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(r));
  }
  EXPECT_EQ(src.transferAviAudio(audio), 1);
  EXPECT_GT(audio.chunks, 0);

  EXPECT_TRUE(video == ffmpegStream(clip.path, "0:v", "rawvideo")) << "video payloads differ";
  const std::string pcm = ffmpegStream(clip.path, "0:a", "s16le");
  EXPECT_EQ(audio.bytes.size(), pcm.size());
  EXPECT_TRUE(audio.bytes == pcm) << "audio payloads differ";

  // Seeking lands on the same payloads.
  for (uint32_t n : {frames - 1, 0u, frames / 2}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(src.seekAviFrame(n), 1);
    ASSERT_EQ(src.readCurrentAviFrame(buf.data(), buf.size()), static_cast<int64_t>(frameSize));
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(buf.data()), frameSize) ==
                video.substr(static_cast<size_t>(n) * frameSize, frameSize));
  }
}

TEST(AviReaderFfmpeg, DvAviReadsBackFramesAndSound) {
  MadeClip clip;
  if (!makeClip(clip, {"-c:v", "dvvideo", "-pix_fmt", "yuv411p"}, "720x480", "30000/1001"))
    GTEST_SKIP() << "ffmpeg is not on PATH";
  ASSERT_TRUE(clip.made);
  {
    AviSource src;
    ASSERT_EQ(src.openAviSource(clip.path), 0);
    EXPECT_TRUE(src.isDv());
    EXPECT_FALSE(src.isUncompressed());
    EXPECT_FALSE(src.isInterleavedDv());
    EXPECT_EQ(src.width(), 720u);
    EXPECT_EQ(src.height(), 480u);
    EXPECT_EQ(src.rate(), 30000u);
    EXPECT_EQ(src.scale(), 1001u);
    EXPECT_EQ(src.audioChannels(), 2);
    EXPECT_EQ(src.audioSampleRate(), 48000);
    EXPECT_EQ(src.audioBitsPerSample(), 16);
  }
  readBackAndCompare(clip, 120000);
}

TEST(AviReaderFfmpeg, UncompressedAviReadsBackFrames) {
  MadeClip clip;
  if (!makeClip(clip, {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, "64x48", "25"))
    GTEST_SKIP() << "ffmpeg is not on PATH";
  ASSERT_TRUE(clip.made);
  {
    AviSource src;
    ASSERT_EQ(src.openAviSource(clip.path), 0);
    EXPECT_FALSE(src.isDv());
    EXPECT_TRUE(src.isUncompressed());
    EXPECT_EQ(src.bitsPerPixel(), 24);
    EXPECT_EQ(src.width(), 64u);
    EXPECT_EQ(src.framesPerSecond(), 25);
  }
  readBackAndCompare(clip, 64 * 48 * 3);
}

}  // namespace
}  // namespace kelvo::test
