#include "modes/dv_audio_blocks.h"

#include <cstring>

#include "modes/picture_labels.h"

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
  const bool sourceInterlaced = ((pack[3] >> 4) & 1) != 0;
  const int interlace = outputInterlaced(sourceInterlaced, isPal, options) ? 1 : 0;
  flags.interlace = interlace;
  if (options.letterboxSqueeze) flags.displayFormat = 0;
}

DvVauxFlags dvOutputFlags(DisplayAspect displayAspect, FieldOrder fieldOrder) {
  DvVauxFlags flags;
  flags.known = true;
  flags.displayFormat = displayAspect.wide() ? 2 : 0;
  flags.interlace = fieldOrder == FieldOrder::Progressive ? 0 : 1;
  return flags;
}

bool readDvFrameLabels(const uint8_t* frame, size_t frameBytes, DisplayAspect& aspect,
                       bool& interlaced) {
  if (!frame || frameBytes < kSourceControlPos + 5 ||
      frame[kSourceControlPos] != kSourceControlPack)
    return false;
  const uint8_t* pack = frame + kSourceControlPos;
  const int display = pack[2] & 7;
  const int applicationId = frame[4] & 7;  // APT of the header block
  aspect = display == 2 || (display == 7 && applicationId == 0) ? kAspect16x9 : kAspect4x3;
  interlaced = ((pack[3] >> 4) & 1) != 0;
  return true;
}

void patchDvSourceControl(const DvVauxFlags& flags, uint8_t* frame, size_t frameBytes, bool) {
  if (!flags.known) return;
  // Every source-control pack of the auxiliary blocks (3 to 5, 15 packs each), among them those
  // at 248 of odd and 453 of even sequences: the encoder repeats the pack, and a frame whose
  // copies disagree would say both interlaced and progressive.
  const size_t sequences = frameBytes / kDvSequenceBytes;
  for (size_t s = 0; s < sequences; ++s) {
    for (size_t at = kAuxBlocksPos; at < kAuxBlocksPos + 3 * kDvBlockBytes; at += kDvBlockBytes) {
      for (size_t i = 0; i < 15; ++i) {
        const size_t pos = s * kDvSequenceBytes + at + 3 + 5 * i;
        if (pos + 5 > frameBytes || frame[pos] != kSourceControlPack) continue;
        uint8_t* pack = frame + pos;
        pack[2] = static_cast<uint8_t>((pack[2] & ~7) | (flags.displayFormat != 0 ? 2 : 0));
        pack[3] = static_cast<uint8_t>((pack[3] & ~0x10) | (flags.interlace ? 0x10 : 0));
      }
    }
  }
}

}  // namespace kelvo
