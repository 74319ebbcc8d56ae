#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "options/options_file.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/avi_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::runCli;
using test::TempDir;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct UsageCase {
  const char* label;
  std::vector<std::string> args;
  const char* message;  // part of stderr
};

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, IsAnErrorWithStatus2) {
  TempDir home;
  const CliResult r = runCli(GetParam().args, home);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_TRUE(contains(r.err, GetParam().message)) << r.err;
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        UsageCase{"no_files", {}, "no input files"},
        UsageCase{"unknown_flag", {"--fast", "a.avi"}, "unknown option \"--fast\""},
        UsageCase{"set_without_value", {"--set"}, "--set needs a value"},
        UsageCase{"set_without_equals", {"--set", "deinterlace", "a.avi"}, "NAME=VALUE"},
        UsageCase{
            "set_unknown_name", {"--set", "sharpen=1", "a.avi"}, "unknown option \"sharpen\""},
        UsageCase{
            "set_refused", {"--set", "blurAmount=7", "a.avi"}, "Blur Amount must be 1, 2 or 3"},
        UsageCase{"set_flicker_refused",
                  {"--set", "flickerRemoval=9", "a.avi"},
                  "Flicker Removal must be 0-4"},
        UsageCase{"set_not_a_flag", {"--set", "deinterlace=2", "a.avi"}, "must be 0 or 1"},
        UsageCase{"set_not_a_number", {"--set", "grainAmount=lots", "a.avi"}, "whole number"},
        UsageCase{"missing_config",
                  {"--config", "/nonexistent/Kelvo.cfg", "a.avi"},
                  "cannot read the options file"},
        UsageCase{"missing_output_folder",
                  {"--output-folder", "/nonexistent/dir", "a.avi"},
                  "is not a folder"},
        UsageCase{"line_break_in_name", {"a\nb.avi"}, "line break"},
        UsageCase{"compressor_unknown", {"--compressor", "xvid", "a.avi"}, "names no compressor"},
        UsageCase{"compressor_quality_range",
                  {"--compressor", "FFV1:10001", "a.avi"},
                  "a whole number from 0 to 10000"},
        UsageCase{"compressor_quality_not_a_number",
                  {"--set", "alwaysMakeQuickTime=1", "--compressor", "apcn:best", "a.mov"},
                  "a whole number from 0 to 1023"},
        UsageCase{"movie_codec_for_avi_output",
                  {"--compressor", "apcn", "a.mov"},
                  "names a QuickTime codec, but the output is an AVI file"},
        UsageCase{"avi_compressor_for_movie_output",
                  {"--set", "alwaysMakeQuickTime=1", "--compressor", "HFYU", "a.avi"},
                  "names an AVI compressor"}),
    [](const auto& info) { return std::string(info.param.label); });

// --config takes a regular file only: /dev/zero never ends, a FIFO blocks the open until a
// writer comes, a folder reads as nothing. Each is refused as a usage error before anything is
// read. A run that hangs on one is killed after a long while so that the test ends either way.
TEST(Cli, AConfigThatIsNoRegularFileIsAUsageError) {
  TempDir home;
  const std::string fifo = home.file("fifo.cfg"), folder = home.file("folder.cfg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  for (const std::string& config : {std::string("/dev/zero"), fifo, folder}) {
    SCOPED_TRACE(config);
    int polls = 0;
    const CliResult r = runCli({"--config", config, home.file("a.avi")}, home, [&](pid_t pid) {
      if (++polls < 3000) return true;
      ::kill(pid, SIGKILL);
      return false;
    });
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "cannot read the options file \"" + config +
                                    "\": not a regular file"))
        << r.err;
  }
}

TEST(Cli, HelpListsEveryOptionAndVersionAnswers) {
  TempDir home;
  const CliResult help = runCli({"--help"}, home);
  EXPECT_EQ(help.exitCode, 0);
  for (const OptionField& field : kOptionFields) {
    EXPECT_TRUE(contains(help.out, "  " + std::string(field.name) + " (default ")) << field.name;
  }
  EXPECT_TRUE(contains(help.out, "motionSensitivity (default 50): 0..1000, clamped"));
  const CliResult version = runCli({"--version"}, home);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(contains(version.out, "kelvo-cli"));
}

TEST(Cli, FilesThatCannotBeOpenedGiveStatus1AndTheirErrors) {
  TempDir home;
  const std::string missing = home.file("gone.mov");
  const CliResult r = runCli({missing}, home);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.err, "error: gone.mov: Could not open or read " + missing + "\n")) << r.err;
  EXPECT_TRUE(contains(r.err, "notice: Batch processing completed with errors")) << r.err;
  EXPECT_TRUE(contains(r.err, "no output for " + missing)) << r.err;
  EXPECT_EQ(r.out, "");
}

// A small uncompressed AVI: opened fine, refused by YUV processing.
std::string rgbAvi(const TempDir& dir) {
  test::AviSpec desc;
  desc.handler = "DIB ";
  desc.compression = "";
  desc.width = 16;
  desc.height = 16;
  desc.imageSize = 16 * 16 * 3;
  desc.frames = {test::patternBytes(desc.imageSize, 1)};
  const std::string path = dir.file("rgb.avi");
  test::writeFile(path, test::buildAvi(desc));
  return path;
}

