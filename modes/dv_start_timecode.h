// The recording timecode a DV frame carries in its subcode: the start timecode of an output
// made from a DV source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modes/movie_writer.h"

namespace kelvo {

// Reads the timecode pack of frame (size bytes, a whole NTSC or PAL DV25 frame: 120,000 or
// 144,000 bytes) at the first DIF sequence's subcode place. With scaleTo24 the frame number is
// recounted for 24 frames per second (frames x 24 / 30), as a 30 fps source gives it after its
// pulldown is removed. false, and start untouched, when the frame has no such pack or its
// digits are no timecode.
bool dvStartTimecode(const uint8_t* frame, size_t size, bool scaleTo24, MovieTimecode& start);

}  // namespace kelvo
