#include "modes/dv_time_packs.h"

#include <cstring>

#include "modes/dv_audio_blocks.h"

namespace kelvo {
namespace {

constexpr size_t kFirstBlock = 1;  // block 0 is the header; 1-2 subcode, 3-5 auxiliary
constexpr size_t kSubcodeBlocks = 2;
constexpr size_t kSyncBlocksPerBlock = 6;  // subcode: 6 sync blocks of 3 id bytes + one pack
constexpr size_t kSyncBlockBytes = 8;
constexpr size_t kAuxPacksPerBlock = 15;  // auxiliary: 15 packs of 5 bytes
constexpr size_t kPackBytes = 5;
constexpr size_t kBlockIdBytes = 3;
constexpr uint8_t kEmptyPack = 0xFF;

bool carriedSubcodePack(uint8_t id) {
  return id == kDvPackTimecode || id == kDvPackRecDate || id == kDvPackRecTime;
}
bool carriedAuxPack(uint8_t id) { return id == kDvPackRecDate || id == kDvPackRecTime; }

// Calls visit(offset within a sequence's blocks 1 to 5, carried?) for every pack place.
template <typename Visit>
void forEachPack(const uint8_t* area, Visit visit) {
  for (size_t b = 0; b < kSubcodeBlocks; ++b)
    for (size_t k = 0; k < kSyncBlocksPerBlock; ++k) {
      const size_t at = b * kDvBlockBytes + kBlockIdBytes + k * kSyncBlockBytes + kBlockIdBytes;
      visit(at, carriedSubcodePack(area[at]));
    }
  for (size_t b = kSubcodeBlocks; b < DvTimeSave::kBlocksPerSequence; ++b)
    for (size_t i = 0; i < kAuxPacksPerBlock; ++i) {
      const size_t at = b * kDvBlockBytes + kBlockIdBytes + i * kPackBytes;
      visit(at, carriedAuxPack(area[at]));
    }
}

constexpr size_t kAreaBytes = DvTimeSave::kBlocksPerSequence * kDvBlockBytes;

size_t areaPos(int sequence) {
  return static_cast<size_t>(sequence) * kDvSequenceBytes + kFirstBlock * kDvBlockBytes;
}

}  // namespace

void saveDvTimePacks(DvTimeSave& save, const uint8_t* frame, size_t frameBytes, bool isPal) {
  std::memset(save.blocks, kEmptyPack, sizeof save.blocks);
  save.any = false;
  for (int s = 0; s < dvSequences(isPal); ++s) {
    const size_t pos = areaPos(s);
    if (pos + kAreaBytes > frameBytes) break;
    uint8_t* area = save.blocks + static_cast<size_t>(s) * kAreaBytes;
    std::memcpy(area, frame + pos, kAreaBytes);
    forEachPack(area, [&](size_t, bool carried) { save.any = save.any || carried; });
  }
}

void restoreDvTimePacks(const DvTimeSave& save, uint8_t* frame, size_t frameBytes, bool isPal) {
  if (!save.any) return;
  for (int s = 0; s < dvSequences(isPal); ++s) {
    const size_t pos = areaPos(s);
    if (pos + kAreaBytes > frameBytes) break;
    const uint8_t* area = save.blocks + static_cast<size_t>(s) * kAreaBytes;
    uint8_t* out = frame + pos;
    forEachPack(area, [&](size_t at, bool carried) {
      if (carried && out[at] == kEmptyPack) std::memcpy(out + at, area + at, kPackBytes);
    });
  }
}

bool stampDvTimecode(uint8_t* frame, size_t frameBytes, bool isPal, const MovieTimecode& tc) {
  auto bcd = [](int v) { return static_cast<uint8_t>((v / 10 % 10) << 4 | v % 10); };
  bool any = false;
  for (int s = 0; s < dvSequences(isPal); ++s) {
    const size_t pos = areaPos(s);
    if (pos + kAreaBytes > frameBytes) break;
    uint8_t* area = frame + pos;
    forEachPack(area, [&](size_t at, bool) {
      // Only the subcode's sync blocks hold timecode packs (the auxiliary blocks start later).
      if (at >= kSubcodeBlocks * kDvBlockBytes || area[at] != kDvPackTimecode) return;
      uint8_t* p = area + at;
      const uint8_t dropFlag = tc.dropFrame ? 0x40 : 0;
      p[1] = static_cast<uint8_t>((p[1] & 0x80) | dropFlag | (bcd(tc.frames) & 0x3F));
      p[2] = static_cast<uint8_t>((p[2] & 0x80) | (bcd(tc.seconds) & 0x7F));
      p[3] = static_cast<uint8_t>((p[3] & 0x80) | (bcd(tc.minutes) & 0x7F));
      p[4] = static_cast<uint8_t>((p[4] & 0xC0) | (bcd(tc.hours) & 0x3F));
      any = true;
    });
  }
  return any;
}

}  // namespace kelvo
