// PES headers and their time stamps: the 33-bit stamp kept in 32 bits, differences across the
// lost top bit and across the wrap of the counter, and headers that claim more than they hold.
#include "containers/mpeg2/pes_header.h"

#include <gtest/gtest.h>

#include "containers/mpeg2/pes_cutter.h"
#include "tests/containers/mpeg2/mpeg2_test_util.h"

namespace kelvo::test {
namespace {

TEST(PesHeader, TimeStampsKeepTheLow32BitsAndTheirDifferences) {
  struct Case {
    uint64_t pts;
  } cases[] = {
      {0}, {1}, {90000}, {0xFFFFFFFFull}, {0x100000000ull}, {0x1FFFFFFFFull}, {0x123456789ull}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pts);
    const Bytes b = ptsBytes(c.pts);
    EXPECT_EQ(pesTimeStamp33(b.data()), c.pts);
    EXPECT_EQ(pesTimeStamp(b.data()), static_cast<uint32_t>(c.pts));
  }
  // 180,000 against 171,000 is 100 ms, whichever side of the 33rd bit both lie.
  const uint64_t high = 1ull << 32;
  EXPECT_EQ(ptsDifferenceMs(180000, 171000), 100);
  EXPECT_EQ(
      ptsDifferenceMs(static_cast<uint32_t>(high + 180000), static_cast<uint32_t>(high + 171000)),
      100);
  // The video just past the 33rd bit, the audio just below it.
  EXPECT_EQ(ptsDifferenceMs(static_cast<uint32_t>(high + 4500), static_cast<uint32_t>(high - 4500)),
            100);
  // Across the wrap of the 33-bit counter.
  EXPECT_EQ(ptsDifferenceMs(4500, static_cast<uint32_t>((1ull << 33) - 4500)), 100);
  // Negative differences truncate toward zero.
  EXPECT_EQ(ptsDifferenceMs(171000, 180000), -100);
  EXPECT_EQ(ptsDifferenceMs(0, 179), -1);
}

TEST(PesHeader, HeaderFieldsAreCheckedAgainstTheBytesThere) {
  const Bytes withPts = pesPacket(0xE0, {9, 9, 9}, 0x1ABCDEF01);
  PesHeader h;
  ASSERT_TRUE(parsePesHeader(withPts.data() + 4, withPts.size() - 4, h));
  EXPECT_TRUE(h.mpeg2Form);
  EXPECT_TRUE(h.hasPts);
  EXPECT_EQ(h.pts33, 0x1ABCDEF01u);
  EXPECT_EQ(h.pts, 0xABCDEF01u);
  EXPECT_EQ(h.headerBytes, 10u);
  EXPECT_EQ(h.packetLength, 3 + 5 + 3);

  struct Case {
    const char* desc;
    Bytes bytes;  // from the length field on
    bool ok;
    bool hasPts;
  } cases[] = {
      {"header data length beyond the bytes there",
       {0x00, 0x20, 0x80, 0x80, 0x30, 1, 2},
       false,
       false},
      {"header data length beyond the packet length",
       {0x00, 0x04, 0x80, 0x80, 0x05, 0x21, 0, 1, 0, 1},
       false,
       false},
      {"time stamp flag without room for its bytes",
       {0x00, 0x05, 0x80, 0x80, 0x02, 0xFF, 0xFF},
       true,
       false},
      {"no MPEG-2 fields (MPEG-1 form)", {0x00, 0x03, 0x0F, 1, 2}, true, false},
      {"only the length field", {0x00, 0x00}, true, false},
      {"cut inside the MPEG-2 fields", {0x00, 0x08, 0x80, 0x80}, false, false},
      {"one byte", {0x00}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    PesHeader out;
    EXPECT_EQ(parsePesHeader(c.bytes.data(), c.bytes.size(), out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out.hasPts, c.hasPts);
      EXPECT_LE(out.headerBytes, c.bytes.size());
    }
  }
}

TEST(PesHeader, Mpeg1FormFieldsAreNotPayload) {
  // Stuffing, a buffer size and a time stamp, then two payload bytes.
  Bytes b = {0x00, 0x0D, 0xFF, 0xFF, 0x60, 0x00};
  append(b, ptsBytes(0x100000123ull));
  append(b, {0x30, 0xAA, 0xBB});
  b[6] = static_cast<uint8_t>(0x20 | (b[6] & 0x0F));
  PesHeader h;
  ASSERT_TRUE(parsePesHeader(b.data(), b.size(), h));
  EXPECT_FALSE(h.mpeg2Form);
  EXPECT_TRUE(h.hasPts);
  EXPECT_EQ(h.pts33, 0x100000123ull);
  EXPECT_EQ(h.headerBytes, 11u);
  // Time stamps with a decoding stamp take ten bytes.
  Bytes dts = {0x00, 0x0C, 0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1, 0xCC, 0xDD};
  ASSERT_TRUE(parsePesHeader(dts.data(), dts.size(), h));
  EXPECT_EQ(h.headerBytes, 12u);
  // Stamps cut by the end of the packet.
  Bytes cut = {0x00, 0x03, 0xFF, 0x21, 0x00};
  EXPECT_FALSE(parsePesHeader(cut.data(), cut.size(), h));
}

TEST(PesCutter, TakesOutHeadersSplitOverPayloads) {
  const Bytes pes = pesPacket(0xC0, {1, 2, 3, 4, 5, 6}, 0x112345678);
  // Every split point of the header over two payloads gives the same elementary stream.
  for (size_t cut = 1; cut < pes.size(); ++cut) {
    SCOPED_TRACE(cut);
    PesCutter cutter;
    Bytes es;
    const size_t h1 = cutter.headerBytesIn(pes.data(), cut, true);
    es.insert(es.end(), pes.begin() + h1, pes.begin() + cut);
    const size_t h2 = cutter.headerBytesIn(pes.data() + cut, pes.size() - cut, false);
    es.insert(es.end(), pes.begin() + cut + h2, pes.end());
    EXPECT_EQ(es, (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(cutter.headersDone(), 1u);
    EXPECT_TRUE(cutter.lastHasPts());
    EXPECT_EQ(cutter.lastPts(), 0x12345678u);
    EXPECT_EQ(cutter.lastStreamId(), 0xC0);
  }
  // A unit start without the prefix is passed on whole; a payload outside any unit too.
  PesCutter cutter;
  const Bytes junk = {5, 6, 7, 8};
  EXPECT_EQ(cutter.headerBytesIn(junk.data(), junk.size(), true), 0u);
  EXPECT_EQ(cutter.headerBytesIn(junk.data(), junk.size(), false), 0u);
}

}  // namespace
}  // namespace kelvo::test
