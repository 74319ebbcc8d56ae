// Whole jobs through kelvo-cli on clips the ffmpeg command line makes, read back by ffprobe and
// ffmpeg: the picture is really made progressive, the sound arrives sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::runCli;
using test::TempDir;

constexpr int kFrames = 30;

// One second of 60 pictures a second woven into 29.97 interlaced frames, lower field first, with
// a stereo 48 kHz tone: the kind of clip a camera records.
bool make60iDvAvi(const std::string& path) {
  auto r = test::runProgram(
      {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
       "testsrc2=size=720x480:rate=60000/1001", "-f", "lavfi", "-i",
       "sine=frequency=1000:sample_rate=48000", "-frames:v", std::to_string(kFrames), "-t", "1.001",
       "-vf", "interlace=scan=bff,setsar=8/9", "-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-c:a",
       "pcm_s16le", "-ac", "2", path});
  return r && r->exitCode == 0 && fs::exists(path);
}

std::string probe(const std::string& path, const std::string& entries) {
  auto r = test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries", entries,
                             "-of", "default=nw=1", path});
  return r && r->exitCode == 0 ? r->output : std::string();
}

// The decoded sound of a file as raw 16-bit samples.
std::string decodedSound(const std::string& path, const TempDir& dir) {
  const std::string raw = dir.file("sound.raw");
  auto r = test::runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", path, "-vn",
                             "-f", "s16le", "-acodec", "pcm_s16le", raw});
  if (!r || r->exitCode != 0) return {};
  return test::readFile(raw);
}

// Luma of one decoded frame, 720 x 480 bytes.
std::string lumaOfFrame(const std::string& path, int frame, const TempDir& dir) {
  const std::string raw = dir.file("luma.raw");
  auto r = test::runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", path, "-vf",
                             "select=eq(n\\," + std::to_string(frame) + ")", "-frames:v", "1",
                             "-f", "rawvideo", "-pix_fmt", "gray", raw});
  if (!r || r->exitCode != 0) return {};
  return test::readFile(raw);
}

// How strongly odd rows stand out from the mean of their neighbours in the worst 32 x 32 block:
// high where an interlaced picture moves (combing), low for a progressive one.
double combing(const std::string& luma, int width, int height) {
  double worst = 0;
  for (int by = 0; by + 32 <= height; by += 32)
    for (int bx = 0; bx + 32 <= width; bx += 32) {
      double sum = 0;
      for (int y = by + 1; y < by + 31; y += 2)
        for (int x = bx; x < bx + 32; ++x) {
          const int above = static_cast<unsigned char>(luma[(y - 1) * width + x]);
          const int here = static_cast<unsigned char>(luma[y * width + x]);
          const int below = static_cast<unsigned char>(luma[(y + 1) * width + x]);
          sum += std::abs(here - (above + below) / 2);
        }
      worst = std::max(worst, sum / (15 * 32));
    }
  return worst;
}

struct EndToEnd : ::testing::Test {
  TempDir home;
  std::string source;
  void SetUp() override {
    if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
      GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    source = home.file("clip.avi");
    ASSERT_TRUE(make60iDvAvi(source));
  }
};

TEST_F(EndToEnd, DeinterlacedDvAviKeepsItsFramesAndSoundAndLosesItsCombing) {
  const std::string before = test::readFile(source);
  const CliResult r =
      runCli({"--quiet", "--set", "deinterlace=1", "--set", "addGrain=1", source}, home);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string result = home.file("NEWclip.avi");
  EXPECT_EQ(r.out, result + "\n");
  EXPECT_EQ(test::readFile(source), before) << "the source was changed";

  const std::string video =
      probe(result, "stream=codec_name,width,height,r_frame_rate,nb_read_frames");
  EXPECT_NE(video.find("codec_name=dvvideo\nwidth=720\nheight=480\nr_frame_rate=30000/1001\n"
                       "nb_read_frames=" + std::to_string(kFrames)),
            std::string::npos)
      << video;
  const std::string audio = probe(result, "stream=codec_name,sample_rate,channels");
  EXPECT_NE(audio.find("codec_name=pcm_s16le\nsample_rate=48000\nchannels=2"), std::string::npos)
      << audio;

  const std::string soundIn = decodedSound(source, home);
  ASSERT_FALSE(soundIn.empty());
  EXPECT_TRUE(decodedSound(result, home) == soundIn) << "the sound is not the source's";

  const std::string lumaIn = lumaOfFrame(source, 15, home);
  const std::string lumaOut = lumaOfFrame(result, 15, home);
  ASSERT_EQ(lumaIn.size(), 720u * 480u);
  ASSERT_EQ(lumaOut.size(), 720u * 480u);
  const double combedIn = combing(lumaIn, 720, 480), combedOut = combing(lumaOut, 720, 480);
  EXPECT_LT(combedOut, combedIn * 0.6) << "in " << combedIn << ", out " << combedOut;
}

TEST_F(EndToEnd, ResizedOutputOfAnotherSizeIsUncompressedWithTheSameSound) {
  TempDir out;
  const CliResult r = runCli({"--quiet", "--set", "resizeEnabled=1", "--set", "resizeWidth=360",
                              "--set", "resizeHeight=240", "--output-folder",
                              out.path().string(), source},
                             home);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string result = out.file("clip.avi");
  ASSERT_TRUE(fs::exists(result));
  const std::string video = probe(result, "stream=codec_name,width,height,nb_read_frames");
  EXPECT_NE(video.find("width=360\nheight=240\nnb_read_frames=" + std::to_string(kFrames)),
            std::string::npos)
      << video;
  EXPECT_TRUE(decodedSound(result, home) == decodedSound(source, home));
}

}  // namespace
}  // namespace kelvo
