// Whole jobs on compressed AVI sources whose codec stores pictures out of display order
// (MPEG-4 with B-frames, H.264 as the ffmpeg CLI makes it by default): the decoder gives frame
// k's picture only after later samples, yet frame k of the output is picture k of the source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/convert_avi.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::AviContents;
using test::ModeJob;
using test::readAviContents;

constexpr int kFrames = 14;
constexpr size_t kPictureBytes = 320 * 240 * 3;

// Each frame one grey level, 12 levels apart, with a tone beside it.
bool makeLateAvi(const std::string& path, const std::vector<std::string>& codec) {
  std::vector<std::string> args{"-f",
                                "lavfi",
                                "-i",
                                "color=c=black:size=320x240:rate=30000/1001,format=yuv420p,"
                                "geq=lum='16+12*N':cb=128:cr=128",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=r=48000:f=440",
                                "-frames:v",
                                std::to_string(kFrames),
                                "-shortest"};
  args.insert(args.end(), codec.begin(), codec.end());
  args.insert(args.end(), {"-c:a", "pcm_s16le", "-ac", "2", path});
  return test::runFfmpeg(args);
}

// Every decoded video frame of path as ffmpeg gives it, one per stored frame (no frames repeated
// or dropped to fit a frame rate), top-down B, G, R.
std::string decodedFrames(const std::string& path) {
  const auto r = test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i",
                                   path, "-map", "0:v", "-fps_mode", "passthrough", "-f",
                                   "rawvideo", "-pix_fmt", "bgr24", "-"});
  return r && r->exitCode == 0 ? r->output : std::string();
}

// Mean byte of picture n of frames packed back to back.
double level(const std::string& frames, size_t n) {
  double sum = 0;
  for (size_t i = n * kPictureBytes; i < (n + 1) * kPictureBytes; ++i)
    sum += static_cast<uint8_t>(frames[i]);
  return sum / kPictureBytes;
}

struct Codec {
  const char* name;
  std::vector<std::string> args;
};
const Codec kCodecs[] = {{"MPEG-4 with B-frames", {"-c:v", "mpeg4", "-bf", "2", "-q:v", "2"}},
                         {"H.264, ffmpeg's defaults", {"-c:v", "libx264"}}};

TEST(LatePictures, EveryFrameIsItsOwnPictureWithItsSound) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  for (const Codec& c : kCodecs) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string src = dir.file("late.avi");
    ASSERT_TRUE(makeLateAvi(src, c.args));
    ModeJob job(src, dir.path().string());
    ASSERT_EQ(convertAviToAvi(job.ctx), 1) << job.messages();
    EXPECT_EQ(job.job.jobFailed, 0) << job.messages();

    const AviContents in = readAviContents(src);
    const AviContents out = readAviContents(job.ctx.outputPath);
    ASSERT_TRUE(out.isUncompressed);
    ASSERT_EQ(out.frames.size(), static_cast<size_t>(kFrames));
    EXPECT_TRUE(out.audio == in.audio)
        << "audio bytes differ: " << out.audio.size() << " vs " << in.audio.size();

    // ffmpeg's own decode of the source, frame by frame, and of our output.
    const std::string theirs = decodedFrames(src), ours = decodedFrames(job.ctx.outputPath);
    ASSERT_EQ(theirs.size(), kFrames * kPictureBytes);
    ASSERT_EQ(ours.size(), theirs.size());
    for (int n = 0; n < kFrames; ++n) {
      EXPECT_NEAR(level(ours, n), level(theirs, n), 1.5) << "frame " << n;
      if (n > 0) EXPECT_GT(level(ours, n), level(ours, n - 1) + 8) << "frame " << n;
    }
  }
}

// Data cut short inside such a file still ends the job with the reader's message.
TEST(LatePictures, CutShortSourceFailsWithItsMessage) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string whole = dir.file("whole.avi");
  ASSERT_TRUE(makeLateAvi(whole, kCodecs[0].args));
  const std::string bytes = test::readFile(whole);
  const std::string src = dir.file("cut.avi");
  test::writeFile(src, bytes.substr(0, bytes.size() * 2 / 3));
  ModeJob job(src, dir.path().string());
  EXPECT_EQ(convertAviToAvi(job.ctx), 0);
  EXPECT_EQ(job.job.jobFailed, 1);
  EXPECT_NE(
      job.messages().find("error: Get AVI frame error\nPossible problem: movie file corrupted"),
      std::string::npos)
      << job.messages();
}

}  // namespace
}  // namespace kelvo
