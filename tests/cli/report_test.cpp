// kelvo-cli --report: one JSON object per file with its status, output, messages and frames,
// on disk after every entry, and the signals that stop a run as Ctrl-C does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/cli/cli_runner.h"
#include "tests/cli/dv_clips.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::CliResult;
using test::runCli;
using test::TempDir;

json readReport(const std::string& path) {
  return json::parse(test::readFile(path), nullptr, /*allow_exceptions=*/false);
}

// The kinds and texts of an entry's messages, one "kind: text" line each.
std::string messageLines(const json& entry) {
  std::string out;
  for (const json& m : entry["messages"]) {
    out += m["kind"].get<std::string>() + ": " + m["text"].get<std::string>() + "\n";
  }
  return out;
}

TEST(CliReport, AccountsForEveryFileWithItsStatusOutputAndMessages) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir home;
  const std::string good = home.file("clip.avi");
  ASSERT_TRUE(test::makeNtscDvAvi(good, 4));
  const std::string missing = home.file("gone.avi");
  const std::string tooLong = home.file(std::string(260, 'x') + ".avi");
  const std::string reportPath = home.file("report.json");

  const CliResult r = runCli({"--quiet", "--report", reportPath, good, missing, tooLong}, home);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const json doc = readReport(reportPath);
  ASSERT_TRUE(doc.is_object()) << test::readFile(reportPath);
  EXPECT_EQ(doc["format"], "kelvo-cli report");
  EXPECT_EQ(doc["version"], 1);
  EXPECT_EQ(doc["complete"], true);
  EXPECT_EQ(doc["exitStatus"], 1);
  ASSERT_EQ(doc["entries"].size(), 3u);

  const json& done = doc["entries"][0];
  EXPECT_EQ(done["source"], good);
  EXPECT_EQ(done["status"], "done");
  EXPECT_EQ(done["output"], home.file("NEWclip.avi"));
  EXPECT_EQ(done["framesWritten"], 4);
  EXPECT_TRUE(done["messages"].empty()) << messageLines(done);
  EXPECT_TRUE(done["seconds"].is_number());

  const json& failed = doc["entries"][1];
  EXPECT_EQ(failed["status"], "failed");
  EXPECT_TRUE(failed["output"].is_null());
  EXPECT_EQ(failed["framesWritten"], 0);
  EXPECT_EQ(messageLines(failed).rfind("error: Cannot open input file", 0), 0u)
      << messageLines(failed);

  const json& refused = doc["entries"][2];
  EXPECT_EQ(refused["status"], "refused");
  EXPECT_EQ(messageLines(refused), "error: the path has 255 characters or more\n");

  ASSERT_EQ(doc["messages"].size(), 1u);
  EXPECT_EQ(doc["messages"][0]["kind"], "status");
  EXPECT_EQ(doc["messages"][0]["text"], "Batch processing completed with errors");
  // Nothing but the report and the outputs is left in the folder.
  EXPECT_EQ(test::fileStartingWith(home.path(), ".report.json"), "");
}

// A report that would replace a source is a mistake of the command line (2); one that the
// file system refuses is not (1). Either way nothing runs.
TEST(CliReport, AReportThatWouldReplaceASourceIsAUsageErrorAndOneThatCannotBeWrittenFails) {
  TempDir home;
  const std::string src = home.file("clip.avi");
  test::writeFile(src, "not touched");
  CliResult r = runCli({"--report", src, src}, home);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("would replace a source"), std::string::npos) << r.err;
  EXPECT_EQ(test::readFile(src), "not touched");

  r = runCli({"--report", home.file("no/such/folder/r.json"), src}, home);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("cannot write the report"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Try 'kelvo-cli --help'"), std::string::npos) << r.err;
  EXPECT_EQ(test::readFile(src), "not touched");
}

