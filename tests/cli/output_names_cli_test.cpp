// The names kelvo-cli gives its outputs: sources that map to one name each keep an output of their
// own, in one batch and across the batches of a long list; a stream never replaces the capture
// whose name it would take; and the report says when a name was taken and which one was used.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

int frameCount(const std::string& path) {
  auto r = test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                             "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
  return r && r->exitCode == 0 ? std::atoi(r->output.c_str()) : -1;
}

bool mentions(const json& entry, const std::string& part) {
  for (const json& m : entry["messages"])
    if (m["text"].get<std::string>().find(part) != std::string::npos) return true;
  return false;
}

// Two clips of one name from two folders into one output folder, and a name with a "\" in it.
TEST(CliOutputNames, SourcesOfOneNameEachKeepTheirOwnOutput) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  TempDir home;
  fs::create_directories(home.file("d1"));
  fs::create_directories(home.file("d2"));
  fs::create_directories(home.file("out"));
  const std::string first = home.file("d1/clip.avi"), second = home.file("d2/clip.avi"),
                    odd = home.file("d1/take\\1.avi");
  ASSERT_TRUE(test::makeNtscDvAvi(first, 2));
  ASSERT_TRUE(test::makeNtscDvAvi(second, 3));
  ASSERT_TRUE(test::makeNtscDvAvi(odd, 4));
  const std::string reportPath = home.file("report.json");

  const CliResult r = runCli(
      {"--quiet", "--report", reportPath, "--output-folder", home.file("out"), first, second, odd},
      home);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string out1 = home.file("out/clip.avi"), out2 = home.file("out/NEWclip.avi"),
                    out3 = home.file("out/take\\1.avi");
  EXPECT_EQ(r.out, out1 + "\n" + out2 + "\n" + out3 + "\n");
  EXPECT_EQ(frameCount(out1), 2);
  EXPECT_EQ(frameCount(out2), 3);
  EXPECT_EQ(frameCount(out3), 4);
  EXPECT_NE(r.err.find("notice: clip.avi: " + out1 + " is the output of an earlier file"),
            std::string::npos)
      << r.err;

  const json doc = json::parse(test::readFile(reportPath), nullptr, false);
  ASSERT_TRUE(doc.is_object()) << test::readFile(reportPath);
  ASSERT_EQ(doc["entries"].size(), 3u);
  EXPECT_EQ(doc["entries"][0]["output"], out1);
  EXPECT_TRUE(doc["entries"][0]["outputNameTaken"].is_null());
  EXPECT_EQ(doc["entries"][1]["status"], "done");
  EXPECT_EQ(doc["entries"][1]["output"], out2);
  EXPECT_EQ(doc["entries"][1]["outputNameTaken"], out1);
  EXPECT_TRUE(mentions(doc["entries"][1], out2));
  EXPECT_EQ(doc["entries"][2]["output"], out3);
  EXPECT_TRUE(doc["entries"][2]["outputNameTaken"].is_null());
}

// A DVD stream beside the DV capture of the same name: the capture is kept byte for byte and the
// stream's output takes the NEW name; a second run replaces only that NEW output.
TEST(CliOutputNames, AStreamNeverReplacesTheCaptureOfItsName) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  TempDir home;
  const std::string capture = home.file("clip.avi"), stream = home.file("clip.vob");
  ASSERT_TRUE(test::makeNtscDvAvi(capture, 2));
  const auto made = test::runProgram({"ffmpeg",
                                      "-nostdin",
                                      "-v",
                                      "error",
                                      "-y",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "testsrc2=size=720x480:rate=30000/1001",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=frequency=440:sample_rate=48000",
                                      "-t",
                                      "0.5",
                                      "-c:v",
                                      "mpeg2video",
                                      "-c:a",
                                      "ac3",
                                      "-ac",
                                      "2",
                                      "-f",
                                      "dvd",
                                      stream});
  if (!made || made->exitCode != 0) GTEST_SKIP() << "ffmpeg could not make clip.vob";
  const std::string captureBytes = test::readFile(capture);

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const CliResult r = runCli({"--quiet", stream}, home);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, home.file("NEWclip.avi") + "\n");
    EXPECT_NE(r.err.find(capture + " already exists and is kept"), std::string::npos) << r.err;
    EXPECT_EQ(test::readFile(capture), captureBytes);
    EXPECT_GT(frameCount(home.file("NEWclip.avi")), 0);
    EXPECT_FALSE(fs::exists(home.file("NEWclip_2.avi")));
  }
}

// A list longer than one batch (100 files) runs as two batches; a name the first one gave is not
// given again by the second. The files between them are missing and fail at once.
TEST(CliOutputNames, ALaterBatchOfTheRunDoesNotTakeAnEarlierOutputsName) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir home;
  const std::string avi = home.file("a.avi"), dv = home.file("a.dv");
  ASSERT_TRUE(test::makeNtscDvAvi(avi, 2, false));
  const auto made = test::runProgram(
      {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", avi, "-c", "copy", "-f", "dv", dv});
  ASSERT_TRUE(made && made->exitCode == 0);
  std::vector<std::string> args{"--quiet", avi};
  for (int i = 1; i < 100; ++i) args.push_back(home.file("gone" + std::to_string(i) + ".avi"));
  args.push_back(dv);

  const CliResult r = runCli(args, home);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, home.file("NEWa.avi") + "\n" + home.file("NEWa_2.avi") + "\n");
  EXPECT_EQ(frameCount(home.file("NEWa.avi")), 2);
  EXPECT_EQ(frameCount(home.file("NEWa_2.avi")), 2);
}

}  // namespace
}  // namespace kelvo
