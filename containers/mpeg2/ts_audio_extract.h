// The transport-stream audio pre-processor: copies the MPEG audio of the camera's audio PID
// into a work file as one elementary stream (the PES headers taken out, so the MPEG audio
// decoder meets only audio frames), and measures the delay between the first video and the
// first audio time stamps.
//
// The whole input is read, packet by packet, up to its last whole packet.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo {

enum class TsAudioStatus {
  kDone,          // the stream was read; delayMs holds the delay
  kNotTransport,  // the input cannot be opened or read, or is not a transport stream
  kOutputFailed,  // the output could not be opened or written: its sound is not whole
};

struct TsAudioResult {
  TsAudioStatus status = TsAudioStatus::kNotTransport;
  // First video PTS - first audio PTS, in ms (the 32-bit difference as signed, / 90); 0 when
  // either stream has no time stamp at its start.
  int delayMs = 0;
  int64_t bytesOut = 0;        // audio bytes written
  bool audioFound = false;     // an audio PES start was met on the audio PID
  bool videoFound = false;     // a video PES start was met on the video PID
  uint32_t firstVideoPts = 0;  // the time stamps taken (low 32 bits)
  uint32_t firstAudioPts = 0;
};

// Reads inputPath and writes the audio to outputPath, which is opened with truncation (created
// when absent). Sends the pre-processor's lines to the MPEG-2 debug output: "Could not open input
// file\n", "Could not open output file\n", and at the end "First VideoPTS = %d, First AudioPTS =
// %d  / 90 msec\n", "Total bytes out = %d\n", "FirstVideoPTS-FirstAudioPTS = %d msec\n".
TsAudioResult extractTsAudio(const std::string& inputPath, const std::string& outputPath);

}  // namespace kelvo
