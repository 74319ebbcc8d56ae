// The sound a DV25 frame carries in its audio DIF blocks, taken out as 16-bit PCM.
//
// A 525-line frame has 10 DIF sequences of 12,000 bytes, a 625-line frame 12. Each sequence
// holds 9 audio blocks of 80 bytes: a 3-byte block id, a 5-byte AAUX pack, 72 bytes of samples.
// The AAUX source pack (id 0x50) says the rate (48, 44.1 or 32 kHz), the sample word (16-bit
// linear or 12-bit non-linear) and how many samples this frame holds. The samples are spread
// over the sequences and blocks in a fixed shuffle:
//   16-bit, two channels: channel c fills the sequences of half c of the frame; sample n of a
//     channel sits in sequence (n/3 + 2(n%3)) mod H of that half (H = sequences / 2), audio
//     block 3(n%3) + (n mod 9H)/(3H), bytes 8 + 2(n/9H) and on, big-endian.
//   12-bit: half p holds the channel pair p (CH1/CH2, then CH3/CH4), one sample of each channel
//     of the pair in 3 bytes at 8 + 3(n/9H); the codes expand to 16 bits piecewise.
// A 16-bit 0x8000 or a 12-bit 0x800 marks a sample the recorder could not write; it becomes 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

// What the AAUX source pack of a frame says.
struct DvAudioFormat {
  bool is625 = false;  // a 625-line (50 Hz) frame, else 525-line (60 Hz)
  int sampleRate = 0;  // 48000, 44100 or 32000
  int bits = 16;       // 16 (linear) or 12 (non-linear)
  int samples = 0;     // samples per channel in this frame
};

// Largest number of samples per channel one frame holds (48 kHz at 25 frames/s).
inline constexpr int kDvMaxAudioSamples = 1944;

// Reads the format of the sound in a 120,000-byte (525-line) or 144,000-byte (625-line) frame.
// False when the frame has another size, its header block says the other line system, it holds
// no AAUX source pack, or the pack names a rate, word size or sample count DV25 does not have.
bool readDvAudioFormat(const uint8_t* frame, size_t bytes, DvAudioFormat& format);

// Takes the first two channels (CH1 and CH2) of the frame's sound, as format describes it, into
// out as interleaved 16-bit samples (left, right): format.samples pairs, at most
// kDvMaxAudioSamples. The frame must be the one format was read from.
void extractDvAudio(const uint8_t* frame, const DvAudioFormat& format, int16_t* out);

// Expands one 12-bit non-linear code (two's complement, 0..4095) to its 16-bit value.
int16_t expandDv12BitSample(uint16_t code);

}  // namespace kelvo
