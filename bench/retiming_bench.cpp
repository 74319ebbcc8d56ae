// Field re-timing group operations: pixels counted are those of the frames each consumes
// (five for the 60i groups, four for the insertions).
#include "bench/bench_frames.h"
#include "filters/retiming.h"

namespace kelvo::bench {
namespace {

int fieldOrder(const BenchFrames& b) { return fieldOrderForWidth(b.width); }

const bool registered = [] {
  registerFamily("BM_Retiming60iTo24p", true, [](benchmark::State& state, BenchFrames& b) {
    ProcessingOptions opts;
    OutputList out{};
    for (auto _ : state) {
      b.restore(state);
      convert60iTo24pGroup(b.fs, opts, b.images, out, fieldOrder(b));
    }
    countPixels(state, b, 5);
  });
  registerFamily("BM_Retiming60iTo24pBlur", true, [](benchmark::State& state, BenchFrames& b) {
    ProcessingOptions opts;
    opts.blurLines = 1;
    OutputList out{};
    for (auto _ : state) {
      b.restore(state);
      convert60iTo24pGroup(b.fs, opts, b.images, out, fieldOrder(b));
      outputBlurPass(b.fs, opts, b.images, out);
    }
    countPixels(state, b, 5);
  });
  registerFamily("BM_RetimingFilmMotion", true, [](benchmark::State& state, BenchFrames& b) {
    ProcessingOptions opts;
    OutputList out{};
    for (auto _ : state) {
      b.restore(state);
      convert60iTo24pGroup(b.fs, opts, b.images, out, fieldOrder(b));
      outputBlurPass(b.fs, opts, b.images, out);
      filmMotionPulldown(b.fs, b.images, out, fieldOrder(b));
    }
    countPixels(state, b, 5);
  });
  registerFamily("BM_RetimingAdd32", true, [](benchmark::State& state, BenchFrames& b) {
    ProcessingOptions opts;
    for (auto _ : state) {
      b.restore(state, 5);
      effectsBeforePulldown(b.fs, opts, b.images);
      add32Pulldown(b.fs, b.images, fieldOrder(b));
    }
    countPixels(state, b, 4);
  });
  registerFamily("BM_RetimingAdd32Effects", true, [](benchmark::State& state, BenchFrames& b) {
    ProcessingOptions opts;
    opts.flickerRemoval = 2;
    opts.letterboxCrop = 1;
    opts.addGrain = 1;
    for (auto _ : state) {
      b.restore(state, 5);
      effectsBeforePulldown(b.fs, opts, b.images);
      add32Pulldown(b.fs, b.images, fieldOrder(b));
    }
    countPixels(state, b, 4);
  });
  registerFamily("BM_RetimingAdd2332", true, [](benchmark::State& state, BenchFrames& b) {
    for (auto _ : state) {
      b.restore(state, 5);
      add2332Pulldown(b.fs, b.images, fieldOrder(b));
    }
    countPixels(state, b, 4);
  });
  return true;
}();

}  // namespace
}  // namespace kelvo::bench
