// Whether an AVI source's sound can be copied into an AVI output: its chunks are copied as they
// are and the output's header describes them with the source's own numbers, so a wave format no
// player could follow (no channels or 65535 of them, a rate of 0 or 0xFFFFFFFF, a block size or
// data rate that does not fit the rest) is refused before anything is written.
#pragma once

#include <cstdint>
#include <string>

#include "containers/avi/avi_reader.h"

namespace kelvo {

inline constexpr int kAviMaxSoundChannels = 8;        // most channels copied
inline constexpr uint32_t kAviMinSoundRate = 1000;    // lowest sample rate copied (Hz)
inline constexpr uint32_t kAviMaxSoundRate = 768000;  // highest sample rate copied (Hz)
inline constexpr uint16_t kAviMaxPcmBits = 32;        // deepest PCM sample copied

// Start of the refusal; what is wrong, with its value, follows.
inline constexpr const char* kAviSoundRefusedText = "The AVI sound cannot be copied: ";

// Empty when the wave format can be copied; otherwise what is wrong with it, with its value
// ("65535 channels (1 to 8 can be copied)").
std::string waveFormatProblem(const AviWaveFormat& format);

// Empty when the source has no sound or its sound can be copied; otherwise the whole refusal.
std::string aviSoundRefusal(const AviSource& source);

}  // namespace kelvo