TEST(Cli, ARefusedEntryIsPrintedAsABatchNoticeAndGivesStatus1) {
  TempDir home;
  const std::string src = rgbAvi(home);
  const CliResult r = runCli({"--set", "yuvProcessing=1", src}, home);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.err,
                       "notice (batch): rgb.avi: YUV processing (in Advanced Options) cannot be used with\n"
                       "uncompressed AVI source movie\n"))
      << r.err;
  EXPECT_FALSE(contains(r.err, "Press OK"));
  EXPECT_TRUE(contains(r.err, "Nothing to process - batch empty")) << r.err;
}

TEST(Cli, OptionsComeFromTheUserFileOrConfigAndTheFileIsNeverWritten) {
  TempDir home;
  const std::string src = rgbAvi(home);
  ProcessingOptions yuv;
  yuv.yuvProcessing = 1;
  const std::string text = formatOptionsText(yuv);

  // --config FILE
  test::writeFile(home.file("mine.cfg"), text);
  CliResult r = runCli({"--config", home.file("mine.cfg"), src}, home);
  EXPECT_TRUE(contains(r.err, "notice (batch): rgb.avi: YUV processing")) << r.err;
  EXPECT_EQ(test::readFile(home.file("mine.cfg")), text);

  // $XDG_CONFIG_HOME/Quorvid/Kelvo.cfg, and --set over it.
  fs::create_directories(home.file("config/Quorvid"));
  test::writeFile(home.file("config/Quorvid/Kelvo.cfg"), text);
  r = runCli({src}, home);
  EXPECT_TRUE(contains(r.err, "notice (batch): rgb.avi: YUV processing")) << r.err;
  r = runCli({"--set", "yuvProcessing=0", src}, home);
  EXPECT_FALSE(contains(r.err, "YUV processing")) << r.err;
  EXPECT_EQ(test::readFile(home.file("config/Quorvid/Kelvo.cfg")), text);
}

// An NTSC DV-AVI of frames frames made by the ffmpeg command line.
bool makeDvAvi(const std::string& path, int frames) {
  auto r =
      test::runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=720x480:rate=30000/1001", "-frames:v",
                        std::to_string(frames), "-c:v", "dvvideo", "-pix_fmt", "yuv411p", path});
  return r && r->exitCode == 0 && fs::exists(path);
}

TEST(Cli, ConvertsIntoNewBesideTheSourceOrIntoTheOutputFolder) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir home;
  const std::string src = home.file("clip.avi");
  ASSERT_TRUE(makeDvAvi(src, 3));

  CliResult r = runCli({"--quiet", "--set", "deinterlace=1", src}, home);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, home.file("NEWclip.avi") + "\n");
  EXPECT_TRUE(fs::exists(home.file("NEWclip.avi")));
  EXPECT_FALSE(fs::exists(home.file("newmovie.avi")));
  EXPECT_TRUE(contains(r.err, "Batch processing completed OK")) << r.err;

  TempDir out;
  r = runCli({"--output-folder", out.path().string(), src}, home);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, out.file("clip.avi") + "\n");
  EXPECT_TRUE(fs::exists(out.file("clip.avi")));

  // One good file and one missing: the good one is made, the status says not all were.
  r = runCli({src, home.file("gone.avi")}, home);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, home.file("NEWclip.avi") + "\n");
}

// The batch's work file in folder ("newmovie-<pid>-<n>.avi"), or "" when there is none.
std::string workFileIn(const TempDir& folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder.path(), ec))
    if (e.path().filename().string().rfind("newmovie-", 0) == 0) return e.path().string();
  return {};
}

TEST(Cli, InterruptStopsTheBatchAsAbortedByTheUser) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir home;
  const std::string src = home.file("long.avi");
  ASSERT_TRUE(makeDvAvi(src, 900));
  bool sent = false;
  const CliResult r = runCli({src}, home, [&](pid_t pid) {
    // Interrupt once the conversion has begun writing its output.
    if (!sent && !workFileIn(home).empty()) {
      ::kill(pid, SIGINT);
      sent = true;
    }
    return true;
  });
  ASSERT_TRUE(sent) << "the conversion ended before it could be interrupted";
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "Processing aborted\n")) << r.err;
  EXPECT_TRUE(contains(r.err, "Batch processing aborted by user")) << r.err;
  EXPECT_FALSE(fs::exists(home.file("NEWlong.avi")));
  // The stopped output was kept, named in the messages, and closed properly: another program
  // reads it.
  const std::string kept = workFileIn(home);
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(contains(r.err, "The output made before the stop is kept as " + kept)) << r.err;
  auto probe = test::runProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name",
                                 "-of", "csv=p=0", kept});
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->exitCode, 0);
  EXPECT_TRUE(contains(probe->output, "dvvideo"));
}

}  // namespace
}  // namespace kelvo
