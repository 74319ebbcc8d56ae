// Frame resize (RGB only) to the default 1440 x 1080 target.
#include "bench/bench_frames.h"
#include "filters/resize.h"

namespace kelvo::bench {
namespace {

const bool registered = [] {
  for (bool dv : {false, true}) {
    registerFamily(dv ? "BM_ResizeTo1440x1080Dv" : "BM_ResizeTo1440x1080", false,
                   [dv](benchmark::State& state, BenchFrames& b) {
                     for (auto _ : state) {
                       b.restore(state, 1);
                       benchmark::DoNotOptimize(
                           resize(b.fs, b.images[0], 1440, b.width, 1080, b.height, dv));
                     }
                     countPixels(state, b, 1);
                   });
  }
  return true;
}();

}  // namespace
}  // namespace kelvo::bench
