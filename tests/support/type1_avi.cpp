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

std::string buildType1DvAvi(const std::string& dv) {
  if (dv.size() < 120000) return {};
  const bool pal = (static_cast<unsigned char>(dv[3]) & 0x80) != 0;
  const size_t frameBytes = pal ? 144000 : 120000;
  if (dv.size() % frameBytes != 0) return {};
  const uint32_t frames = static_cast<uint32_t>(dv.size() / frameBytes);
  const std::string first = dv.substr(0, frameBytes);
  const int half = pal ? 6 : 5;

  // DVINFO: the AAUX source and control packs of both halves, the VAUX source and control packs.
  std::string dvinfo = packBody(first, 0, half, 0x50, true) + packBody(first, 0, half, 0x51, true) +
                       packBody(first, half, 2 * half, 0x50, true) +
                       packBody(first, half, 2 * half, 0x51, true) +
                       packBody(first, 0, 2 * half, 0x60, false) +
                       packBody(first, 0, 2 * half, 0x61, false) + std::string(8, '\0');
  const std::string strl =
      list("strl",
           strh("iavs", "dvsd", pal ? 1 : 1001, pal ? 25 : 30000, frames) + chunk("strf", dvinfo));
  const std::string hdrl =
      list("hdrl", avih(frames, 720, pal ? 576 : 480, static_cast<uint32_t>(frameBytes), 1) + strl);

  std::string movi;
  std::vector<Idx1Entry> index;
  for (uint32_t k = 0; k < frames; ++k) {
    index.push_back(
        {"00dc", 0x10, static_cast<uint32_t>(4 + movi.size()), static_cast<uint32_t>(frameBytes)});
    movi += chunk("00dc", dv.substr(k * frameBytes, frameBytes));
  }
  return riff("AVI ", hdrl + list("movi", movi) + idx1(index));
}

}  // namespace kelvo::test
