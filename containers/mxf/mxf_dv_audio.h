// The sound a P2 clip carries inside its DV frames: 48 kHz, 16-bit stereo in the audio DIF
// blocks of the frame's first channel.
//
// The AAUX source pack sits in audio block 3 of DIF sequence 0 (frame byte 4323); the low six
// bits of its first data byte give the samples of this frame: 20 for 1600 and 22 for 1602 (the
// five-frame pattern of 525-line frames), 24 for 1920 (625-line frames). The samples are then
// spread over the sequences as filters/dv_frame_audio.h describes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

// Bytes of the largest frame's sound: 1920 stereo samples of 4 bytes.
inline constexpr size_t kMxfDvAudioMaxBytes = 1920 * 4;

// Takes the sound out of one frame of frameBytes bytes (120,000, 240,000 or 480,000 for 525
// lines, 144,000, 288,000 or 576,000 for 625; its first DIF channel holds the two channels) into out as 16-bit little-endian stereo, 4 bytes per sample; out
// holds kMxfDvAudioMaxBytes. Returns the samples written: 0 when the frame carries no sound (a
// DVCPRO50 frame whose header says so, no source pack, a sample count other than the three
// above or one of the other line system, or a frame of another size).
int extractDvAudio(const uint8_t* frame, size_t frameBytes, uint8_t* out);

}  // namespace kelvo
