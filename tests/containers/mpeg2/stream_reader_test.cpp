// The block reader: whole 2048-byte blocks only, the end line, restarts; an elementary stream
// read block by block.
#include <gtest/gtest.h>

#include "containers/mpeg2/mpeg_demux.h"
#include "containers/mpeg2/mpeg_stream_reader.h"
#include "containers/mpeg2/mpeg_stream_state.h"
#include "tests/containers/mpeg2/mpeg2_test_util.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

TEST(MpegStreamReader, UsesOnlyWholeBlocks) {
  TempDir dir;
  std::string bytes(10000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
  writeFile(dir.file("es.m2v"), bytes);
  MpegStreamReader reader;
  ASSERT_TRUE(reader.open(dir.file("es.m2v")));
  EXPECT_EQ(reader.size(), 10000);
  MpegStreamState state;  // elementary stream
  DebugCapture debug;
  std::string got;
  int64_t n;
  int blocks = 0;
  while ((n = nextVideoPayload(reader, state, nullptr)) > 0) {
    EXPECT_EQ(n, 2048);
    got.append(reinterpret_cast<const char*>(reader.readPtr()), static_cast<size_t>(n));
    ++blocks;
  }
  EXPECT_EQ(blocks, 4);
  EXPECT_EQ(got, bytes.substr(0, 4 * 2048));
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(debug.count("Cannot read anymore of this file!\n"), 1);
  EXPECT_EQ(nextVideoPayload(reader, state, nullptr), 0);  // stays at the end
  EXPECT_EQ(reader.readByte(), -1);

  // A restart reads again from the position given.
  ASSERT_TRUE(reader.seekTo(2048 + 5));
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.readByte(), static_cast<uint8_t>(bytes[2053]));
  EXPECT_TRUE(reader.skipBytes(2048 * 2 - 1));
  EXPECT_EQ(reader.position(), 2048 * 3 + 5);
  EXPECT_FALSE(reader.skipBytes(5000));  // beyond the last whole block
  EXPECT_FALSE(reader.seekTo(10001));
  EXPECT_FALSE(reader.open(dir.path().string()));  // a folder is not a source
  EXPECT_FALSE(reader.isOpen());
}

}  // namespace
}  // namespace kelvo::test
