// The start timecode from the subcode of a DV frame.
#include "containers/mxf/mxf_timecode.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/mxf_bytes.h"

namespace kelvo::test {
namespace {

struct TimecodeCase {
  const char* name;
  std::string pack;
  int fps;
  bool to24p;
  bool found;
  int h, m, s, f;
  bool drop;
};

TEST(MxfStartTimecode, Pack) {
  const TimecodeCase cases[] = {
      {"01:45:30:15", std::string("\x13\x15\x30\x45\x01", 5), 30, false, true, 1, 45, 30, 15,
       false},
      {"flag bits above the digits are masked", std::string("\x13\x95\xB0\xC5\xC1", 5), 30, false,
       true, 1, 45, 30, 15, false},
      {"drop-frame flag", std::string("\x13\x59\x59\x59\x23", 5), 30, false, true, 23, 59, 59, 19,
       true},
      {"24P from 30 frames scales the frame", std::string("\x13\x15\x30\x45\x01", 5), 30, true,
       true, 1, 45, 30, 12, false},
      {"24P from 25 frames keeps it", std::string("\x13\x15\x30\x45\x01", 5), 25, true, true, 1, 45,
       30, 15, false},
      {"not a timecode pack", std::string("\xFF\x15\x30\x45\x01", 5), 30, false, false, 0, 0, 0, 0,
       false},
  };
  for (const TimecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string frame = difFrame(120000, 0, c.pack);
    const MxfTimecode tc = readDvStartTimecode(reinterpret_cast<const uint8_t*>(frame.data()),
                                               frame.size(), c.fps, c.to24p);
    EXPECT_EQ(tc.found, c.found);
    EXPECT_EQ(tc.hours, c.h);
    EXPECT_EQ(tc.minutes, c.m);
    EXPECT_EQ(tc.seconds, c.s);
    EXPECT_EQ(tc.frames, c.f);
    EXPECT_EQ(tc.dropFrame, c.drop);
  }
}

TEST(MxfStartTimecode, ShortFrameHasNone) {
  const std::string frame =
      difFrame(120000, 0, std::string("\x13\x15\x30\x45\x01", 5)).substr(0, 114);
  EXPECT_FALSE(
      readDvStartTimecode(reinterpret_cast<const uint8_t*>(frame.data()), frame.size(), 30, false)
          .found);
}

}  // namespace
}  // namespace kelvo::test
