// The start timecode of a DV clip, from the timecode pack in the first frame's subcode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

struct MxfTimecode {
  bool found = false;  // the first frame carried a timecode pack
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int frames = 0;          // frame within the second (already scaled to 24 for 24P output)
  bool dropFrame = false;  // drop-frame counting
};

// Byte offset of the timecode pack: the fourth subcode sync block of the first subcode DIF block.
inline constexpr size_t kDvTimecodePackOffset = 110;
inline constexpr uint8_t kDvTimecodePackId = 0x13;

// Reads the pack of frame (size bytes). found is false when the frame is too short or the pack
// is not a timecode pack. When framesPerSecond is 30 and the output is converted to 24P, the
// frame number becomes frames * 24 / 30.
MxfTimecode readDvStartTimecode(const uint8_t* frame, size_t size, int framesPerSecond,
                                bool convertsTo24p);

}  // namespace kelvo
