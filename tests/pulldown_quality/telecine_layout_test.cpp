// The model of which film frame each field carries must match what the ffmpeg telecine filter
// writes, or every expected film frame list of the removal checks is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pulldown_quality/telecine_layout.h"
#include "tests/support/run_program.h"

namespace kelvo::pulldown {
namespace {

TEST(TelecineLayout, FieldsMatchTheFfmpegTelecineFilter) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  struct Case {
    const char* pattern;
    bool topFirst;
  };
  for (const Case c : {Case{"23", false}, Case{"23", true}, Case{"2332", false},
                       Case{"2332", true}}) {
    SCOPED_TRACE(std::string(c.pattern) + (c.topFirst ? " top first" : " bottom first"));
    // Film frame i is a flat grey of 16 + 20 i; rows 0 and 1 of a 60i frame show its two fields.
    const int frames = 10;
    const auto r = test::runProgram(
        {"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
         "color=c=black:s=16x4:r=24000/1001,format=gray,geq=lum='16+20*N',telecine=first_field=" +
             std::string(c.topFirst ? "top" : "bottom") + ":pattern=" + c.pattern,
         "-frames:v", std::to_string(frames), "-f", "rawvideo", "-pix_fmt", "gray", "pipe:1"});
    ASSERT_TRUE(r && r->exitCode == 0);
    ASSERT_EQ(r->output.size(), size_t(frames * 64));
    const std::vector<FrameFields> model = telecineFrames({c.pattern, c.topFirst}, frames);
    for (int f = 0; f < frames; ++f) {
      const int top = (uint8_t(r->output[f * 64]) - 16) / 20;
      const int bottom = (uint8_t(r->output[f * 64 + 16]) - 16) / 20;
      EXPECT_EQ(model[f].top, top) << "frame " << f;
      EXPECT_EQ(model[f].bottom, bottom) << "frame " << f;
    }
  }
}

}  // namespace
}  // namespace kelvo::pulldown
