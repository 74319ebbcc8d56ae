// DV + PCM + timecode movies written by the movie writer and read back by ffprobe and ffmpeg:
// codec, time scale, exact frame rate, frame count, sound rate and length, timecode, and the
// frame and sound bytes themselves.
#include <gtest/gtest.h>

#include "containers/quicktime/qt_movie_writer.h"
#include "core/result_codes.h"
#include "tests/containers/quicktime/qt_test_util.h"

namespace kelvo::test {
namespace {

struct MovieCase {
  const char* name;
  bool pal;
  int32_t timeScale;
  int32_t frameDuration;
  uint32_t soundRate;
  FourCC soundFormat;
  QtTimecode start;
  const char* rate;      // r_frame_rate and avg_frame_rate as ffprobe reduces them
  const char* timecode;  // the timecode ffprobe shows
};

const MovieCase kCases[] = {
    {"24p_48048", false, 2400, 100, 48048, FourCC("sowt"), {1, 0, 0, 0, false}, "24/1",
     "01:00:00:00"},
    {"23976_48000_twos", false, 2997, 125, 48000, FourCC("twos"), {0, 10, 20, 23, false},
     "2997/125", "00:10:20:23"},
    {"2997_drop", false, 2997, 100, 48000, FourCC("sowt"), {1, 2, 3, 4, true}, "2997/100",
     "01:02:03;04"},
    {"25", true, 2500, 100, 48000, FourCC("sowt"), {10, 0, 0, 12, false}, "25/1",
     "10:00:00:12"},
};

constexpr int kFrames = 12;

class QtMovieReadBack : public ::testing::TestWithParam<MovieCase> {
 protected:
  void SetUp() override {
    if (!programOnPath("ffprobe") || !programOnPath("ffmpeg"))
      GTEST_SKIP() << "ffprobe/ffmpeg not on PATH";
  }
  TempDir dir;
};

// Writes the case's movie: each frame followed by its share of the sound, then the timecode.
// Returns the frames and the sound bytes as written.
std::pair<std::string, std::string> writeMovie(const std::string& path, const MovieCase& c,
                                               const std::vector<std::string>& frames) {
  int result = -1;
  auto movie = QtMovieWriter::createMovieFile(path, c.timeScale, &result);
  EXPECT_EQ(result, kNoErr);
  if (!movie) return {};
  QtVideoFormat video;
  video.codec = c.pal ? FourCC("dvcp") : FourCC("dvc ");
  video.width = 720;
  video.height = c.pal ? 576 : 480;
  video.fieldOrder = QtFieldOrder::kLowerFirst;
  setDvPictureGeometry(video, false);
  QtMovieWriter::TrackId vt = -1, st = -1;
  EXPECT_EQ(movie->newVideoTrack(video, c.timeScale, &vt), kNoErr);
  QtSoundFormat sound{c.soundFormat, 2, 16, c.soundRate};
  EXPECT_EQ(movie->newSoundTrack(sound, &st), kNoErr);

  std::string allFrames, allSound;
  uint32_t soundFrames = 0;
  for (size_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(movie->addMediaSample(vt, frames[k].data(), frames[k].size(),
                                    static_cast<uint32_t>(c.frameDuration)),
              kNoErr);
    allFrames += frames[k];
    // The sound of frames 0..k, so the run lengths vary as they do in the loops.
    const uint64_t due = static_cast<uint64_t>(c.soundRate) * c.frameDuration * (k + 1) /
                         static_cast<uint64_t>(c.timeScale);
    const uint32_t n = static_cast<uint32_t>(due) - soundFrames;
    const std::string block = makeSound(soundFrames, n, c.soundFormat == FourCC("twos"));
    EXPECT_EQ(movie->addMediaSample(st, block.data(), block.size(), 1, n), kNoErr);
    allSound += block;
    soundFrames += n;
  }
  EXPECT_EQ(movie->addTimecodeTrack(vt, c.timeScale, c.frameDuration, c.start), kNoErr);
  EXPECT_EQ(movie->addMovieResource(), kNoErr);
  return {allFrames, allSound};
}

TEST_P(QtMovieReadBack, FfprobeSeesTheTracksAsWritten) {
  const MovieCase& c = GetParam();
  auto frames = makeDvFrames(dir, c.pal, kFrames);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames)) << "ffmpeg made no DV frames";
  const std::string path = dir.file("movie.mov");
  auto [video, sound] = writeMovie(path, c, frames);
  ASSERT_FALSE(video.empty());

  auto v = probeStream(path, "v:0");
  EXPECT_EQ(v["codec_name"], "dvvideo");
  EXPECT_EQ(v["codec_tag_string"], c.pal ? "dvcp" : "dvc ");
  EXPECT_EQ(v["time_base"], "1/" + std::to_string(c.timeScale));
  EXPECT_EQ(v["r_frame_rate"], c.rate);
  EXPECT_EQ(v["avg_frame_rate"], c.rate);
  EXPECT_EQ(v["nb_read_frames"], std::to_string(kFrames));
  EXPECT_EQ(v["duration_ts"], std::to_string(kFrames * c.frameDuration));
  EXPECT_EQ(v["TAG:timecode"], c.timecode);

  auto a = probeStream(path, "a:0");
  const bool big = c.soundFormat == FourCC("twos");
  EXPECT_EQ(a["codec_name"], big ? "pcm_s16be" : "pcm_s16le");
  EXPECT_EQ(a["sample_rate"], std::to_string(c.soundRate));
  EXPECT_EQ(a["channels"], "2");
  EXPECT_EQ(a["duration_ts"], std::to_string(sound.size() / 4));

  EXPECT_TRUE(copiedStream(path, "v:0", "rawvideo") == video) << "frame bytes differ";
  EXPECT_TRUE(copiedStream(path, "a:0", big ? "s16be" : "s16le") == sound)
      << "sound bytes differ";
}

INSTANTIATE_TEST_SUITE_P(Rates, QtMovieReadBack, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::test
