#include "tests/pulldown_quality/luma_clip.h"

#include <cmath>

#include "tests/support/run_program.h"

namespace kelvo::pulldown {

bool readLuma(const std::string& input, int width, int height, LumaClip& out, bool lavfi,
              int maxFrames) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-loglevel", "error"};
  if (lavfi) argv.insert(argv.end(), {"-f", "lavfi"});
  argv.insert(argv.end(), {"-i", input, "-map", "0:v:0"});
  if (maxFrames > 0) argv.insert(argv.end(), {"-frames:v", std::to_string(maxFrames)});
  argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", "gray", "pipe:1"});
  const auto r = test::runProgram(argv);
  if (!r || r->exitCode != 0) return false;
  const size_t frameBytes = static_cast<size_t>(width) * height;
  out.width = width;
  out.height = height;
  out.frames.clear();
  for (size_t pos = 0; pos + frameBytes <= r->output.size(); pos += frameBytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(r->output.data() + pos);
    out.frames.emplace_back(p, p + frameBytes);
  }
  return !out.frames.empty();
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  uint64_t sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int d = int(a[i]) - int(b[i]);
    sum += static_cast<uint64_t>(d * d);
  }
  if (sum == 0 || a.empty()) return 99.0;
  const double mse = static_cast<double>(sum) / static_cast<double>(a.size());
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

double combRatio(const std::vector<uint8_t>& frame, int width, int height) {
  double comb = 0, detail = 0;
  for (int y = 2; y + 2 < height; ++y) {
    const uint8_t* up = &frame[static_cast<size_t>(y - 1) * width];
    const uint8_t* row = up + width;
    const uint8_t* down = row + width;
    const uint8_t* up2 = up - width;
    for (int x = 0; x < width; ++x) {
      const double c = 2.0 * row[x] - up[x] - down[x];
      const double d = double(row[x]) - up2[x];
      comb += c * c;
      detail += d * d;
    }
  }
  return detail > 0 ? comb / detail : 0.0;
}

}  // namespace kelvo::pulldown
