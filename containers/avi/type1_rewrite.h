// Rewriting a Type 1 DV-AVI (one interleaved 'iavs' stream holding whole DV frames) as a Type 2
// DV-AVI: the DV frames, copied unchanged, become a 'vids' stream, and the sound the frames
// carry becomes an 'auds' stream of 16-bit PCM (CH1 and CH2), one audio chunk per frame in
// front of its frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "containers/avi/avi_reader.h"
#include "containers/avi/avi_writer.h"

namespace kelvo {

// What a rewrite did.
struct Type1Rewrite {
  uint32_t frames = 0;              // DV frames written
  uint64_t audioSamples = 0;        // sound samples per channel written
  int sampleRate = 0;               // their rate; 0 when the frames carry no sound
  uint32_t framesWithoutSound = 0;  // frames whose sound could not be read: silence written
  std::string problem;              // why it failed; empty on success
};

// Reads every frame of source (open, positioned at its first frame, a Type 1 file) and writes
// outPath through writer. stopRequested is asked before every frame; a stop ends the rewrite as
// a failure. Returns true when every frame was read and the whole output was written; false
// with result.problem set otherwise (the caller removes the output).
bool rewriteType1AsType2(AviSource& source, AviWriter& writer, const std::string& outPath,
                         const std::function<bool()>& stopRequested, Type1Rewrite& result);

}  // namespace kelvo