// A file-size limit (ulimit -f) is met like a full disk: the write fails, the entry fails with
// the writer's message and leaves no work file, the next file still converts, and the report is
// complete. The signal the limit sends is left at its default here, as a shell leaves it.
TEST(CliReport, AFileSizeLimitFailsTheEntryLikeAFullDisk) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  for (const char* quickTime : {"0", "1"}) {
    SCOPED_TRACE(std::string("alwaysMakeQuickTime=") + quickTime);
    TempDir home;
    const std::string big = home.file("big.avi"), small = home.file("small.avi");
    ASSERT_TRUE(test::makeNtscDvAvi(big, 30));
    ASSERT_TRUE(test::makeNtscDvAvi(small, 2));
    const std::string reportPath = home.file("report.json");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limit = saved;
    limit.rlim_cur = 1 << 20;
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_DFL);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const CliResult r = runCli({"--quiet", "--report", reportPath, "--set",
                                std::string("alwaysMakeQuickTime=") + quickTime, big, small},
                               home);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(r.exitCode, 1) << r.err;
    const json doc = readReport(reportPath);
    ASSERT_TRUE(doc.is_object()) << test::readFile(reportPath);
    EXPECT_EQ(doc["complete"], true);
    EXPECT_EQ(doc["exitStatus"], 1);
    EXPECT_EQ(doc["entries"][0]["status"], "failed");
    EXPECT_TRUE(doc["entries"][0]["output"].is_null());
    EXPECT_EQ(messageLines(doc["entries"][0]).rfind("error: ", 0), 0u)
        << messageLines(doc["entries"][0]);
    EXPECT_EQ(doc["entries"][1]["status"], "done");
    EXPECT_EQ(test::fileStartingWith(home.path(), "newmovie"), "");
    EXPECT_FALSE(fs::exists(home.file("NEWbig.avi")) || fs::exists(home.file("NEWbig.mov")));
  }
}

class CliStopSignal : public ::testing::TestWithParam<int> {};

// A signal while the second of three files converts: the first stays done in the report written
// before the signal came; the second is aborted with its output closed properly; the third never
// starts.
TEST_P(CliStopSignal, EndsTheRunAsAbortedByTheUserAndKeepsTheReport) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  TempDir home;
  const std::string first = home.file("first.avi"), second = home.file("second.avi"),
                    third = home.file("third.avi");
  ASSERT_TRUE(test::makeNtscDvAvi(first, 2, false));
  ASSERT_TRUE(test::makeNtscDvAvi(second, 900, false));
  ASSERT_TRUE(test::makeNtscDvAvi(third, 2, false));
  const std::string reportPath = home.file("report.json");

  json midRun;
  bool sent = false;
  const CliResult r = runCli({"--report", reportPath, first, second, third}, home, [&](pid_t pid) {
    // The first output has been renamed and the second one's work file holds some frames.
    const std::string work = test::fileStartingWith(home.path(), "newmovie");
    std::error_code ec;
    if (!sent && fs::exists(home.file("NEWfirst.avi")) && !work.empty() &&
        fs::file_size(work, ec) > 2'000'000) {
      midRun = readReport(reportPath);
      ::kill(pid, GetParam());
      sent = true;
    }
    return true;
  });
  ASSERT_TRUE(sent) << "the conversion ended before it could be stopped";
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("Batch processing aborted by user"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(home.file("NEWsecond.avi")));
  EXPECT_FALSE(fs::exists(home.file("NEWthird.avi")));

  // What a killed run would have left: the first entry done, the rest pending.
  ASSERT_TRUE(midRun.is_object());
  EXPECT_EQ(midRun["complete"], false);
  EXPECT_TRUE(midRun["exitStatus"].is_null());
  EXPECT_EQ(midRun["entries"][0]["status"], "done");
  EXPECT_EQ(midRun["entries"][1]["status"], "pending");
  EXPECT_EQ(midRun["entries"][2]["status"], "pending");

  const json doc = readReport(reportPath);
  ASSERT_TRUE(doc.is_object());
  EXPECT_EQ(doc["complete"], true);
  EXPECT_EQ(doc["entries"][0]["status"], "done");
  EXPECT_EQ(doc["entries"][1]["status"], "aborted");
  EXPECT_TRUE(doc["entries"][1]["output"].is_null());
  EXPECT_EQ(doc["entries"][2]["status"], "aborted");
  EXPECT_NE(messageLines(doc["entries"][1]).find("status: Processing aborted"), std::string::npos)
      << messageLines(doc["entries"][1]);

  // The stopped work file was closed properly: another program reads every frame it holds.
  const std::string work = test::fileStartingWith(home.path(), "newmovie");
  ASSERT_FALSE(work.empty());
  auto probe = test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                 "stream=nb_read_frames", "-of", "csv=p=0", work});
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->exitCode, 0);
  const int frames = std::atoi(probe->output.c_str());
  EXPECT_GT(frames, 0);
  EXPECT_EQ(frames, doc["entries"][1]["framesWritten"].get<int>());
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                           return std::string(info.param == SIGINT    ? "SIGINT"
                                              : info.param == SIGTERM ? "SIGTERM"
                                                                      : "SIGHUP");
                         });

}  // namespace
}  // namespace kelvo
