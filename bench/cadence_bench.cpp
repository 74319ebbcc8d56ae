// Cadence detection of one group of five frames (slots 0..6 read).
#include "bench/bench_frames.h"
#include "filters/cadence.h"

namespace kelvo::bench {
namespace {

void detectBody(benchmark::State& state, BenchFrames& b, bool is2332) {
  ProcessingOptions opts;
  (is2332 ? opts.remove2332 : opts.remove32) = 1;
  CadenceState cadence;
  OutputList out{};
  for (auto _ : state) {
    b.restore(state);  // the 3:2 repair writes one frame of the group
    benchmark::DoNotOptimize(detectCadence(b.fs, opts, cadence, b.images, out, kCadenceParityMovie));
  }
  countPixels(state, b, 5);
}

const bool registered = [] {
  registerFamily("BM_Cadence32", true,
                 [](benchmark::State& s, BenchFrames& b) { detectBody(s, b, false); });
  registerFamily("BM_Cadence2332", true,
                 [](benchmark::State& s, BenchFrames& b) { detectBody(s, b, true); });
  return true;
}();

}  // namespace
}  // namespace kelvo::bench
