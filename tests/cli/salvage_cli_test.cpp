// kelvo-cli --salvage on a capture whose writer stopped before finishing the file: refused
// without the flag, converted up to the damage with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_runner.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// A DV-AVI written by ffmpeg to a pipe, where it cannot go back to patch its sizes and counts
// (they stay placeholders and no index is written), then cut inside a frame: what a capture
// program leaves when it is killed. Empty when ffmpeg cannot run.
std::string stoppedCapture() {
  const auto r = test::runProgram(
      {"ffmpeg",   "-nostdin", "-loglevel", "error",
       "-f",       "lavfi",    "-i",        "testsrc2=size=720x480:rate=30000/1001",
       "-f",       "lavfi",    "-i",        "sine=r=48000",
       "-t",       "0.5",      "-c:v",      "dvvideo",
       "-pix_fmt", "yuv411p",  "-c:a",      "pcm_s16le",
       "-ac",      "2",        "-f",        "avi",
       "pipe:1"});
  if (!r || r->exitCode != 0 || r->output.size() < 1000000) return {};
  return r->output.substr(0, r->output.size() * 6 / 10);
}

TEST(CliSalvage, ConvertsTheWholeFramesOfAStoppedCapture) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const std::string bytes = stoppedCapture();
  ASSERT_FALSE(bytes.empty());
  test::TempDir dir;
  const std::string src = dir.file("capture.avi");
  test::writeFile(src, bytes);
  const std::string out = dir.file("NEWcapture.avi");

  const test::CliResult refused = test::runCli({"--quiet", src}, dir);
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_NE(refused.err.find("Error: Zero-length Movie"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(out));

  const test::CliResult salvaged = test::runCli({"--quiet", "--salvage", src}, dir);
  ASSERT_EQ(salvaged.exitCode, 0) << salvaged.err;
  EXPECT_EQ(salvaged.out, out + "\n");
  const size_t at = salvaged.err.find("capture.avi: Salvaged ");
  ASSERT_NE(at, std::string::npos) << salvaged.err;
  const int kept = std::stoi(salvaged.err.substr(at + 22));
  EXPECT_GT(kept, 0);
  EXPECT_NE(salvaged.err.find("whole frames up to the damage (the header names 0 frames)"),
            std::string::npos)
      << salvaged.err;
  const auto probe =
      test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                        "-show_entries", "stream=nb_read_frames", "-of", "default=nw=1", out});
  ASSERT_TRUE(probe && probe->exitCode == 0);
  EXPECT_EQ(probe->output, "nb_read_frames=" + std::to_string(kept) + "\n");
  // The source is only read.
  EXPECT_TRUE(test::readFile(src) == bytes);

  const test::CliResult help = test::runCli({"--help"}, dir);
  EXPECT_NE(help.out.find("--salvage"), std::string::npos);
  // The Type 2 rewrite copies frames as they are; salvage has no meaning there.
  EXPECT_EQ(test::runCli({"--to-type2", "--salvage", src}, dir).exitCode, 2);
}

}  // namespace
}  // namespace kelvo
