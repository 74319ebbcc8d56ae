// DV + PCM + timecode movies written by the movie writer and read back by ffprobe and ffmpeg:
// codec, time scale, exact frame rate, frame count, sound rate and length, timecode, and the
// frame and sound bytes themselves.
#include <gtest/gtest.h>

#include "tests/containers/quicktime/mov_cases.h"

namespace kelvo::test {
namespace {

class MovReadBack : public ::testing::TestWithParam<MovieCase> {
 protected:
  void SetUp() override {
    if (!programOnPath("ffprobe") || !programOnPath("ffmpeg"))
      GTEST_SKIP() << "ffprobe/ffmpeg not on PATH";
  }
  TempDir dir;
};

TEST_P(MovReadBack, FfprobeSeesTheTracksAsWritten) {
  const MovieCase& c = GetParam();
  auto frames = makeDvFrames(dir, c.kind, kFrames);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames)) << "ffmpeg made no DV frames";
  const std::string path = dir.file("movie.mov");
  auto [video, sound] = writeMovie(path, c, frames);
  ASSERT_FALSE(video.empty());

  auto v = probeStream(path, "v:0");
  EXPECT_EQ(v["codec_name"], "dvvideo");
  EXPECT_EQ(v["codec_tag_string"], dvKindInfo(c.kind).tag);
  EXPECT_EQ(v["width"], std::to_string(dvKindInfo(c.kind).width));
  EXPECT_EQ(v["height"], std::to_string(dvKindInfo(c.kind).height));
  EXPECT_EQ(v["time_base"], "1/" + std::to_string(c.timeScale));
  EXPECT_EQ(v["r_frame_rate"], c.rate);
  EXPECT_EQ(v["avg_frame_rate"], c.rate);
  EXPECT_EQ(v["nb_read_frames"], std::to_string(kFrames));
  EXPECT_EQ(v["duration_ts"], std::to_string(kFrames * c.frameDuration));
  if (c.ffprobeTimecode)
    EXPECT_EQ(v["TAG:timecode"], c.timecode);
  else
    EXPECT_EQ(v.count("TAG:timecode"), 0u);

  auto a = probeStream(path, "a:0");
  const bool big = c.soundFormat == FourCC("twos");
  EXPECT_EQ(a["codec_name"], big ? "pcm_s16be" : "pcm_s16le");
  EXPECT_EQ(a["sample_rate"], std::to_string(c.soundRate));
  EXPECT_EQ(a["channels"], "2");
  EXPECT_EQ(a["duration_ts"], std::to_string(sound.size() / 4));

  EXPECT_TRUE(copiedStream(path, "v:0", "rawvideo") == video) << "frame bytes differ";
  EXPECT_TRUE(copiedStream(path, "a:0", big ? "s16be" : "s16le") == sound) << "sound bytes differ";
}

INSTANTIATE_TEST_SUITE_P(Rates, MovReadBack, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::test
