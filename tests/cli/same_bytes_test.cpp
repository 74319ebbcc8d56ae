// Two runs of kelvo-cli, one after the other, of the same job on the same source give the same
// file, byte for byte, grain included: nothing in the output depends on the time or the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_runner.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

TEST(SameBytes, TwoRunsOfOneJobGiveTheSameFile) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  test::TempDir home;
  const std::string src = home.file("clip.avi");
  auto made = test::runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi",
                                "-i", "testsrc2=size=720x576:rate=25", "-f", "lavfi", "-i",
                                "sine=r=48000", "-t", "0.4", "-c:v", "dvvideo", "-pix_fmt",
                                "yuv420p", "-c:a", "pcm_s16le", "-ac", "2", src});
  ASSERT_TRUE(made && made->exitCode == 0);
  const std::string out = home.file("NEWclip.avi");
  std::string runs[2];
  for (std::string& bytes : runs) {
    const test::CliResult r = runCli({"--quiet", "--set", "deinterlace=1", "--set", "addGrain=1",
                                      "--set", "redBoost=1", src},
                                     home);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    bytes = test::readFile(out);
    fs::remove(out);
  }
  ASSERT_FALSE(runs[0].empty());
  EXPECT_TRUE(runs[0] == runs[1]) << "two runs of one job differ";
}

}  // namespace
}  // namespace kelvo
