// The luma of a clip's frames, as the ffmpeg command line decodes them, and the two measures the
// removal checks use: how close two frames are (PSNR) and how much a frame combs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::pulldown {

// 8-bit luma frames of one size, each width x height bytes, rows top to bottom.
struct LumaClip {
  int width = 0;
  int height = 0;
  std::vector<std::vector<uint8_t>> frames;
};

// Decodes the video of a file (or a lavfi graph when lavfi is set) with ffmpeg into luma frames of
// width x height, at most maxFrames of them (all when 0). False when ffmpeg failed or gave no
// whole frame.
bool readLuma(const std::string& input, int width, int height, LumaClip& out, bool lavfi = false,
              int maxFrames = 0);

// Peak signal-to-noise ratio of b against a in dB (99 for identical frames).
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// How much a frame combs: the energy of each row's difference from the mean of the rows above and
// below it (what two fields of different pictures leave), over the energy of the frame's vertical
// detail within a field (rows two apart). About 1 or below for a progressive picture; a frame
// whose fields show different pictures of moving material scores several times that.
double combRatio(const std::vector<uint8_t>& frame, int width, int height);

}  // namespace kelvo::pulldown
