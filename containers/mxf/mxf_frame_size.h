// The fixed byte size of one video frame of a clip-wrapped DV-DIF essence.
//
// With a container duration the size is the essence length shared out over the frames and cut
// to whole thousands (DV frame sizes are multiples of 1000; the cut drops trailing bytes a
// writer may leave). Writers that leave the duration out (ffmpeg's among them) give no count,
// so the size is then found in the essence itself: DV frames come in a few fixed sizes, and a
// frame starts with a DIF header block of sequence 0, channel 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

// Every DV frame size the reader knows: DV25 NTSC and PAL, DVCPRO50 NTSC and PAL (and DVCPRO
// HD 720p), DVCPRO HD 1080 at 60 and 50 fields.
inline constexpr int64_t kMxfDifFrameSizes[] = {120000, 144000, 240000, 288000, 480000, 576000};
// The most the reader reads of the essence to find the frame size: the largest frame and the
// header block of the next one.
inline constexpr size_t kMxfDifProbeBytes = 576000 + 80;

// (length / duration / 1000) * 1000; 0 when duration is not positive or the length is too short
// for that many frames of at least 1000 bytes.
int64_t mxfFrameBytesFromDuration(int64_t essenceLength, int64_t duration);

// The DV frame sizes a picture of width x height (after the field height is doubled) may have,
// smallest first; every known size when the geometry names none. Returns the count written to
// sizes (at most 6).
size_t mxfDifSizesFor(int width, int height, int64_t sizes[6]);

// True when the 80-byte DIF block at p is the header block that starts a frame: section type
// header, DIF sequence 0, channel 0 (FSC clear), with the FSP bit as in the frame's first block
// (DVCPRO HD numbers its channel pairs with it; DV25 keeps it at 1).
bool isDifFrameStart(const uint8_t* p, uint8_t firstBlockFlags);

// Finds the frame size of an essence without a stated duration: the smallest size allowed for
// the geometry that divides the essence length and is followed by the start of a frame (or ends
// the essence). head holds the first headBytes bytes of the essence. Returns 0 when no size
// fits (the essence does not start with a DIF frame, or its length is no whole number of any
// allowed frame size).
int64_t mxfFrameBytesFromEssence(const uint8_t* head, size_t headBytes, int64_t essenceLength,
                                 int width, int height);

}  // namespace kelvo
