// The program-stream audio pre-processor: the MPEG audio of a program stream (the first MPEG
// audio stream met, ids 0xC0-0xDF; layer I, II or III) copied into a work file as one
// elementary stream with its PES headers taken out, and the delay between the first video and
// the first audio time stamps, as the transport-stream pre-processor gives them for the
// camera's audio PID. The MPEG audio decoding front end then decodes the work file.
//
// The stream is walked as the video feed walks it (whole 2048-byte blocks, packs and PES
// headers of the MPEG-1 and MPEG-2 forms). Private stream 1 audio (AC-3, LPCM, DTS) is only
// noted: it travels with the frames on its own road.
#pragma once

#include <cstdint>
#include <string>

namespace kelvo {

enum class PsAudioStatus {
  kDone,          // the stream was read and its MPEG audio written
  kNoMpegAudio,   // the input cannot be read, or holds no MPEG audio stream
  kOutputFailed,  // the output could not be opened or written: its sound is not whole
};

struct PsAudioResult {
  PsAudioStatus status = PsAudioStatus::kNoMpegAudio;
  // First video PTS - first audio PTS, in ms (the 32-bit difference as signed, / 90); 0 when
  // either stream has no time stamp at its start.
  int delayMs = 0;
  int64_t bytesOut = 0;        // audio bytes written
  int streamId = 0;            // the MPEG audio stream taken (0: none met)
  int otherStreams = 0;        // MPEG audio packets of other streams, passed over
  bool privateAudio = false;   // AC-3 or LPCM sub-streams were met in private stream 1
  uint32_t firstVideoPts = 0;  // the time stamps taken (low 32 bits)
  uint32_t firstAudioPts = 0;
};

// Reads inputPath and writes the MPEG audio to outputPath, which is opened with truncation
// (created when absent). Its lines go to the MPEG-2 debug output: "Could not open input
// file\n", "Could not open output file\n", and at the end the stream taken, its first time
// stamps, the bytes written and the delay.
PsAudioResult extractPsAudio(const std::string& inputPath, const std::string& outputPath);

}  // namespace kelvo
