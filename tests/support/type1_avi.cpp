#include "tests/support/type1_avi.h"

#include <vector>

#include "tests/support/avi_bytes.h"

namespace kelvo::test {
namespace {

// The four bytes behind the first pack with this id in the sequences [first, last) of one
// frame's audio (aux true) or video auxiliary blocks; zeros when there is none.
std::string packBody(const std::string& frame, int first, int last, unsigned char id, bool aux) {
  for (int s = first; s < last; ++s) {
    const size_t seq = static_cast<size_t>(s) * 12000;
    if (aux) {
      for (int b = 0; b < 9; ++b) {
        const size_t pack = seq + 480 + static_cast<size_t>(b) * 1280 + 3;
        if (static_cast<unsigned char>(frame[pack]) == id) return frame.substr(pack + 1, 4);
      }
    } else {
      for (int b = 0; b < 3; ++b) {
        for (int p = 0; p < 15; ++p) {
          const size_t pack =
              seq + static_cast<size_t>(3 + b) * 80 + 3 + static_cast<size_t>(p) * 5;
          if (static_cast<unsigned char>(frame[pack]) == id) return frame.substr(pack + 1, 4);
        }
      }
    }
  }
  return std::string(4, '\0');
}

}  // namespace

std::string buildType1DvAvi(const std::string& dv, Type1Layout layout) {
  if (dv.size() < 120000) return {};
  const bool pal = (static_cast<unsigned char>(dv[3]) & 0x80) != 0;
  const size_t frameBytes = pal ? 144000 : 120000;
  if (dv.size() % frameBytes != 0) return {};
  const uint32_t frames = static_cast<uint32_t>(dv.size() / frameBytes);
  const std::string first = dv.substr(0, frameBytes);
  const int half = pal ? 6 : 5;
  const bool captureTool = layout == Type1Layout::CaptureTool;
  const std::string frameId = captureTool ? "00__" : "00dc";

  // DVINFO: the AAUX source and control packs of both halves, the VAUX source and control packs.
  std::string dvinfo = packBody(first, 0, half, 0x50, true) + packBody(first, 0, half, 0x51, true) +
                       packBody(first, half, 2 * half, 0x50, true) +
                       packBody(first, half, 2 * half, 0x51, true) +
                       packBody(first, 0, 2 * half, 0x60, false) +
                       packBody(first, 0, 2 * half, 0x61, false) + std::string(8, '\0');
  // The header list, with the super index's one entry: the 'ix00' chunk at ixAt.
  const auto header = [&](uint64_t ixAt, uint32_t ixBytes) {
    std::string strl =
        strh("iavs", "dvsd", pal ? 1 : 1001, pal ? 25 : 30000, frames) + chunk("strf", dvinfo);
    if (captureTool) strl += superIndex(frameId, {SuperEntry{ixAt, ixBytes, frames}});
    std::string hdrl = avih(frames, 720, pal ? 576 : 480, static_cast<uint32_t>(frameBytes), 1) +
                       list("strl", strl);
    if (captureTool) hdrl += odmlList(frames);
    return list("hdrl", hdrl) + (captureTool ? chunk("JUNK", std::string(20, '\0')) : "");
  };
  // A capture tool reserves room in front of the frames: the standard index of the frames (their
  // payloads counted from base), then a 'JUNK' chunk.
  const std::string junk = captureTool ? chunk("JUNK", std::string(36, '\0')) : std::string();
  const auto standard = [&](uint64_t base, uint64_t firstPayload) {
    if (!captureTool) return std::string();
    std::vector<StdEntry> entries;
    for (uint32_t k = 0; k < frames; ++k)
      entries.push_back({static_cast<uint32_t>(firstPayload - base + k * (frameBytes + 8)),
                         static_cast<uint32_t>(frameBytes)});
    return standardIndex(frameId, base, entries);
  };
  // Positions follow from sizes that do not depend on them: lay out once to learn them.
  const uint64_t moviType = 12 + header(0, 0).size() + 8;  // behind RIFF 'AVI ' and LIST, size
  const uint64_t firstPayload = moviType + 4 + standard(0, 0).size() + junk.size() + 8;
  const std::string ix = standard(moviType, firstPayload);
  const uint32_t ixBytes = ix.empty() ? 0 : static_cast<uint32_t>(ix.size() - 8);

  std::string movi = ix + junk;
  std::vector<Idx1Entry> index;
  for (uint32_t k = 0; k < frames; ++k) {
    index.push_back(
        {frameId, 0x10, static_cast<uint32_t>(4 + movi.size()), static_cast<uint32_t>(frameBytes)});
    movi += chunk(frameId, dv.substr(k * frameBytes, frameBytes));
  }
  return riff("AVI ", header(moviType + 4, ixBytes) + list("movi", movi) + idx1(index));
}

std::string craftedDvFrames(int n) {
  std::string frames;
  for (int k = 0; k < n; ++k) {
    std::string frame(120000, '\0');
    frame[3] = 0x3F;  // 525 lines
    // AAUX source pack in audio block 3 of sequence 0: 1602 samples, 48 kHz, 16 bits.
    const size_t pack = 480 + 3 * 1280 + 3;
    frame[pack] = 0x50;
    frame[pack + 1] = static_cast<char>(0xC0 | 22);
    frame[pack + 4] = 0x00;
    // Block 25 of sequence 0 is a video block.
    frame.replace(25 * 80 + 3, 77, patternBytes(77, k));
    frames += frame;
  }
  return frames;
}

}  // namespace kelvo::test
