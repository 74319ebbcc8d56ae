#include "filters/dv_frame_audio.h"

namespace kelvo {
namespace {

constexpr size_t kSequenceBytes = 12'000;
constexpr size_t kFirstAudioBlock = 480;     // 6 blocks into a sequence
constexpr size_t kAudioBlockStride = 1'280;  // an audio block every 16 blocks
constexpr size_t kBlockBytes = 80;
constexpr int kAudioBlocksPerSequence = 9;
constexpr size_t kPackOffset = 3;  // the AAUX pack behind the 3-byte block id
constexpr size_t kDataOffset = 8;  // the samples behind the pack
constexpr uint8_t kSourcePack = 0x50;

// Fewest samples per channel a frame holds, by line system and rate code (48, 44.1, 32 kHz);
// the pack's AF_SIZE field counts the samples above it.
constexpr int kMinSamples525[3] = {1580, 1452, 1053};
constexpr int kMinSamples625[3] = {1896, 1742, 1264};
constexpr int kRates[3] = {48000, 44100, 32000};

const uint8_t* audioBlock(const uint8_t* frame, int sequence, int block) {
  return frame + static_cast<size_t>(sequence) * kSequenceBytes + kFirstAudioBlock +
         static_cast<size_t>(block) * kAudioBlockStride;
}

// The first AAUX source pack in the sequences [first, first + count); null when none.
const uint8_t* findSourcePack(const uint8_t* frame, int first, int count) {
  for (int s = first; s < first + count; ++s) {
    for (int b = 0; b < kAudioBlocksPerSequence; ++b) {
      const uint8_t* pack = audioBlock(frame, s, b) + kPackOffset;
      if (pack[0] == kSourcePack) return pack;
    }
  }
  return nullptr;
}

// Where sample n of a channel sits within its half of the frame (h sequences).
struct SamplePlace {
  int sequence;  // within the half
  int block;
  int slot;  // sample word number within the block's data
};

SamplePlace place(int n, int h) {
  return SamplePlace{(n / 3 + 2 * (n % 3)) % h, 3 * (n % 3) + (n % (9 * h)) / (3 * h), n / (9 * h)};
}

// The 16-bit value of a positive 12-bit code: codes below 512 are exact, and each further run
// of 256 codes doubles the step.
int expandPositive(int code) {
  const int segment = code >> 8;
  if (segment < 2) return code;
  const int shift = segment - 1;
  return (code - 256 * shift) << shift;
}

}  // namespace

int16_t expandDv12BitSample(uint16_t code) {
  const int value =
      (code & 0x800) ? static_cast<int>(code & 0xFFF) - 4096 : static_cast<int>(code & 0xFFF);
  // Negative codes mirror the positive ones in one's complement.
  return static_cast<int16_t>(value >= 0 ? expandPositive(value) : ~expandPositive(~value));
}

bool readDvAudioFormat(const uint8_t* frame, size_t bytes, DvAudioFormat& format) {
  if (bytes != 120'000 && bytes != 144'000) return false;
  const bool is625 = bytes == 144'000;
  // The header block's DSF bit names the line system; it must agree with the frame size.
  if (((frame[3] & 0x80) != 0) != is625) return false;
  const int sequences = is625 ? 12 : 10;
  const uint8_t* pack = findSourcePack(frame, 0, sequences / 2);
  if (pack == nullptr) return false;
  const int rateCode = (pack[4] >> 3) & 7;
  const int quantization = pack[4] & 7;
  if (rateCode > 2 || quantization > 1) return false;
  const int bits = quantization == 0 ? 16 : 12;
  // 12-bit sound is recorded at 32 kHz only.
  if (bits == 12 && rateCode != 2) return false;
  const int samples = (is625 ? kMinSamples625 : kMinSamples525)[rateCode] + (pack[1] & 0x3F);
  const int h = sequences / 2;
  const int capacity = bits == 16 ? 9 * h * 36 : 9 * h * 24;
  if (samples > capacity || samples > kDvMaxAudioSamples) return false;
  format.is625 = is625;
  format.sampleRate = kRates[rateCode];
  format.bits = bits;
  format.samples = samples;
  return true;
}

void extractDvAudio(const uint8_t* frame, const DvAudioFormat& format, int16_t* out) {
  const int h = format.is625 ? 6 : 5;
  for (int n = 0; n < format.samples; ++n) {
    const SamplePlace p = place(n, h);
    if (format.bits == 16) {
      for (int c = 0; c < 2; ++c) {
        const uint8_t* d =
            audioBlock(frame, c * h + p.sequence, p.block) + kDataOffset + 2 * p.slot;
        const uint16_t word = static_cast<uint16_t>((d[0] << 8) | d[1]);
        out[2 * n + c] = word == 0x8000 ? 0 : static_cast<int16_t>(word);
      }
    } else {
      // CH1 and CH2 are the pair in the first half.
      const uint8_t* d = audioBlock(frame, p.sequence, p.block) + kDataOffset + 3 * p.slot;
      const uint16_t left = static_cast<uint16_t>((d[0] << 4) | (d[2] >> 4));
      const uint16_t right = static_cast<uint16_t>((d[1] << 4) | (d[2] & 0x0F));
      out[2 * n] = left == 0x800 ? 0 : expandDv12BitSample(left);
      out[2 * n + 1] = right == 0x800 ? 0 : expandDv12BitSample(right);
    }
  }
}

}  // namespace kelvo
