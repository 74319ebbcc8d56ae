// Look effects, one frame each.
#include "bench/bench_frames.h"
#include "filters/look_effects.h"

namespace kelvo::bench {
namespace {

using Effect = void (*)(FrameStore&, const ProcessingOptions&, int);

void effectBody(benchmark::State& state, BenchFrames& b, const ProcessingOptions& opts, Effect fn) {
  for (auto _ : state) {
    b.restore(state, 1);
    fn(b.fs, opts, 0);
  }
  countPixels(state, b, 1);
}

ProcessingOptions with(int ProcessingOptions::*field) {
  ProcessingOptions o;
  o.*field = 1;
  return o;
}

const bool registered = [] {
  registerFamily("BM_LookEffectsRedBoost", true, [](benchmark::State& s, BenchFrames& b) {
    effectBody(s, b, with(&ProcessingOptions::redBoost), redBoostAndGrain);
  });
  registerFamily("BM_LookEffectsGrain", true, [](benchmark::State& s, BenchFrames& b) {
    effectBody(s, b, with(&ProcessingOptions::addGrain), redBoostAndGrain);
  });
  registerFamily("BM_LookEffectsCrop", true, [](benchmark::State& s, BenchFrames& b) {
    effectBody(s, b, with(&ProcessingOptions::letterboxCrop), cropToLetterbox);
  });
  registerFamily("BM_LookEffectsSqueeze", true, [](benchmark::State& s, BenchFrames& b) {
    effectBody(s, b, with(&ProcessingOptions::letterboxSqueeze), squeezeToLetterbox);
  });
  registerFamily("BM_LookEffectsFlicker", true, [](benchmark::State& state, BenchFrames& b) {
    ProcessingOptions opts;
    opts.flickerRemoval = 3;
    for (auto _ : state) {
      b.restore(state, 1);
      flickerRemoval(b.fs, opts, 0, 3);
    }
    countPixels(state, b, 1);
  });
  return true;
}();

}  // namespace
}  // namespace kelvo::bench
