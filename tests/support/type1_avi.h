// Type 1 DV-AVI files for tests: one interleaved 'iavs' stream whose chunks are whole DV frames
// (sound inside), as capture tools write them. The ffmpeg command line cannot write one.
#pragma once

#include <string>

namespace kelvo::test {

// How the frames are laid out in the file.
enum class Type1Layout {
  Plain,        // '00dc' frame chunks and an idx1 index
  CaptureTool,  // as a capture tool writes them: an OpenDML super index, its 'ix00' standard
                // index first in 'movi', 'JUNK' chunks, '00__' frame chunks and an idx1 index
};

// A Type 1 file holding the frames of a raw DV stream (a whole number of 120,000-byte 525-line
// or 144,000-byte 625-line frames), with its DVINFO stream format taken from the first frame.
// Empty when the stream is not such a sequence of frames.
std::string buildType1DvAvi(const std::string& dvStream, Type1Layout layout = Type1Layout::Plain);

// n 525-line DV frames made byte by byte, for tests that need no DV encoder: each has the
// header block's line-system flag, an AAUX source pack of 48 kHz 16-bit sound (all samples 0),
// and bytes of its own in a video block. No decoder would show a picture from them.
std::string craftedDvFrames(int n);

}  // namespace kelvo::test
