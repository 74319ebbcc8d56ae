// The written movies as MediaInfo and GStreamer's qtdemux read them, when they are installed:
// frame rate, frame count, scan order, sound rate and the start timecode.
#include <gtest/gtest.h>

#include <optional>

#include "tests/containers/quicktime/mov_cases.h"

namespace kelvo::test {
namespace {

class MovOtherReaders : public ::testing::TestWithParam<MovieCase> {
 protected:
  void SetUp() override {
    if (!programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg not on PATH";
    frames = makeDvFrames(dir, GetParam().kind, kFrames);
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames)) << "ffmpeg made no DV frames";
    path = dir.file("movie.mov");
    sound = writeMovie(path, GetParam(), frames).second;
    ASSERT_FALSE(sound.empty());
  }
  TempDir dir;
  std::vector<std::string> frames;
  std::string path, sound;
};

std::string mediaInfo(const std::string& path, const std::string& inform) {
  auto r = runProgram({"mediainfo", "--Inform=" + inform, path});
  if (!r || r->exitCode != 0) return "mediainfo failed";
  std::string out = r->output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST_P(MovOtherReaders, MediaInfo) {
  if (!programOnPath("mediainfo")) GTEST_SKIP() << "mediainfo not on PATH";
  const MovieCase& c = GetParam();
  const char* order = c.kind == DvKind::kDvHd1080 ? "TFF" : "BFF";  // as the writer wrote
  EXPECT_EQ(mediaInfo(path, "Video;%Format%|%FrameRate%|%FrameCount%|%ScanType%|%ScanOrder%"),
            "DV|" + std::string(c.mediaInfoRate) + "|" + std::to_string(kFrames) + "|Interlaced|" +
                order);
  EXPECT_EQ(mediaInfo(path, "Audio;%SamplingRate%|%Channel(s)%|%BitDepth%"),
            std::to_string(c.soundRate) + "|2|16");
  EXPECT_EQ(mediaInfo(path, "Other;%Type%|%TimeCode_FirstFrame%"),
            "Time code|" + std::string(c.timecode));
}

TEST_P(MovOtherReaders, GStreamerQtdemux) {
  if (!programOnPath("gst-launch-1.0")) GTEST_SKIP() << "gst-launch-1.0 not on PATH";
  const MovieCase& c = GetParam();
  const std::string videoOut = dir.file("video.bin"), soundOut = dir.file("sound.bin");
  // gst-launch prints the negotiated caps from its bus as they are notified; a pipeline that
  // reaches its end quickly may exit before the sound pad's line is printed. Run it again
  // (at most three times) until both pads' caps are in the log.
  const std::string soundCaps = "rate=(int)" + std::to_string(c.soundRate);
  std::optional<ProgramResult> r;
  for (int attempt = 0; attempt < 3; ++attempt) {
    r = runProgram({"gst-launch-1.0", "-v", "filesrc", "location=" + path, "!", "qtdemux",
                    "name=d", "d.video_0", "!", "queue", "!", "filesink", "location=" + videoOut,
                    "d.audio_0", "!", "queue", "!", "filesink", "location=" + soundOut});
    ASSERT_TRUE(r.has_value());
    if (r->exitCode != 0 || r->output.find(soundCaps) != std::string::npos) break;
  }
  EXPECT_EQ(r->exitCode, 0);
  const std::string& log = r->output;
  EXPECT_NE(log.find("framerate=(fraction)" + std::string(c.gstRate)), std::string::npos) << log;
  EXPECT_NE(log.find(soundCaps), std::string::npos);
  EXPECT_NE(log.find(c.soundFormat == FourCC("twos") ? "S16BE" : "S16LE"), std::string::npos);
  std::string video;
  for (const std::string& f : frames) video += f;
  EXPECT_TRUE(readFile(videoOut) == video) << "frame bytes differ";
  EXPECT_TRUE(readFile(soundOut) == sound) << "sound bytes differ";
}

INSTANTIATE_TEST_SUITE_P(Rates, MovOtherReaders, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::test
