// The frame size of a DV-DIF essence: from the stated duration, and found in the essence when
// the duration is missing.
#include "containers/mxf/mxf_frame_size.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/mxf_bytes.h"

namespace kelvo::test {
namespace {

TEST(MxfFrameBytes, FromDuration) {
  struct Case {
    int64_t length, duration, want;
  } cases[] = {
      {36000500, 300, 120000},  // 500 trailing bytes are cut away with the thousands
      {1200000, 10, 120000},
      {2880000, 10, 288000},
      {120999, 1, 120000},
      {1200000, 0, 0},  // no duration: no division
      {1200000, -3, 0},
      {999, 1, 0},  // less than 1000 bytes a frame
      {0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " / " + std::to_string(c.duration));
    EXPECT_EQ(mxfFrameBytesFromDuration(c.length, c.duration), c.want);
  }
}

struct EssenceCase {
  const char* name;
  int64_t frameBytes;  // of the frames made
  int frames;
  int width, height;
  int64_t want;
};

TEST(MxfFrameBytes, FoundInTheEssence) {
  const EssenceCase cases[] = {
      {"DV25 NTSC", 120000, 10, 720, 480, 120000},
      {"DVCPRO50 NTSC, same length as ten DV25 frames", 240000, 5, 720, 480, 240000},
      {"DV25 PAL", 144000, 10, 720, 576, 144000},
      {"DVCPRO50 PAL", 288000, 5, 720, 576, 288000},
      {"one DV25 frame", 120000, 1, 720, 480, 120000},
      {"one DVCPRO50 frame", 240000, 1, 720, 480, 240000},
      {"DVCPRO HD 1080/60", 480000, 3, 1920, 1080, 480000},
      {"DVCPRO HD 1080/50", 576000, 2, 1440, 1080, 576000},
      {"unknown geometry: every size tried", 144000, 3, 0, 0, 144000},
      {"PAL frames where NTSC ones are expected", 144000, 5, 720, 480, 0},
  };
  for (const EssenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string essence;
    for (int i = 0; i < c.frames; ++i) essence += difFrame(c.frameBytes, i);
    const auto* p = reinterpret_cast<const uint8_t*>(essence.data());
    const size_t head = std::min(essence.size(), kMxfDifProbeBytes);
    EXPECT_EQ(
        mxfFrameBytesFromEssence(p, head, static_cast<int64_t>(essence.size()), c.width, c.height),
        c.want);
  }
}

TEST(MxfFrameBytes, RefusedWhenNoSizeFits) {
  std::string essence = difFrame(120000, 0) + difFrame(120000, 1);
  const auto* p = reinterpret_cast<const uint8_t*>(essence.data());
  // One byte more than two frames: no allowed size divides it.
  EXPECT_EQ(mxfFrameBytesFromEssence(p, essence.size(), 240001, 720, 480), 0);
  // Not DV at all: the essence does not start with a header block.
  std::string text(240000, 'x');
  EXPECT_EQ(mxfFrameBytesFromEssence(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                     240000, 720, 480),
            0);
  // Too little of the essence to look at.
  EXPECT_EQ(mxfFrameBytesFromEssence(p, 40, 240000, 720, 480), 0);
}

}  // namespace
}  // namespace kelvo::test
