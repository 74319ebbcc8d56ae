// Several kelvo-cli processes at once in one folder, into one output folder, and on one source:
// every output is whole and holds its own source's pictures and sound, and no file that was
// there before is lost, not even when the disk fills up. The outputs are read back by ffprobe
// and ffmpeg.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/work_file.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::runCli;
using test::TempDir;

// Sources that differ in every way a mix-up would show: picture, length and tone.
struct Clip {
  const char* name;
  const char* pattern;  // lavfi source of the pictures
  int frames;
  int toneHz;
};
constexpr Clip kClips[] = {
    {"a.avi", "testsrc2", 20, 300},
    {"b.avi", "smptebars", 24, 500},
    {"c.avi", "rgbtestsrc", 28, 700},
    {"d.avi", "mandelbrot", 32, 900},
};

bool makeClip(const std::string& path, const Clip& c) {
  const double seconds = c.frames * 1001.0 / 30000.0;
  auto r = test::runProgram(
      {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
       std::string(c.pattern) + "=size=720x480:rate=30000/1001", "-f", "lavfi", "-i",
       "sine=frequency=" + std::to_string(c.toneHz) + ":sample_rate=48000", "-frames:v",
       std::to_string(c.frames), "-t", std::to_string(seconds), "-c:v", "dvvideo", "-pix_fmt",
       "yuv411p", "-c:a", "pcm_s16le", "-ac", "2", path});
  return r && r->exitCode == 0 && fs::exists(path);
}

int frameCount(const std::string& path) {
  auto r = test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                             "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
  return r && r->exitCode == 0 ? std::atoi(r->output.c_str()) : -1;
}

// The decoded sound as 16-bit samples; empty when it cannot be read.
std::string sound(const std::string& path, const TempDir& scratch) {
  const std::string raw = scratch.file(fs::path(path).filename().string() + ".pcm");
  auto r = test::runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", path, "-vn",
                             "-f", "s16le", "-acodec", "pcm_s16le", raw});
  return r && r->exitCode == 0 ? test::readFile(raw) : std::string();
}

// Luma of one decoded frame, 720 x 480 bytes.
std::string luma(const std::string& path, int frame, const TempDir& scratch) {
  const std::string raw = scratch.file(fs::path(path).filename().string() + ".y");
  auto r = test::runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", path, "-vf",
                             "select=eq(n\\," + std::to_string(frame) + ")", "-frames:v", "1",
                             "-f", "rawvideo", "-pix_fmt", "gray", raw});
  return r && r->exitCode == 0 ? test::readFile(raw) : std::string();
}

double meanDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
  return sum / static_cast<double>(a.size());
}

// Runs one kelvo-cli per argument list, all at once, each with a home of its own.
std::vector<CliResult> runAtOnce(const std::vector<std::vector<std::string>>& runs) {
  std::vector<std::unique_ptr<TempDir>> homes;
  for (size_t i = 0; i < runs.size(); ++i) homes.push_back(std::make_unique<TempDir>());
  std::vector<CliResult> results(runs.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < runs.size(); ++i)
    threads.emplace_back([&, i] { results[i] = runCli(runs[i], *homes[i]); });
  for (std::thread& t : threads) t.join();
  return results;
}

// Names in folder that are batch work files.
std::vector<std::string> workFilesIn(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (isWorkFileName(e.path().filename().string())) found.push_back(e.path().string());
  return found;
}

class SideBySide : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe")) return;
    made_ = new TempDir();
    for (const Clip& c : kClips)
      if (!makeClip(made_->file(c.name), c)) return;
    ready_ = true;
  }
  static void TearDownTestSuite() {
    delete made_;
    made_ = nullptr;
  }
  void SetUp() override {
    if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
      GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    ASSERT_TRUE(ready_) << "could not make the test clips";
    for (const Clip& c : kClips) fs::copy_file(made_->file(c.name), src.file(c.name));
    // Files the runs must leave as they are, among them one with the old fixed work name.
    test::writeFile(src.file("newmovie.avi"), "a user's file");
    test::writeFile(src.file("notes.txt"), "keep me");
  }

  // output holds clip's frames and sound, and its pictures are clip's and no other clip's.
  void expectHoldsClip(const std::string& output, const Clip& clip) {
    SCOPED_TRACE(output);
    ASSERT_TRUE(fs::exists(output));
    EXPECT_EQ(frameCount(output), clip.frames);
    const std::string soundOut = sound(output, scratch);
    EXPECT_FALSE(soundOut.empty());
    EXPECT_TRUE(soundOut == sound(made_->file(clip.name), scratch)) << "not the source's sound";
    const int frame = clip.frames - 1;
    const std::string pictureOut = luma(output, frame, scratch);
    for (const Clip& other : kClips) {
      const double d = meanDifference(pictureOut, luma(made_->file(other.name), frame, scratch));
      if (&other == &clip) {
        EXPECT_LT(d, 4.0) << "not the source's last picture";
      } else if (other.frames > frame) {
        EXPECT_GT(d, 8.0) << "looks like " << other.name;
      }
    }
  }
  void expectNothingLost() {
    EXPECT_EQ(test::readFile(src.file("newmovie.avi")), "a user's file");
    EXPECT_EQ(test::readFile(src.file("notes.txt")), "keep me");
    for (const Clip& c : kClips)
      EXPECT_TRUE(test::readFile(src.file(c.name)) == test::readFile(made_->file(c.name)))
          << c.name << " was changed";
    EXPECT_TRUE(workFilesIn(src.path()).empty());
  }

  static TempDir* made_;
  static bool ready_;
  TempDir src, scratch;
};

