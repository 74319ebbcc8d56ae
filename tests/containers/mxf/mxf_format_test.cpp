// The format codes, the decoding plan they give, and the refusal of other sizes.
#include "containers/mxf/mxf_format.h"

#include <gtest/gtest.h>

#include "containers/mxf/mxf_reader.h"
#include "tests/containers/mxf/mxf_test_util.h"

namespace kelvo::test {
namespace {

struct FormatCase {
  int height, width;
  int64_t frameBytes;
  int code;
  MxfDecoder decoder;
  const char* description;
};

TEST(MxfFormatCode, Table) {
  const FormatCase cases[] = {
      {1080, 1920, 480000, 1, MxfDecoder::kHd, "AVd1"},
      {1080, 1920, 576000, 3, MxfDecoder::kHd, "AVd1"},
      {1080, 1440, 576000, 3, MxfDecoder::kHd, "AVd1"},
      {1080, 1440, 480000, 3, MxfDecoder::kHd, "AVd1"},
      {1080, 1280, 480000, 1, MxfDecoder::kHd, "AVd1"},
      {720, 1280, 240000, 2, MxfDecoder::kHd, "AVd1"},
      {720, 1280, 288000, 4, MxfDecoder::kHd, "AVd1"},
      {480, 720, 240000, 8, MxfDecoder::kHdDv50, "AVd1"},
      {480, 720, 120000, 5, MxfDecoder::kDv, "dvc "},
      {576, 720, 288000, 7, MxfDecoder::kHdDv50, "AVd1"},
      {576, 720, 144000, 6, MxfDecoder::kDv, "dvcp"},
      {240, 720, 120000, 0, MxfDecoder::kNone, ""},  // a field height, not doubled
      {1080, 1000, 480000, 0, MxfDecoder::kNone, ""},
      {0, 0, 0, 0, MxfDecoder::kNone, ""},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " x " + std::to_string(c.width) + ", " +
                 std::to_string(c.frameBytes));
    EXPECT_EQ(mxfFormatCode(c.height, c.width, c.frameBytes), c.code);
    const MxfDecoderPlan plan = mxfDecoderPlan(c.code, c.height, c.width, c.frameBytes);
    EXPECT_EQ(plan.decoder, c.decoder);
    if (c.code != 0) {
      EXPECT_EQ(plan.descriptionType.str(), c.description);
    }
  }
}

TEST(MxfDecoderPlan, DescriptionAndDepths) {
  const MxfDecoderPlan hd720 = mxfDecoderPlan(4, 720, 1280, 288000);
  EXPECT_EQ(hd720.descriptionWidth, 1280);
  EXPECT_EQ(hd720.descriptionHeight, 720);
  EXPECT_EQ(hd720.descriptionDataSize, 240000);
  const MxfDecoderPlan hd1080 = mxfDecoderPlan(3, 1080, 1440, 576000);
  EXPECT_EQ(hd1080.descriptionWidth, 1440);
  EXPECT_EQ(hd1080.descriptionDataSize, 576000);
  EXPECT_EQ(hd1080.decodeDepth, 24);
  EXPECT_EQ(hd1080.dv50ImageSize, 0);
  const MxfDecoderPlan pal50 = mxfDecoderPlan(7, 576, 720, 288000);
  EXPECT_EQ(pal50.decodeDepth, 32);
  EXPECT_EQ(pal50.dv50ImageSize, 288000);
  EXPECT_EQ(mxfDecoderPlan(8, 480, 720, 240000).dv50ImageSize, 240000);
  for (int code = 1; code <= 8; ++code)
    EXPECT_EQ(mxfDecoderPlan(code, 480, 720, 120000).outputDepth, 24);
}

TEST(MxfSetUpDecoding, AcceptsKnownSizesAndRefusesOthers) {
  MessageScope messages;
  MxfSource src;
  EXPECT_EQ(setUpMxfDecoding(src, 480, 720, 120000), 1);
  EXPECT_EQ(src.formatCode, 5);
  EXPECT_EQ(src.decoder.decoder, MxfDecoder::kDv);
  EXPECT_EQ(src.compressedFrame.size(), static_cast<size_t>(kMxfMaxFrameBytes));
  EXPECT_TRUE(messages.texts().empty());

  EXPECT_EQ(setUpMxfDecoding(src, 480, 640, 120000), 0);
  EXPECT_EQ(src.formatCode, 0);
  EXPECT_EQ(src.decoder.decoder, MxfDecoder::kNone);
  ASSERT_EQ(messages.sink.entries.size(), 1u);
  EXPECT_TRUE(messages.sink.entries[0].isError);
  EXPECT_EQ(messages.sink.entries[0].text, "This format/frame size is not supported.");
}

}  // namespace
}  // namespace kelvo::test
