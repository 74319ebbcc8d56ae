// The OpenDML video properties header: what the video stream's list says of the frames' display
// aspect and fields, inside the fixed-size header list.
#include <gtest/gtest.h>

#include "tests/containers/avi/avi_writer_test_util.h"

namespace kelvo::test {
namespace {

TEST(AviWriterVprp, TheHeaderSaysTheAspectAndTheFieldsInOrder) {
  struct Case {
    const char* name;
    AviVideoProperties properties;
    bool pal;
    uint32_t fields;
    uint32_t firstLines[2];  // first valid line of each field, in the order shown
  };
  const Case cases[] = {
      {"16:9 lower field first", {16, 9, false, false}, false, 2, {1, 0}},
      {"4:3 upper field first", {4, 3, false, true}, false, 2, {0, 1}},
      {"PAL 16:9 progressive", {16, 9, true, false}, true, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("v.avi");
    {
      AviWriter w;
      w.setVideoProperties(c.properties);
      ASSERT_EQ(w.beginDvAviOutput(path, 1, c.pal, c.pal ? 25 : 30000, c.pal ? 1 : 1001, false), 1);
      const std::vector<uint8_t> frame(c.pal ? 144000 : 120000, 0);
      ASSERT_EQ(w.writeAviVideoChunk(frame.data(), static_cast<uint32_t>(frame.size())), 1);
      ASSERT_EQ(w.finishAviOutput(), 1);
    }
    ParsedAvi f(path);
    ASSERT_FALSE(f.truncated);
    // The header list keeps its size: the INFO list and the data stay where they were.
    EXPECT_EQ(f.hdrl().size, kAviHeaderListSize);
    EXPECT_EQ(f.top[0].children.at(1).offset, 12u + 8 + kAviHeaderListSize);
    const RiffChunk& video = f.strl(0);
    const RiffChunk* vprp = video.find("vprp");
    ASSERT_NE(vprp, nullptr);
    EXPECT_EQ(vprp->size, 36 + 32 * c.fields);
    EXPECT_EQ(video.size, 32332u + 40 + 8 + vprp->size);
    const uint64_t p = vprp->payload();
    const uint32_t height = c.pal ? 576 : 480;
    EXPECT_EQ(f.u32(p), c.pal ? 2u : 4u);      // Rec. 601 PAL / NTSC
    EXPECT_EQ(f.u32(p + 4), c.pal ? 1u : 2u);  // PAL / NTSC
    EXPECT_EQ(f.u32(p + 8), (c.pal ? 25u : 30u) * c.fields);
    EXPECT_EQ(f.u32(p + 12), 720u);
    EXPECT_EQ(f.u32(p + 16), height);
    EXPECT_EQ(f.u16(p + 20), c.properties.aspectY);
    EXPECT_EQ(f.u16(p + 22), c.properties.aspectX);
    EXPECT_EQ(f.u32(p + 24), 720u);
    EXPECT_EQ(f.u32(p + 28), height);
    EXPECT_EQ(f.u32(p + 32), c.fields);
    for (uint32_t i = 0; i < c.fields; ++i) {
      const uint64_t d = p + 36 + 32 * i;
      EXPECT_EQ(f.u32(d), height / c.fields) << "field " << i;
      EXPECT_EQ(f.u32(d + 4), 720u) << "field " << i;
      EXPECT_EQ(f.u32(d + 28), c.firstLines[i]) << "field " << i;
    }
    // The audio stream's list follows straight after.
    EXPECT_EQ(f.strl(1).find("strh") != nullptr, true);
  }
}

// What was set describes one output: the next one, told nothing, has no header.
TEST(AviWriterVprp, NothingSetWritesNoHeader) {
  TempDir dir;
  AviWriter w;
  w.setVideoProperties({16, 9, false, false});
  for (const char* name : {"first.avi", "second.avi"}) {
    ASSERT_EQ(w.beginRgbAviOutput(dir.file(name), 1, 25, 1, 4, 4), 1);
    const std::vector<uint8_t> frame = tinyFrame(0);
    ASSERT_EQ(w.writeAviVideoChunk(frame.data(), 48), 1);
    ASSERT_EQ(w.finishAviOutput(), 1);
  }
  EXPECT_NE(ParsedAvi(dir.file("first.avi")).strl(0).find("vprp"), nullptr);
  const ParsedAvi second(dir.file("second.avi"));
  EXPECT_EQ(second.strl(0).find("vprp"), nullptr);
  EXPECT_EQ(second.strl(0).size, 32332u + 40);
}

}  // namespace
}  // namespace kelvo::test
