// The MPEG audio decoding front end: an MPEG audio elementary stream (layer II from the camera,
// layers I and III too) decoded with libmad into 16-bit stereo PCM and written as an AIFF file,
// which the sound path then opens as a movie. A mono stream fills both channels, so the sound
// path meets the stereo it writes. Damaged frames are passed over and counted; the decoder's
// lines go to the MPEG-2 debug output (the front end is run quiet).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "containers/mpeg2/mpeg2_work_file.h"

namespace kelvo {

enum class Mp2DecodeStatus {
  kDone,          // sound was decoded and written
  kNoAudio,       // the input held no frame that decodes: the AIFF is written, without sound
  kInputFailed,   // the input cannot be opened or read
  kOutputFailed,  // the AIFF could not be written whole (a full disk, or more than it counts)
};

struct Mp2DecodeResult {
  Mp2DecodeStatus status = Mp2DecodeStatus::kInputFailed;
  uint64_t sampleFrames = 0;   // per channel
  unsigned sampleRate = 0;     // of the first decoded frame; 0 without one
  int channels = 0;            // of the stream's first decoded frame (the AIFF is stereo)
  unsigned frames = 0;         // frames decoded
  unsigned damagedFrames = 0;  // frames passed over (lost sync, bad data, another rate)
  int error = 0;               // errno of an input or output failure
};

// Decodes mp2Path into aiffPath, which must exist (a work file made for it) and is overwritten.
Mp2DecodeResult decodeMp2ToAiff(const std::string& mp2Path, const std::string& aiffPath);
// The same into a work file, which is removed when it cannot be written whole.
Mp2DecodeResult decodeMp2ToAiff(const std::string& mp2Path, Mpeg2WorkFile& aiff);

// The front end's command-line form, as the driver runs it: {"mp2decode", input, "-Q", "-o",
// output}, output a work file made for it, the options in any order after the tool name ("-Q",
// quiet, is the only way it runs: its lines go to the debug output). Another argument list
// decodes nothing and gives kInputFailed with EINVAL.
Mp2DecodeResult runMp2Decode(const std::vector<std::string>& args);

// The warning the driver shows for a result without sound: "Warning: No Audio in Mpeg-2" when
// the AIFF holds none, "Warning: No Audio track found" when there is no AIFF to open; null when
// the result has sound.
const char* mp2DecodeWarning(const Mp2DecodeResult& result);

}  // namespace kelvo
