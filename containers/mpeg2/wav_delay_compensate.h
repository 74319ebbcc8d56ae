// The delay-compensated copy of a WAV file: the sound moved later by silence in front (a
// positive delay) or earlier by dropping its start (a negative one), written beside the source as
// "<base> 48KHz DELAY <d>ms compensated.wav" (" 44.1KHz" for 44100 Hz sources). The copy appears
// under its name only when it is whole; the source is only read.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo {

enum class WavDelayStatus {
  kDone,
  kSourceUnreadable,  // not a RIFF/WAVE file with a format and a data chunk
  kSourceNotPcm,      // not 16-bit stereo PCM at 48000 or 44100 Hz
  kTooLong,           // the copy would pass the 4 GiB a WAV header can count
  kOutputFailed,      // the copy could not be created or written (nothing is left of it)
};

struct WavDelayResult {
  WavDelayStatus status = WavDelayStatus::kSourceUnreadable;
  std::string outputPath;
  uint64_t dataBytes = 0;  // PCM bytes in the copy
  bool replaced = false;   // an earlier file of that name was replaced
  int error = 0;           // errno of an output failure
};

// The copy's name for a source path and rate: the path without its extension, the rate mark,
// " DELAY <d>ms compensated.wav".
std::string compensatedWavPath(const std::string& sourcePath, uint32_t sampleRate, int delayMs);
// Bytes of audio d ms stand for: d x 192 at 48000 Hz, d x 176.4 rounded down to whole
// 4-byte samples at 44100 Hz. Of the magnitude of d; the sign is the caller's.
uint64_t delayBytes(uint32_t sampleRate, int delayMs);

WavDelayResult compensateWavDelay(const std::string& sourcePath, int delayMs);

}  // namespace kelvo
