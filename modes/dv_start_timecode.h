// The recording timecode a DV frame carries in its subcode: the start timecode of an output
// made from a DV source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "modes/movie_writer.h"

namespace kelvo {

// Reads the timecode pack of frame (size bytes, a whole NTSC or PAL DV25 frame: 120,000 or
// 144,000 bytes) at the first DIF sequence's subcode place. With scaleTo24 the frame number is
// recounted for 24 frames per second (frames x 24 / 30), as a 30 fps source gives it after its
// pulldown is removed. false, and start untouched, when the frame has no such pack or its
// digits are no timecode.
bool dvStartTimecode(const uint8_t* frame, size_t size, bool scaleTo24, MovieTimecode& start);

// A start timecode written as text, "01:00:00;00" ('ISMP' of an AVI file's INFO list: ';' or
// ',' before the frames when drop-frame, ':' or '.' when not), counted at 30 frames per second
// and recounted for 24 with scaleTo24 as above. false, and start untouched, for other text.
bool textStartTimecode(const std::string& text, bool scaleTo24, MovieTimecode& start);

// The same from the first frame of the AVI file at path, read through a view of the file of its
// own (a reader walking the same file keeps its place), or, when that frame carries none, from
// the start timecode the file's INFO list names. false when the file does not open, its frames
// are no DV25 frames or neither names a timecode.
bool aviDvStartTimecode(const std::string& path, bool scaleTo24, MovieTimecode& start);

// The start timecode as an output of timeScale / frameDuration counts it: the same hours,
// minutes, seconds and frames, drop-frame only where the output's whole frames per second are a
// multiple of 30 (29.97, 59.94). At 23.976, 24, 25 or 50 no numbers are skipped, and readers
// refuse a timecode track flagged drop-frame there, so a drop-frame start becomes non-drop.
MovieTimecode timecodeAtOutputRate(const MovieTimecode& start, int timeScale, int frameDuration);

// The timecode frames frames after start, counted at framesPerSecond (drop-frame when start
// is), wrapping at 24 hours. start itself when framesPerSecond is below 1.
MovieTimecode timecodeAfter(const MovieTimecode& start, int64_t frames, int framesPerSecond);

}  // namespace kelvo
