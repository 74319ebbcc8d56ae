// Opening QuickTime movies, DV streams and still images through the movie toolbox.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/engine.h"
#include "app/job_texts.h"
#include "core/messages.h"
#include "tests/app/driver_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::TempDir;

struct ToolboxCase {
  const char* label;
  const char* name;                              // the file's name
  std::function<bool(const std::string&)> make;  // writes it; false when it could not
  int result;                                    // openMovie's result
  std::string_view error;                        // the one error shown, or none
  int roundedFrameRate;                          // set by the open (0: left as it was)
};

class OpenThroughToolbox : public ::testing::TestWithParam<ToolboxCase> {
 protected:
  void SetUp() override { installMessageSink(&sink); }
  void TearDown() override { installMessageSink(nullptr); }
  TempDir dir;
  RecordingSink sink;
  CQuickTime engine;
};

TEST_P(OpenThroughToolbox, OpensTheMovieOrSaysWhy) {
  const ToolboxCase& c = GetParam();
  const std::string path = dir.file(c.name);
  if (!c.make(path)) GTEST_SKIP() << "ffmpeg could not make the file";
  engine.job().roundedFrameRate = 0;
  EXPECT_EQ(engine.openMovie(path), c.result);
  if (c.error.empty()) {
    EXPECT_TRUE(sink.entries.empty());
    EXPECT_TRUE(engine.movieOpen());
    EXPECT_EQ(engine.source().sourceViaQuickTime, 1);
    EXPECT_EQ(engine.source().sourceIsAvi, 0);
    EXPECT_NE(engine.getMovie(), nullptr);
    EXPECT_EQ(engine.getMoviePath(), path);
  } else {
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].text, c.error);
    EXPECT_FALSE(engine.movieOpen());
    EXPECT_EQ(engine.getMoviePath(), "");
    EXPECT_EQ(engine.getMovie(), nullptr);
  }
  EXPECT_EQ(engine.job().roundedFrameRate, c.roundedFrameRate);
  engine.closeMovie();
  EXPECT_EQ(engine.getMovie(), nullptr);
}

bool ntscMovie(const std::string& p) {
  return test::programOnPath("ffmpeg") && test::makeDvMovie(p, p + ".dv", false, true, "");
}
bool palStream(const std::string& p) {
  return test::programOnPath("ffmpeg") && test::makeDvStream(p, true, false, "");
}
bool jpegStill(const std::string& p) {
  return test::programOnPath("ffmpeg") &&
         test::ffmpegMakes({"-f", "lavfi", "-i", "testsrc2=size=320x240", "-frames:v", "1", p});
}
bool bytes(const std::string& p, const std::string& content) {
  test::writeFile(p, content);
  return true;
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenThroughToolbox,
    ::testing::Values(
        ToolboxCase{"quicktime_movie", "clip.mov", ntscMovie, 1, "", 30},
        ToolboxCase{"dv_stream", "clip.dv", palStream, 1, "", 25},
        ToolboxCase{"jpeg_still", "welcome.jpg", jpegStill, 1, "", 0},
        // A name ending in "DV" goes to the toolbox whatever it holds.
        ToolboxCase{"dv_name_any_content", "notes.DV",
                    [](const std::string& p) { return bytes(p, std::string(4000, 'x')); }, 0,
                    kTextNewMovieFromFileError, 0},
        ToolboxCase{"dv_name_missing", "gone.dv", [](const std::string&) { return true; }, 0,
                    kTextOpenMovieFileError, 0},
        // Movie atoms around tables that are not there.
        ToolboxCase{"damaged_movie", "broken.mov",
                    [](const std::string& p) {
                      return bytes(
                          p, std::string("\0\0\0\x10moovjunkjunk", 16) + std::string(64, '\0'));
                    },
                    0, kTextNewMovieFromFileError, 0}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kelvo
