// BER lengths and the local items of descriptors, on crafted bytes.
#include "containers/mxf/mxf_klv.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/mxf_bytes.h"

namespace kelvo::test {
namespace {

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct BerCase {
  const char* name;
  std::string input;
  BerStatus status;
  uint64_t length;
  size_t used;
};

TEST(MxfBerLength, Forms) {
  const BerCase cases[] = {
      {"short form", std::string("\x05", 1), BerStatus::kOk, 5, 1},
      {"largest short form", std::string("\x7F", 1), BerStatus::kOk, 127, 1},
      {"no length bytes", std::string("\x80", 1), BerStatus::kOk, 0, 1},
      {"one length byte", std::string("\x81\x80", 2), BerStatus::kOk, 128, 2},
      {"three bytes, 24 bits", std::string("\x83\x12\x34\x56", 4), BerStatus::kOk, 0x123456, 4},
      {"eight bytes", std::string("\x88\x00\x00\x00\x01\x00\x00\x00\x02", 9), BerStatus::kOk,
       0x100000002ull, 9},
      {"sixteen bytes, high ones zero", std::string("\x90", 1) + std::string(14, '\0') + "\x01\x02",
       BerStatus::kOk, 0x102, 17},
      {"sixteen bytes beyond 64 bits", std::string("\x90\x01", 2) + std::string(15, '\0'),
       BerStatus::kOk, UINT64_MAX, 17},
      {"seventeen bytes announced", std::string("\x91", 1) + std::string(17, '\0'),
       BerStatus::kTooLong, 0, 0},
      {"largest count announced", std::string("\xFF", 1), BerStatus::kTooLong, 0, 0},
      {"two announced, one there", std::string("\x82\x01", 2), BerStatus::kIncomplete, 0, 0},
      {"nothing there", std::string(), BerStatus::kIncomplete, 0, 0},
  };
  for (const BerCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t length = 0;
    size_t used = 0;
    EXPECT_EQ(decodeBerLength(bytes(c.input), c.input.size(), length, used), c.status);
    if (c.status == BerStatus::kOk) {
      EXPECT_EQ(length, c.length);
      EXPECT_EQ(used, c.used);
    }
  }
}

TEST(MxfBerLength, FixtureLengthsDecodeBack) {
  for (uint64_t v : {0ull, 1ull, 127ull, 128ull, 65535ull, 1200000ull, 0x123456789Aull}) {
    for (int n : {0, 3, 8}) {
      if (n == 3 && v > 0xFFFFFF) continue;
      const std::string b = berLength(v, n);
      uint64_t length = 0;
      size_t used = 0;
      ASSERT_EQ(decodeBerLength(bytes(b), b.size(), length, used), BerStatus::kOk);
      EXPECT_EQ(length, v);
      EXPECT_EQ(used, b.size());
    }
  }
}

TEST(MxfKeys, OnlyTheUniversalLabelPrefixIsValid) {
  uint8_t key[16] = {0x06, 0x0E};
  EXPECT_TRUE(isValidMxfKey(key));
  key[1] = 0x0F;
  EXPECT_FALSE(isValidMxfKey(key));
  key[0] = 0x00;
  key[1] = 0x0E;
  EXPECT_FALSE(isValidMxfKey(key));
}

TEST(MxfLocalItems, PictureDescriptor) {
  PictureItems p;
  p.width = 720;
  p.storedHeight = 240;
  p.duration = 300;
  MxfDescriptor d;
  const std::string v = pictureDescriptorValue(p);
  parseMxfLocalItems(bytes(v), v.size(), d);
  EXPECT_EQ(d.storedWidth, 720u);
  EXPECT_EQ(d.storedHeight, 240u);
  EXPECT_EQ(d.duration, 300);
  EXPECT_TRUE(d.hasRate);
  EXPECT_NEAR(d.rate, 29.97f, 0.001f);
  EXPECT_EQ(d.framesPerSecond, 30);
  EXPECT_TRUE(d.hasAspect);
  EXPECT_NEAR(d.aspect, 4.0f / 3.0f, 1e-6f);
}

struct ItemCase {
  const char* name;
  std::string items;
  // Expected results.
  float rate;
  int fps;
  int64_t duration;
  float aspect;
  uint32_t bits;
  uint32_t height;
};

TEST(MxfLocalItems, WordsAndEdges) {
  const std::string r25 = localItem(0x3001, be32(25) + be32(1));
  const ItemCase cases[] = {
      {"rate with zero denominator", localItem(0x3001, be32(25) + be32(0)), 0.0f, 0, 0, 0.0f, 0, 0},
      {"rate 50/1 rounds to 50", localItem(0x3001, be32(50) + be32(1)), 50.0f, 50, 0, 0.0f, 0, 0},
      {"rate 24000/1001 rounds to 24", localItem(0x3001, be32(24000) + be32(1001)), 23.976f, 24, 0,
       0.0f, 0, 0},
      {"aspect with zero denominator is 1", localItem(0x320E, be32(16) + be32(0)), 0.0f, 0, 0, 1.0f,
       0, 0},
      {"duration above 32 bits", localItem(0x3002, be32(1) + be32(5)), 0.0f, 0,
       (int64_t{1} << 32) + 5, 0.0f, 0, 0},
      {"negative duration is none", localItem(0x3002, be32(0x80000000u) + be32(0)), 0.0f, 0, 0,
       0.0f, 0, 0},
      {"quantization bits", localItem(0x3D01, be32(16)), 0.0f, 0, 0, 0.0f, 16, 0},
      {"unknown tags passed over", localItem(0x1234, "abcdefgh") + localItem(0x3202, be32(540)),
       0.0f, 0, 0, 0.0f, 0, 540},
      {"item too short for its words is left alone", localItem(0x3202, be16(7)) + r25, 25.0f, 25, 0,
       0.0f, 0, 0},
      {"item running past the end stops the parse", r25 + be16(0x3202) + be16(40) + be32(9), 25.0f,
       25, 0, 0.0f, 0, 0},
      {"three bytes behind the last item", r25 + "\x32\x02\x00", 25.0f, 25, 0, 0.0f, 0, 0},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    MxfDescriptor d;
    parseMxfLocalItems(bytes(c.items), c.items.size(), d);
    EXPECT_NEAR(d.rate, c.rate, 0.001f);
    EXPECT_EQ(d.framesPerSecond, c.fps);
    EXPECT_EQ(d.duration, c.duration);
    EXPECT_NEAR(d.aspect, c.aspect, 1e-6f);
    EXPECT_EQ(d.quantizationBits, c.bits);
    EXPECT_EQ(d.storedHeight, c.height);
  }
}

TEST(MxfLocalItems, HugeRateKeepsItsRoundingDefined) {
  const std::string v = localItem(0x3001, be32(0xFFFFFFFFu) + be32(1));
  MxfDescriptor d;
  parseMxfLocalItems(bytes(v), v.size(), d);
  EXPECT_GT(d.rate, 4.0e9f);
  EXPECT_EQ(d.framesPerSecond, 1000000);
}

}  // namespace
}  // namespace kelvo::test
