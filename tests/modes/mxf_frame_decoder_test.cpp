// The MXF frame decoder's refusals: a picture size no decoder takes, frames shorter than the
// clip's, a picture size other than the clip's for the decoders that do not scale, and reads
// past the essence, which decode nothing.
#include "modes/mxf_frame_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "core/result_codes.h"
#include "tests/support/mxf_bytes.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

struct Messages {
  RecordingSink sink;
  Messages() { installMessageSink(&sink); }
  ~Messages() { installMessageSink(nullptr); }
};

// A clip of 3 crafted frames (DIF headers, no decodable picture) opened into src.
bool openCrafted(MxfSource& src, const TempDir& dir, uint32_t width, uint32_t storedHeight,
                 int64_t frameBytes) {
  PictureItems p;
  p.width = width;
  p.storedHeight = storedHeight;
  p.duration = 3;
  std::string essence;
  for (int i = 0; i < 3; ++i) essence += difFrame(frameBytes, i);
  const std::string path = dir.file("clip.MXF");
  writeFile(path, p2VideoFile(pictureDescriptorValue(p), essence));
  MxfOpenInfo info;
  return openMxf(src, path, info, MxfOpenPurpose::kVideo) == kMxfVideoFile;
}

TEST(MxfFrameDecoder, Refusals) {
  TempDir dir;
  Messages messages;
  {
    MxfSource src;
    ASSERT_TRUE(openCrafted(src, dir, 640, 240, 120000));
    MxfFrameDecoder decoder;
    EXPECT_EQ(decoder.setUp(src), 0);
    ASSERT_EQ(messages.sink.entries.size(), 1u);
    EXPECT_EQ(messages.sink.entries[0].text, kMxfUnsupportedSizeText);
    EXPECT_FALSE(decoder.isSetUp());
    std::vector<uint8_t> frame(120000), dst(640 * 480 * 3);
    EXPECT_EQ(decoder.decode(frame.data(), frame.size(), dst.data(), 640, 480, 0), kErrBadParam);
  }
  messages.sink.entries.clear();

  struct Case {
    const char* name;
    uint32_t width, storedHeight;
    int64_t frameBytes;
    int formatCode;
  };
  const Case cases[] = {
      {"DV25", 720, 240, 120000, kMxfFormatDvNtsc},
      {"DVCPRO50", 720, 288, 288000, kMxfFormatDv50Pal},
      {"DVCPRO HD", 1920, 540, 480000, kMxfFormatHd1080A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MxfSource src;
    ASSERT_TRUE(openCrafted(src, dir, c.width, c.storedHeight, c.frameBytes));
    MxfFrameDecoder decoder;
    ASSERT_EQ(decoder.setUp(src), 1);
    EXPECT_EQ(decoder.formatCode(), c.formatCode);
    std::vector<uint8_t> frame(static_cast<size_t>(c.frameBytes));
    std::vector<uint8_t> dst(static_cast<size_t>(src.width) * src.height * 3, 0xAB);
    // One byte short of the clip's frames: not decoded.
    EXPECT_EQ(decoder.decode(frame.data(), frame.size() - 1, dst.data(), src.width, src.height, 0),
              kErrBadParam);
    // The DV25 and DVCPRO50 decoders make the clip's own size only.
    if (c.formatCode != kMxfFormatHd1080A) {
      EXPECT_EQ(decoder.decode(frame.data(), frame.size(), dst.data(), 360, src.height, 0),
                kErrBadParam);
    }
    // Past the essence's end nothing is read and nothing decoded.
    EXPECT_EQ(decodeMxfFrame(src, decoder, 3, src.width, src.height, dst.data(), 0), 0);
    EXPECT_EQ(dst[0], 0xAB);
    EXPECT_EQ(dst.back(), 0xAB);
  }
  EXPECT_TRUE(messages.sink.entries.empty());
}

}  // namespace
}  // namespace kelvo::test
