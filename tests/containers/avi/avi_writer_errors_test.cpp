// Failures of the AVI writer: an output that cannot be created, and a disk that fills up.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/containers/avi/avi_writer_test_util.h"

namespace kelvo::test {
namespace {

TEST(AviWriterErrors, UnwritableOutputLeavesTheWriterClosed) {
  TempDir dir;
  SinkScope messages;
  const std::string path = dir.file("missing-folder/out.avi");
  AviWriter w;
  auto frame = tinyFrame(0);
  EXPECT_EQ(w.writeAviVideoChunk(frame.data(), 48), 0);  // nothing open yet

  EXPECT_EQ(w.beginDvAviOutput(path, 10, true, 25, 1, false), 0);
  EXPECT_FALSE(w.isOpen());
  ASSERT_EQ(messages.sink.entries.size(), 1u);
  EXPECT_TRUE(messages.sink.entries[0].isError);
  EXPECT_EQ(messages.sink.entries[0].text, "Could not open " + path + " for writing.");

  EXPECT_EQ(w.writeAviVideoChunk(frame.data(), 48), 0);
  EXPECT_EQ(w.writeAviAudioChunk(FourCC("01wb"), frame.data(), 48), 0);
  EXPECT_EQ(w.finishAviOutput(), 0);
  EXPECT_EQ(messages.sink.entries.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing-folder"));
}

TEST(AviWriterErrors, FullDiskIsReportedOncePerFileAndFailsTheOutput) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  SinkScope messages;
  AviWriter w;
  const std::vector<uint8_t> frame(120000, 0x55);
  for (int file = 1; file <= 2; ++file) {
    SCOPED_TRACE(file);
    w.beginDvAviOutput("/dev/full", 100, false, 30000, 1001, false);
    int failedWrites = 0;
    for (int n = 0; n < 100; ++n) failedWrites += w.writeAviVideoChunk(frame.data(), 120000) == 0;
    EXPECT_GT(failedWrites, 0);
    EXPECT_TRUE(w.writeFailed());
    // Once a write failed, every later call reports failure too.
    EXPECT_EQ(w.writeAviVideoChunk(frame.data(), 120000), 0);
    EXPECT_EQ(w.finishAviOutput(), 0);
    EXPECT_FALSE(w.isOpen());
    ASSERT_EQ(messages.errors(), file);
    EXPECT_EQ(messages.sink.entries.back().text, kAviWriteErrorText);
  }
}

TEST(AviWriterErrors, MissingPayloadIsRefused) {
  TempDir dir;
  AviWriter w;
  ASSERT_EQ(w.beginRgbAviOutput(dir.file("x.avi"), 1, 25, 1, 4, 4), 1);
  EXPECT_EQ(w.writeAviVideoChunk(nullptr, 48), 0);
  EXPECT_EQ(w.totalFrames(), 0u);
  EXPECT_EQ(w.finishAviOutput(), 1);
}

}  // namespace
}  // namespace kelvo::test
