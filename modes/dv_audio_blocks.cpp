#include "modes/dv_audio_blocks.h"

#include <cstring>

namespace kelvo {
namespace {

constexpr size_t kAudioBlockOffset = 480;     // first audio block of a DIF sequence
constexpr size_t kAudioBlockStride = 1'280;   // 16 blocks from one audio block to the next
constexpr size_t kSourceControlPos = 12'248;  // DIF sequence 1, VAUX block 3, first pack
constexpr uint8_t kSourceControlPack = 0x61;
constexpr size_t kAuxBlocksPos = 240;         // DIF blocks 3 to 5 of a sequence

size_t audioBlockPos(int sequence, int k) {
  return static_cast<size_t>(sequence) * kDvSequenceBytes + kAudioBlockOffset +
         static_cast<size_t>(k) * kAudioBlockStride;
}

}  // namespace

void saveDvAudioBlocks(DvAudioSave& save, const uint8_t* frame, size_t frameBytes, bool isPal) {
  std::memset(save.blocks, 0, sizeof save.blocks);
  uint8_t* out = save.blocks;
  for (int s = 0; s < dvSequences(isPal); ++s) {
    for (int k = 0; k < kDvAudioBlocksPerSequence; ++k, out += kDvBlockBytes) {
      const size_t pos = audioBlockPos(s, k);
      if (pos + kDvBlockBytes <= frameBytes) std::memcpy(out, frame + pos, kDvBlockBytes);
    }
  }
}

void restoreDvAudioBlocks(const DvAudioSave& save, uint8_t* frame, size_t frameBytes, bool isPal) {
  const uint8_t* in = save.blocks;
  for (int s = 0; s < dvSequences(isPal); ++s) {
    for (int k = 0; k < kDvAudioBlocksPerSequence; ++k, in += kDvBlockBytes) {
      const size_t pos = audioBlockPos(s, k);
      if (pos + kDvBlockBytes <= frameBytes) std::memcpy(frame + pos, in, kDvBlockBytes);
    }
  }
}

void readDvSourceControl(DvVauxFlags& flags, const uint8_t* frame, size_t frameBytes, bool isPal,
                         const ProcessingOptions& options) {
  if (frameBytes < kSourceControlPos + 5 || frame[kSourceControlPos] != kSourceControlPack) return;
  const uint8_t* pack = frame + kSourceControlPos;
  flags.known = true;
  flags.displayFormat = pack[2] & 7;
  int interlace = (pack[3] >> 4) & 1;
  if (isPal) {
    if (options.deinterlace) interlace = 0;
  } else if (options.remove32 || options.remove2332 || options.convert60iTo24p) {
    interlace = 0;
  } else if (options.filmMotion24 || options.add32 || options.add2332) {
    interlace = 1;
  } else if (options.deinterlace) {
    interlace = 0;
  }
  flags.interlace = interlace;
  if (options.letterboxSqueeze) flags.displayFormat = 0;
}

void patchDvSourceControl(const DvVauxFlags& flags, uint8_t* frame, size_t frameBytes, bool isPal) {
  if (!flags.known) return;
  // Every source-control pack of the auxiliary blocks (3 to 5, 15 packs each), among them those
  // at 248 of odd and 453 of even sequences: the encoder repeats the pack, and a frame whose
  // copies disagree would say both interlaced and progressive.
  for (int s = 0; s < dvSequences(isPal); ++s) {
    for (size_t at = kAuxBlocksPos; at < kAuxBlocksPos + 3 * kDvBlockBytes; at += kDvBlockBytes) {
      for (size_t i = 0; i < 15; ++i) {
        const size_t pos = static_cast<size_t>(s) * kDvSequenceBytes + at + 3 + 5 * i;
        if (pos + 5 > frameBytes || frame[pos] != kSourceControlPack) continue;
        uint8_t* pack = frame + pos;
        pack[2] = static_cast<uint8_t>((pack[2] & ~7) | (flags.displayFormat != 0 ? 2 : 0));
        pack[3] = static_cast<uint8_t>((pack[3] & ~0x10) | (flags.interlace ? 0x10 : 0));
      }
    }
  }
}

}  // namespace kelvo
