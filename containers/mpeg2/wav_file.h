// The WAV files of the MPEG-2 path: 16-bit stereo PCM at 48000 Hz (or 44100 Hz for a
// delay-compensated copy of such a source), a 44-byte header written with zero sizes first and
// finished with the data size at the end.
#pragma once

#include <cstdint>
#include <string>

#include "containers/mpeg2/staged_file.h"

namespace kelvo {

inline constexpr uint32_t kWavHeaderBytes = 44;
// The most data a WAV header can count (its RIFF size is data + 36 in 32 bits).
inline constexpr uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - 36;

// The 44-byte header: RIFF, WAVE, a 16-byte PCM format chunk (2 channels, 48000 Hz, block
// align 4, 16 bits) and the data chunk header, both sizes zero.
void writeWavHeader(StagedFile& file);
// Rewrites the format's rate fields (offset 24) for 44100 Hz: 44100 and 176400 bytes a second.
void writeWav44100Format(StagedFile& file);
// Writes the data size at offset 40 and data size + 36 at offset 4.
void finishWav(StagedFile& file, uint32_t dataBytes);

// What a WAV file holds, as far as the delay compensation needs it.
struct WavInfo {
  bool readable = false;  // a RIFF/WAVE file with a format and a data chunk
  uint16_t format = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint64_t dataOffset = 0;  // file position of the first data byte
  uint64_t dataBytes = 0;   // the stated size, cut to what the file holds
};

// Reads the chunks of path up to its data chunk.
WavInfo readWavInfo(const std::string& path);
// The sources the delay compensation takes: PCM, 2 channels, block align 4, 48000 or 44100 Hz.
bool wavIsCompensable(const WavInfo& info);

}  // namespace kelvo
