// Real MXF files the reader does not take (a WAVE-descriptor audio file, an MPEG-2 OP1a file,
// header metadata with an empty essence): each is refused with a message, opened as a clip and
// as an audio file, and nothing of it stays open.
#include <gtest/gtest.h>

#include <string>

#include "tests/containers/mxf/mxf_test_util.h"
#include "tests/support/samples.h"

namespace kelvo::test {
namespace {

class MxfSampleRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(MxfSampleRefused, WithAMessage) {
  KELVO_SKIP_WITHOUT_SAMPLE(GetParam());
  const std::string path = samplePath(GetParam());
  MessageScope messages;
  MxfSource src;
  MxfOpenInfo info;
  EXPECT_EQ(openMxf(src, path, info, MxfOpenPurpose::kVideo), kMxfNoEssence);
  EXPECT_FALSE(src.videoFile.isOpen());
  ASSERT_EQ(messages.sink.entries.size(), 1u);
  EXPECT_TRUE(messages.sink.entries[0].isError);
  EXPECT_NE(messages.sink.entries[0].text.find(path), std::string::npos)
      << messages.sink.entries[0].text;

  EXPECT_EQ(openMxf(src, path, info, MxfOpenPurpose::kAudio), kMxfNoEssence);
  EXPECT_EQ(src.audioFileCount, 0);
  EXPECT_EQ(setUpMxfDecoding(src, src.height, src.width, src.frameBytes), 0);
  int64_t code = 0;
  readFrameText(src, -1, &code);
  EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, MxfSampleRefused,
                         ::testing::Values("mxflib_tests_small_wav.mxf", "filetype_fixture.mxf",
                                           "exiftool_MXF.mxf"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace kelvo::test
