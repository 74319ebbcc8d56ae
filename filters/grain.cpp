#include "filters/grain.h"

#include <cmath>

#include "filters/frame_store.h"
#include "options/processing_options.h"

namespace kelvo {

GrainGenerator& grainGenerator() {
  static GrainGenerator generator;
  return generator;
}

void buildGrainTable(FrameStore& fs, const ProcessingOptions& opts) {
  if (fs.grainTable == nullptr) return;
  constexpr int kDraws = 10;
  // The constants are single precision, the final product double precision, as the table has
  // always been built; the table values depend on both.
  const float mu = std::sqrt(static_cast<float>(3 * kDraws));
  const float scale = static_cast<float>((static_cast<double>(mu) * 2.0) / kDraws / 32767.0);
  const double amount = opts.grainAmount;
  GrainGenerator& gen = grainGenerator();
  int32_t* table = fs.grainTable;
  for (size_t i = 0; i < kGrainEntries; ++i) {
    int sum = 0;
    for (int k = 0; k < kDraws; ++k) sum += gen.next();
    const float s = static_cast<float>(sum);
    table[i] = static_cast<int32_t>((static_cast<double>(scale) * s - mu) * amount);
  }
}

}  // namespace kelvo
