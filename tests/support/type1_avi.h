// Type 1 DV-AVI files for tests: one interleaved 'iavs' stream whose '00dc' chunks are whole DV
// frames (sound inside), as capture tools write them. The ffmpeg command line cannot write one.
#pragma once

#include <string>

namespace kelvo::test {

// A Type 1 file holding the frames of a raw DV stream (a whole number of 120,000-byte 525-line
// or 144,000-byte 625-line frames), with its DVINFO stream format taken from the first frame and
// an idx1 index. Empty when the stream is not such a sequence of frames.
std::string buildType1DvAvi(const std::string& dvStream);

}  // namespace kelvo::test
