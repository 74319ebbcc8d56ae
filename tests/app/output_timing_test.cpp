// The output timing the driver chooses for each job, and the frames it sizes the output for.
#include "app/output_timing.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

struct TimingCase {
  const char* label;
  ProcessingOptions options;
  int sourceScale, sourceDuration;  // the source's timing
  OutputTiming expected;
  uint32_t framesFor100;  // the output frames 100 source frames give
  bool timecodeIn24;
};

ProcessingOptions with(void (*set)(ProcessingOptions&)) {
  ProcessingOptions o;
  set(o);
  return o;
}

class OutputTimingChoice : public ::testing::TestWithParam<TimingCase> {};

TEST_P(OutputTimingChoice, FollowsTheJobsEdit) {
  const TimingCase& c = GetParam();
  const OutputTiming t = chooseOutputTiming(c.options, c.sourceScale, c.sourceDuration);
  EXPECT_EQ(t.timeScale, c.expected.timeScale);
  EXPECT_EQ(t.frameDuration, c.expected.frameDuration);
  EXPECT_EQ(expectedOutputFrames(c.options, 100), c.framesFor100);
  EXPECT_EQ(timecodeCountsIn24(c.options, c.sourceScale, c.sourceDuration), c.timecodeIn24);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, OutputTimingChoice,
    ::testing::Values(
        TimingCase{"plain_keeps_the_source", {}, 30000, 1001, {30000, 1001}, 100, false},
        TimingCase{"remove32_23976",
                   with([](ProcessingOptions& o) {
                     o.remove32 = 1;
                     o.output23976 = 1;
                   }),
                   30000,
                   1001,
                   {2997, 125},
                   80,
                   true},
        TimingCase{"remove2332_24000",
                   with([](ProcessingOptions& o) {
                     o.remove2332 = 1;
                     o.output23976 = 0;
                   }),
                   2997,
                   100,
                   {2400, 100},
                   80,
                   true},
        TimingCase{"convert60i_24000",
                   with([](ProcessingOptions& o) {
                     o.convert60iTo24p = 1;
                     o.output23976 = 0;
                   }),
                   30000,
                   1001,
                   {2400, 100},
                   80,
                   true},
        TimingCase{"add32_2997",
                   with([](ProcessingOptions& o) { o.add32 = 1; }),
                   2400,
                   100,
                   {2997, 100},
                   125,
                   false},
        TimingCase{"add2332_2997",
                   with([](ProcessingOptions& o) { o.add2332 = 1; }),
                   24000,
                   1001,
                   {2997, 100},
                   125,
                   false},
        // A 25 fps source keeps its frame numbers: only 30 fps ones are recounted.
        TimingCase{"removal_on_pal",
                   with([](ProcessingOptions& o) { o.remove32 = 1; }),
                   25,
                   1,
                   {2997, 125},
                   80,
                   false},
        TimingCase{"film_motion_keeps_the_source",
                   with([](ProcessingOptions& o) { o.filmMotion24 = 1; }),
                   2997,
                   100,
                   {2997, 100},
                   100,
                   false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(OutputTiming, ASampleDurationOutsideItsRangeIsRefused) {
  EXPECT_FALSE(sampleDurationUsable(0));
  EXPECT_TRUE(sampleDurationUsable(1));
  EXPECT_TRUE(sampleDurationUsable(100000));
  EXPECT_FALSE(sampleDurationUsable(100001));
}

TEST(OutputTiming, AStartTimecodeMustBeCountableAtTheOutputsRate) {
  MovieTimecode tc;
  tc.frames = 23;
  EXPECT_TRUE(startTimecodeFits(tc, {2997, 125}));  // 23.976: 24 frames a second
  EXPECT_TRUE(startTimecodeFits(tc, {2500, 100}));
  tc.frames = 24;
  EXPECT_FALSE(startTimecodeFits(tc, {2400, 100}));  // no frame 24 at 24 fps
  EXPECT_TRUE(startTimecodeFits(tc, {2500, 100}));
  EXPECT_TRUE(startTimecodeFits(tc, {30000, 1001}));
  // A damaged DV stream's claim of 30,000 frames a second, and no timing at all.
  EXPECT_FALSE(startTimecodeFits(tc, {30000, 1}));
  EXPECT_FALSE(startTimecodeFits(tc, {0, 0}));
}

}  // namespace
}  // namespace kelvo
