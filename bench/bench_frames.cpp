#include "bench/bench_frames.h"

#include <cstring>

#include "filters/grain.h"

namespace kelvo::bench {

BenchFrames& benchFrames() {
  static BenchFrames* frames = [] {
    auto* b = new BenchFrames;
    allocateFrameStores(b->fs);
    for (int i = 0; i < kWindowSlots; ++i) b->images[i] = b->fs.auxWindow[i];
    b->originals.assign(kWindowSlots, {});
    ProcessingOptions grain;
    buildGrainTable(b->fs, grain);
    return b;
  }();
  return *frames;
}

void BenchFrames::prepare(int w, int h, bool useYuv) {
  if (useYuv) setYuvMode(fs); else setRgbMode(fs);
  fs.clipWidth = w;
  fs.clipHeight = h;
  fs.rowStride = w;
  fs.outputHeight = h;
  fs.reloadWorkingSize();
  fs.window = images;
  if (w == width && h == height && useYuv == yuv && !originals[0].empty()) {
    for (int k = 0; k < kWindowSlots; ++k) std::memcpy(images[k], originals[k].data(), frameBytes());
    return;
  }
  width = w;
  height = h;
  yuv = useYuv;
  const int bpp = fs.bytesPerPixel;
  uint32_t noise = 12345;
  for (int k = 0; k < kWindowSlots; ++k) {
    auto& f = originals[k];
    f.assign(frameBytes(), 0);
    for (int y = 0; y < h; ++y) {
      // The lower field is a little later in time than the upper one.
      const int shift = 6 * k + 3 * (y & 1);
      for (int x = 0; x < w; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const int bar = ((x + shift) / 24 + y / 32) & 1 ? 200 : 40;
        const int v = bar + static_cast<int>((noise >> 28) & 7);
        uint8_t* p = &f[(static_cast<size_t>(y) * w + x) * bpp];
        for (int c = 0; c < bpp; ++c) p[c] = static_cast<uint8_t>(c == 0 ? v : (v + 60 * c) & 0xFF);
      }
    }
    std::memcpy(images[k], f.data(), frameBytes());
  }
}

void BenchFrames::restore(benchmark::State& state, int count) {
  state.PauseTiming();
  for (int k = 0; k < count; ++k) std::memcpy(images[k], originals[k].data(), frameBytes());
  fs.window = images;
  state.ResumeTiming();
}

void registerFamily(const std::string& family, bool withYuv, BenchBody body) {
  struct Size {
    int w, h;
  };
  for (Size s : {Size{720, 480}, Size{1920, 1080}}) {
    for (bool yuv : {false, true}) {
      if (yuv && !withYuv) continue;
      const std::string name =
          family + "/" + std::to_string(s.w) + "x" + std::to_string(s.h) + (yuv ? "/YUV" : "/RGB");
      benchmark::RegisterBenchmark(name.c_str(), [s, yuv, body](benchmark::State& state) {
        BenchFrames& b = benchFrames();
        b.prepare(s.w, s.h, yuv);
        body(state, b);
      })->Unit(benchmark::kMillisecond);
    }
  }
}

void countPixels(benchmark::State& state, const BenchFrames& b, int frames) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames) * b.width * b.height);
}

}  // namespace kelvo::bench
