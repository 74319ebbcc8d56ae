#include "containers/mxf/mxf_timecode.h"

namespace kelvo {
namespace {

int bcd(uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

}  // namespace

MxfTimecode readDvStartTimecode(const uint8_t* frame, size_t size, int framesPerSecond,
                                bool convertsTo24p) {
  MxfTimecode tc;
  const uint8_t* pack = frame + kDvTimecodePackOffset;
  if (size < kDvTimecodePackOffset + 5 || pack[0] != kDvTimecodePackId) return tc;
  tc.found = true;
  tc.frames = bcd(pack[1] & 0x3F);
  tc.dropFrame = (pack[1] & 0x40) != 0;
  tc.seconds = bcd(pack[2] & 0x7F);
  tc.minutes = bcd(pack[3] & 0x7F);
  tc.hours = bcd(pack[4] & 0x3F);
  if (framesPerSecond == 30 && convertsTo24p) tc.frames = tc.frames * 24 / 30;
  return tc;
}

}  // namespace kelvo
