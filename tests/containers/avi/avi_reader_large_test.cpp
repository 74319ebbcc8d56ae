// A sparse OpenDML file beyond 4 GiB: a first piece of almost 4 GiB, then an AVIX piece whose
// frame lies past the 32-bit range. Positions and remaining lengths must not wrap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "containers/avi/avi_reader.h"
#include "tests/containers/avi/avi_reader_test_util.h"

namespace kelvo::test {
namespace {

constexpr uint32_t kJunk0 = 0xF0000000u;  // empty space in the first piece's movi list
constexpr uint32_t kJunk1 = 0x20000000u;  // empty space in front of the second piece's frame

struct Piece {
  uint64_t at = 0;     // file position of the bytes
  std::string bytes;   // what is written there; the space between pieces stays a hole
};

// Lays out the file; superOffsets are the positions of the two ix00 chunks (0 for a first pass).
std::vector<Piece> layoutLargeFile(const std::string& f0, const std::string& f1,
                                   const std::string& sound, uint64_t ix0At, uint64_t ix1At,
                                   uint64_t* ix0Out, uint64_t* ix1Out, uint64_t* frame1Out) {
  const std::string strl = strh("vids", "dvsd", 1001, 30000, 2) +
                           strfVideo(720, 480, 24, "dvsd", 120000) +
                           superIndex("00dc", {{ix0At, 32, 1}, {ix1At, 32, 1}});
  const std::string hdrl = list("hdrl", avih(1, 720, 480, 120000, 2) + list("strl", strl) +
                                            list("strl", strh("auds", "", 1, 48000) +
                                                             strfAudio(2, 48000, 16)) +
                                            odmlList(2));
  std::vector<Piece> pieces;
  // First piece: header, movi with frame 0, a hole, the standard index.
  std::string head = "RIFF" + le32(0) + "AVI " + hdrl + "LIST" + le32(0) + "movi";
  const uint64_t movi0Type = head.size() - 4;
  const uint64_t f0Payload = head.size() + 8;
  head += chunk("00dc", f0) + chunkWithSize("JUNK", kJunk0, "");
  const uint64_t ix0 = head.size() + kJunk0;
  const std::string ix0Bytes = standardIndex("00dc", movi0Type, {{static_cast<uint32_t>(f0Payload - movi0Type), static_cast<uint32_t>(f0.size())}});
  const uint64_t end0 = ix0 + ix0Bytes.size();
  head.replace(4, 4, le32(static_cast<uint32_t>(end0 - 8)));
  head.replace(movi0Type - 4, 4, le32(static_cast<uint32_t>(end0 - movi0Type)));
  pieces.push_back({0, head});
  pieces.push_back({ix0, ix0Bytes});
  // Second piece: a hole, then sound, frame 1 and its standard index, all beyond 4 GiB.
  std::string second = "RIFF" + le32(0) + "AVIX" + "LIST" + le32(0) + "movi" +
                       chunkWithSize("JUNK", kJunk1, "");
  const uint64_t movi1Type = end0 + 20;
  std::string tail = chunk("01wb", sound);
  const uint64_t tailAt = end0 + second.size() + kJunk1;
  const uint64_t f1Payload = tailAt + tail.size() + 8;
  tail += chunk("00dc", f1);
  const uint64_t ix1 = tailAt + tail.size();
  tail += standardIndex("00dc", movi1Type, {{static_cast<uint32_t>(f1Payload - movi1Type), static_cast<uint32_t>(f1.size())}});
  const uint64_t end1 = tailAt + tail.size();
  second.replace(4, 4, le32(static_cast<uint32_t>(end1 - end0 - 8)));
  second.replace(16, 4, le32(static_cast<uint32_t>(end1 - movi1Type)));
  pieces.push_back({end0, second});
  pieces.push_back({tailAt, tail});
  *ix0Out = ix0;
  *ix1Out = ix1;
  *frame1Out = f1Payload;
  return pieces;
}

TEST(AviReaderLarge, ReadsAndSeeksBeyond4GiB) {
  const std::string f0 = patternBytes(96, 1), f1 = patternBytes(96, 2), sound = patternBytes(32, 3);
  uint64_t ix0 = 0, ix1 = 0, frame1 = 0;
  layoutLargeFile(f0, f1, sound, 0, 0, &ix0, &ix1, &frame1);
  const auto pieces = layoutLargeFile(f0, f1, sound, ix0, ix1, &ix0, &ix1, &frame1);
  ASSERT_GT(frame1, 0x100000000ull);

  TempDir dir;
  const std::string path = dir.file("large.avi");
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  bool written = true;
  for (const Piece& p : pieces)
    written = written && ::pwrite(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.at)) ==
                             static_cast<ssize_t>(p.bytes.size());
  ::close(fd);
  if (!written) GTEST_SKIP() << "the scratch folder does not take a sparse 4 GiB file";

  AviSource src;
  uint32_t frames = 0;
  int continuation = 0;
  ASSERT_EQ(src.openAviSource(path, frames, continuation), 0);
  EXPECT_EQ(frames, 2u);
  EXPECT_EQ(continuation, 1);
  ASSERT_EQ(src.superIndexCount(), 2u);
  EXPECT_EQ(src.superIndexEntry(1).offset, ix1);

  CollectingAudio audio;
  int64_t code = 0;
  EXPECT_EQ(readFrame(src, &code, &audio), f0);
  EXPECT_EQ(readFrame(src, &code, &audio), f1);
  EXPECT_EQ(src.lastFramePosition(), static_cast<int64_t>(frame1));
  ASSERT_EQ(audio.chunks.size(), 1u);
  EXPECT_EQ(audio.chunks[0], sound);
  EXPECT_EQ(readFrame(src, &code), f1);  // the repeat seeks back past 4 GiB

  std::vector<uint8_t> buf(256);
  ASSERT_EQ(src.seekAviFrame(1), 1);
  ASSERT_EQ(src.readCurrentAviFrame(buf.data(), buf.size()), 96);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), 96), f1);
  ASSERT_EQ(src.seekAviFrame(0), 1);
  ASSERT_EQ(src.readCurrentAviFrame(buf.data(), buf.size()), 96);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), 96), f0);
}

}  // namespace
}  // namespace kelvo::test
