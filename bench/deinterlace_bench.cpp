// Deinterlacer: the progressive frame step (with and without the line detector, grain on and
// off), and its parts.
#include "bench/bench_frames.h"
#include "filters/deinterlace.h"

namespace kelvo::bench {
namespace {

void stepBody(benchmark::State& state, BenchFrames& b, bool lines, bool grain) {
  ProcessingOptions opts;
  opts.deinterlace = 1;
  opts.lineDetector = lines;
  opts.addGrain = grain;
  for (auto _ : state) {
    b.restore(state, 3);
    benchmark::DoNotOptimize(progressiveFrameStep(b.fs, opts, b.width, b.height, 0));
  }
  countPixels(state, b, 1);
}

const bool registered = [] {
  registerFamily("BM_DeinterlaceStep", true,
                 [](benchmark::State& s, BenchFrames& b) { stepBody(s, b, false, false); });
  registerFamily("BM_DeinterlaceStepGrain", true,
                 [](benchmark::State& s, BenchFrames& b) { stepBody(s, b, false, true); });
  registerFamily("BM_DeinterlaceStepLineDetector", true,
                 [](benchmark::State& s, BenchFrames& b) { stepBody(s, b, true, false); });
  registerFamily("BM_DeinterlaceStepLineDetectorGrain", true,
                 [](benchmark::State& s, BenchFrames& b) { stepBody(s, b, true, true); });
  registerFamily("BM_DeinterlaceMeasureMotion", true, [](benchmark::State& state, BenchFrames& b) {
    ProcessingOptions opts;
    for (auto _ : state) measureMotion(b.fs, opts, 1);
    countPixels(state, b, 1);
  });
  registerFamily("BM_DeinterlaceBlend", true, [](benchmark::State& state, BenchFrames& b) {
    ProcessingOptions opts;
    measureMotion(b.fs, opts, 2);
    for (auto _ : state) motionWeightedBlend(b.fs, opts, 4, 2);
    countPixels(state, b, 1);
  });
  registerFamily("BM_DeinterlaceBlurLines", true, [](benchmark::State& state, BenchFrames& b) {
    ProcessingOptions opts;
    opts.blurLines = 1;
    measureMotion(b.fs, opts, 1);
    for (auto _ : state) {
      b.restore(state, 2);
      blurHorizontalLines(b.fs, opts, 1);
    }
    countPixels(state, b, 1);
  });
  return true;
}();

}  // namespace
}  // namespace kelvo::bench