TempDir* SideBySide::made_ = nullptr;
bool SideBySide::ready_ = false;

TEST_F(SideBySide, FourRunsInOneFolderEachMakeTheirOwnWholeOutput) {
  std::vector<std::vector<std::string>> runs;
  for (const Clip& c : kClips) runs.push_back({"--quiet", src.file(c.name)});
  const std::vector<CliResult> results = runAtOnce(runs);
  for (size_t i = 0; i < results.size(); ++i) {
    const std::string output = src.file(std::string("NEW") + kClips[i].name);
    EXPECT_EQ(results[i].exitCode, 0) << results[i].err;
    EXPECT_EQ(results[i].out, output + "\n");
    expectHoldsClip(output, kClips[i]);
  }
  expectNothingLost();
}

TEST_F(SideBySide, FourRunsIntoOneOutputFolderEachMakeTheirOwnWholeOutput) {
  TempDir out;
  test::writeFile(out.file("newmovie.avi"), "already here");
  std::vector<std::vector<std::string>> runs;
  for (const Clip& c : kClips)
    runs.push_back({"--quiet", "--output-folder", out.path().string(), src.file(c.name)});
  const std::vector<CliResult> results = runAtOnce(runs);
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].exitCode, 0) << results[i].err;
    expectHoldsClip(out.file(kClips[i].name), kClips[i]);
  }
  EXPECT_EQ(test::readFile(out.file("newmovie.avi")), "already here");
  EXPECT_TRUE(workFilesIn(out.path()).empty());
  expectNothingLost();
}

TEST_F(SideBySide, TwoRunsOnOneSourceLeaveOneWholeOutput) {
  const Clip& clip = kClips[3];
  const std::string older = src.file(std::string("NEW") + clip.name);
  test::writeFile(older, "an older output");
  const std::vector<CliResult> results =
      runAtOnce({{"--quiet", src.file(clip.name)}, {"--quiet", src.file(clip.name)}});
  for (const CliResult& r : results) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, older + "\n");
  }
  expectHoldsClip(older, clip);
  expectNothingLost();
}

TEST_F(SideBySide, AnOutputThatWouldReplaceALaterEntryIsRefused) {
  // NEWa.avi is the output of a.avi and also the next entry: the first entry is refused before
  // anything is written, and the second is converted as it was.
  const std::string second = src.file("NEWa.avi");
  fs::copy_file(src.file("b.avi"), second);
  const CliResult r = runCli({"--quiet", src.file("a.avi"), second}, scratch);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("would replace " + second), std::string::npos) << r.err;
  EXPECT_EQ(r.out, src.file("NEWNEWa.avi") + "\n");
  EXPECT_TRUE(test::readFile(second) == test::readFile(src.file("b.avi")));
  expectHoldsClip(src.file("NEWNEWa.avi"), kClips[1]);
  expectNothingLost();

  // The same when the later entry falls into a later batch of the run (a batch takes 100).
  fs::remove(src.file("NEWNEWa.avi"));
  std::vector<std::string> args{"--quiet", src.file("a.avi")};
  for (int i = 0; i < 99; ++i) args.push_back(src.file("missing" + std::to_string(i) + ".avi"));
  args.push_back(second);
  const CliResult longer = runCli(args, scratch);
  EXPECT_EQ(longer.exitCode, 1);
  EXPECT_NE(longer.err.find("would replace " + second), std::string::npos) << longer.err;
  EXPECT_TRUE(test::readFile(second) == test::readFile(src.file("b.avi")));
  EXPECT_EQ(longer.out, src.file("NEWNEWa.avi") + "\n");
  expectNothingLost();
}

TEST_F(SideBySide, AFullDiskLeavesNoWorkFileAndKeepsTheOlderOutput) {
  // A file-size limit stands in for a full disk: writes past it fail as they would there. The
  // limit and the ignored signal are inherited by the kelvo-cli process.
  const std::string older = src.file("NEWa.avi");
  test::writeFile(older, "an older output");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 1 << 20;
  void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const CliResult r = runCli({"--quiet", src.file("a.avi")}, scratch);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);

  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Write AVI file error"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(test::readFile(older), "an older output");
  expectNothingLost();
}

}  // namespace
}  // namespace kelvo
