// One kelvo-cli per file, several at once, as docs/scale-out.md runs them: through GNU parallel
// when it is installed, else through xargs -P. Every output holds its own source's frames and
// every file has its own report.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli/dv_clips.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::TempDir;

int countFrames(const std::string& path) {
  auto r = test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v",
                             "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
  return r && r->exitCode == 0 ? std::atoi(r->output.c_str()) : -1;
}

TEST(ScaleOut, OneProcessPerFileRunSideBySideWithAReportEach) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const bool parallel = test::programOnPath("parallel");
  if (!parallel && !test::programOnPath("xargs")) GTEST_SKIP() << "neither parallel nor xargs";
  TempDir home;
  // Each source its own frame count, so an output holding another's frames shows.
  const std::vector<int> frames{3, 4, 5};
  std::vector<std::string> sources;
  // All in one folder: each run's work file is its own.
  for (size_t i = 0; i < frames.size(); ++i) {
    sources.push_back(home.file("clip" + std::to_string(i + 1) + ".avi"));
    ASSERT_TRUE(test::makeNtscDvAvi(sources.back(), frames[i]));
  }
  // A file that is not there: its job fails, the others are not disturbed.
  sources.push_back(home.file("gone.avi"));

  // No user's options file: the jobs run with a home of their own.
  std::vector<std::string> argv{"env", "HOME=" + home.file("home"),
                                "XDG_CONFIG_HOME=" + home.file("config")};
  const std::vector<std::string> job{KELVO_CLI_PATH, "--quiet",        "--set", "deinterlace=1",
                                     "--report",     "{}.report.json", "{}"};
  if (parallel) {
    fs::create_directories(home.file("home"));
    argv.insert(argv.end(), {"parallel", "--will-cite", "-j", "3"});
    argv.insert(argv.end(), job.begin(), job.end());
    argv.push_back(":::");
    argv.insert(argv.end(), sources.begin(), sources.end());
  } else {
    std::string list;
    for (const std::string& s : sources) list += s + "\n";
    test::writeFile(home.file("files.txt"), list);
    argv.insert(argv.end(),
                {"xargs", "-a", home.file("files.txt"), "-d", "\n", "-P", "3", "-I", "{}"});
    argv.insert(argv.end(), job.begin(), job.end());
  }
  auto run = test::runProgram(argv);
  ASSERT_TRUE(run) << "the runner could not be started";
  // parallel counts the failed jobs; xargs says 123 when any command exited with 1 to 125.
  EXPECT_EQ(run->exitCode, parallel ? 1 : 123) << (parallel ? "parallel" : "xargs");

  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(sources[i]);
    const std::string output = home.file("NEWclip" + std::to_string(i + 1) + ".avi");
    EXPECT_EQ(countFrames(output), frames[i]);
    const json report = json::parse(test::readFile(sources[i] + ".report.json"), nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["complete"], true);
    EXPECT_EQ(report["exitStatus"], 0);
    ASSERT_EQ(report["entries"].size(), 1u);
    EXPECT_EQ(report["entries"][0]["source"], sources[i]);
    EXPECT_EQ(report["entries"][0]["status"], "done");
    EXPECT_EQ(report["entries"][0]["output"], output);
    EXPECT_EQ(report["entries"][0]["framesWritten"], frames[i]);
  }
  const json failed = json::parse(test::readFile(sources.back() + ".report.json"), nullptr, false);
  ASSERT_TRUE(failed.is_object());
  EXPECT_EQ(failed["exitStatus"], 1);
  EXPECT_EQ(failed["entries"][0]["status"], "failed");
  EXPECT_EQ(test::fileStartingWith(home.path(), "newmovie"), "") << "a work file was left";
}

}  // namespace
}  // namespace kelvo
