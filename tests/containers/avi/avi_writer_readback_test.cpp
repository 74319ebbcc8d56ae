// Written AVI files read back by an independent program (ffprobe and ffmpeg, when installed).
#include <gtest/gtest.h>

#include "tests/containers/avi/avi_writer_test_util.h"
#include "tests/support/run_program.h"

namespace kelvo::test {
namespace {

// Writes a 4x4 RGB clip at 29.97; with audio, each frame is followed by one stereo block.
// Returns the frames as a top-down decoder delivers them and the audio bytes in order.
std::pair<std::string, std::string> writeClip(const std::string& path, uint32_t frames,
                                              bool withAudio) {
  std::string video, audio;
  AviWriter w;
  w.setAudioFormat({2, 48000, 16});
  if (w.beginRgbAviOutput(path, frames, 30000, 1001, 4, 4) != 1) return {};
  for (uint32_t n = 0; n < frames; ++n) {
    auto frame = tinyFrame(n);
    w.writeAviVideoChunk(frame.data(), 48);
    for (int row = 3; row >= 0; --row)  // stored bottom-up
      video.append(reinterpret_cast<const char*>(frame.data()) + 12 * row, 12);
    if (withAudio) {
      const uint32_t size = n % 2 ? 6408 : 6404;
      auto block = audioBlock(n, size);
      w.writeAviAudioChunk(FourCC("01wb"), block.data(), size);
      audio.append(block.begin(), block.end());
    }
  }
  if (w.finishAviOutput() != 1) return {};
  return {video, audio};
}

std::string probeStreams(const std::string& path) {
  auto r = runProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                       "stream=codec_type,codec_name,width,height,sample_rate,channels,"
                       "nb_read_frames",
                       "-of", "csv=p=0", path});
  return r && r->exitCode == 0 ? r->output : "ffprobe failed";
}

std::string decoded(const std::string& path, const char* stream, const char* format) {
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-i", path, "-map", stream};
  if (std::string(stream) == "0:v") {
    args.insert(args.end(), {"-pix_fmt", "bgr24"});
  }
  args.insert(args.end(), {"-f", format, "-"});
  auto r = runProgram(args);
  return r && r->exitCode == 0 ? r->output : "ffmpeg failed";
}

class AviWriterReadBack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!programOnPath("ffprobe") || !programOnPath("ffmpeg"))
      GTEST_SKIP() << "ffprobe/ffmpeg not on PATH";
  }
  TempDir dir;
};

TEST_F(AviWriterReadBack, ThreePieceFileIsReadToItsLastFrame) {
  const std::string path = dir.file("long.avi");
  auto [video, audio] = writeClip(path, 10000, false);
  ASSERT_FALSE(video.empty());
  // The audio stream is declared but holds no data.
  const std::string streams = probeStreams(path);
  EXPECT_EQ(streams.substr(0, streams.find('\n')), "rawvideo,video,4,4,10000");
  EXPECT_NE(streams.find("\npcm_s16le,audio,48000,2,"), std::string::npos) << streams;
  EXPECT_TRUE(decoded(path, "0:v", "rawvideo") == video);
}

TEST_F(AviWriterReadBack, InterleavedAudioComesBackInOrder) {
  const std::string path = dir.file("av.avi");
  auto [video, audio] = writeClip(path, 30, true);
  ASSERT_FALSE(video.empty());
  const std::string streams = probeStreams(path);
  EXPECT_EQ(streams.substr(0, streams.find('\n')), "rawvideo,video,4,4,30");
  EXPECT_TRUE(decoded(path, "0:v", "rawvideo") == video);
  EXPECT_TRUE(decoded(path, "0:a", "s16le") == audio);
}

}  // namespace
}  // namespace kelvo::test
