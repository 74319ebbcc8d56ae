// Compression named on the command line: the list, and an AVI and a QuickTime output made with
// the compressor named (or, with none named, the codec the output would have had, said once).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/driver_fixtures.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::runCli;
using test::TempDir;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CliCompressors, TheListNamesWhatEachOutputTakes) {
  TempDir home;
  const test::CliResult r = runCli({"--list-compressors"}, home);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const char* line : {"AVI output", "  full  ", "  dvsd  ", "QuickTime output", "  dvc   ",
                           "  dv50  ", "  apco  ", "  apcs  ", "  apcn  ", "  apch  ", "  ap4h  "})
    EXPECT_TRUE(contains(r.out, line)) << line << "\n" << r.out;
}

TEST(CliCompressors, AnAviCompressorMakesTheAviOutput) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe")) GTEST_SKIP();
  TempDir home;
  const std::string mov = home.file("clip.mov");
  ASSERT_TRUE(test::makeDvMovie(mov, home.file("clip.dv"), false, true, ""));
  const test::CliResult r = runCli({"--quiet", "--compressor", "FFV1", mov}, home);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto video = test::streamOf(test::probeStreams(home.file("NEWclip.avi")), "video");
  ASSERT_FALSE(video.empty());
  EXPECT_EQ(video.at("codec_name"), "ffv1");
}

// Each ProRes FourCC is coded in its own profile and chroma layout: readers take the profile
// from the FourCC and the layout from the pictures, and the two must agree.
TEST(CliCompressors, EachProResTypeIsCodedInItsOwnProfile) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe")) GTEST_SKIP();
  TempDir home;
  const std::string mov = home.file("clip.mov");
  ASSERT_TRUE(test::makeDvMovie(mov, home.file("clip.dv"), false, false, ""));
  struct Case {
    const char* type;
    const char* profile;  // as ffprobe names it
    const char* pixFmt;   // how ffprobe's decoder starts the name (it gives 4444 as 12-bit)
  } cases[] = {
      {"apco", "Proxy", "yuv422p10"},    {"apcs", "LT", "yuv422p10"},
      {"apcn", "Standard", "yuv422p10"}, {"apch", "HQ", "yuv422p10"},
      {"ap4h", "4444", "yuv444p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const test::CliResult r =
        runCli({"--quiet", "--set", "alwaysMakeQuickTime=1", "--compressor", c.type, mov}, home);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto video = test::streamOf(test::probeStreams(home.file("NEWclip.mov")), "video");
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(video.at("codec_name"), "prores");
    EXPECT_EQ(video.at("codec_tag_string"), c.type);
    EXPECT_EQ(video.at("profile"), c.profile);
    EXPECT_EQ(video.at("pix_fmt").rfind(c.pixFmt, 0), 0u) << video.at("pix_fmt");
    EXPECT_EQ(video.at("nb_read_frames"), video.at("nb_frames"));
  }
}

// With user compression on and nothing named, the QuickTime output keeps the source's DV and
// one notice says so, however many files the run takes.
TEST(CliCompressors, WithoutANameTheOutputsOwnCodecIsUsedWithOneNotice) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe")) GTEST_SKIP();
  TempDir home;
  const std::string a = home.file("a.mov"), b = home.file("b.mov");
  ASSERT_TRUE(test::makeDvMovie(a, home.file("a.dv"), false, true, ""));
  fs::copy_file(a, b);
  const test::CliResult r = runCli(
      {"--quiet", "--set", "alwaysMakeQuickTime=1", "--set", "userSelectsCompression=1", a, b},
      home);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string notice = "the QuickTime output uses codec 'dvc '";
  const size_t first = r.err.find(notice);
  ASSERT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(notice, first + 1), std::string::npos) << r.err;
  for (const char* out : {"NEWa.mov", "NEWb.mov"}) {
    const auto video = test::streamOf(test::probeStreams(home.file(out)), "video");
    ASSERT_FALSE(video.empty()) << out;
    EXPECT_EQ(video.at("codec_tag_string"), "dvc ");
  }
}

TEST(CliCompressors, AnAviOutputWithoutANameIsFullFramesSaidOnce) {
  if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe")) GTEST_SKIP();
  TempDir home;
  const std::string a = home.file("a.mov"), b = home.file("b.mov");
  ASSERT_TRUE(test::makeDvMovie(a, home.file("a.dv"), false, true, ""));
  fs::copy_file(a, b);
  const test::CliResult r = runCli({"--quiet", "--set", "userSelectsCompression=1", a, b}, home);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string notice = "the AVI output is written as full (uncompressed) frames";
  const size_t first = r.err.find(notice);
  ASSERT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(notice, first + 1), std::string::npos) << r.err;
  const auto video = test::streamOf(test::probeStreams(home.file("NEWb.avi")), "video");
  ASSERT_FALSE(video.empty());
  EXPECT_EQ(video.at("codec_name"), "rawvideo");
}

}  // namespace
}  // namespace kelvo
