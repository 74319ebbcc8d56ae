// The DV raster conversions around the working images (NTSC 4:1:1 and PAL 4:2:0 planes to and
// from RGB24 and 'yuvs'), in each vector form.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/cpu_features.h"
#include "platform/movie/dv_pixels.h"

namespace kelvo::bench {
namespace {

// Planes and a working image of one SD DV frame, filled with noise once.
struct DvFrame {
  DvChroma layout;
  int width = 720, height;
  std::vector<uint8_t> y, cb, cr, image;
  uint8_t* planes[3];
  int strides[3];

  DvFrame(DvChroma c, int h, int bytesPerPixel) : layout(c), height(h) {
    const int cw = width / dvChromaStepX(c), chh = height / dvChromaStepY(c);
    y.resize(static_cast<size_t>(width) * height);
    cb.resize(static_cast<size_t>(cw) * chh);
    cr.resize(cb.size());
    image.resize(static_cast<size_t>(width) * height * bytesPerPixel);
    std::mt19937 rng(7);
    for (auto* v : {&y, &cb, &cr, &image})
      for (uint8_t& b : *v) b = static_cast<uint8_t>(16 + rng() % 220);
    planes[0] = y.data();
    planes[1] = cb.data();
    planes[2] = cr.data();
    strides[0] = width;
    strides[1] = strides[2] = cw;
  }
};

enum class Way { PlanesToRgb, RgbToPlanes, PlanesToYuvs, YuvsToPlanes };

void convert(benchmark::State& state, DvChroma c, int height, Way way, VectorForm form) {
  const VectorForm before = setVectorForm(form);
  if (vectorForm() != form) {
    setVectorForm(before);
    state.SkipWithError("the processor lacks this form");
    return;
  }
  const int bpp = way == Way::PlanesToRgb || way == Way::RgbToPlanes ? 3 : 2;
  DvFrame f(c, height, bpp);
  const uint8_t* const src[3] = {f.planes[0], f.planes[1], f.planes[2]};
  for (auto _ : state) {
    switch (way) {
      case Way::PlanesToRgb:
        dvPlanesToRgb(c, src, f.strides, f.width, f.height, f.image.data(), f.width * 3);
        break;
      case Way::RgbToPlanes:
        rgbToDvPlanes(c, f.image.data(), f.width * 3, f.width, f.height, f.planes, f.strides);
        break;
      case Way::PlanesToYuvs:
        dvPlanesToYuvs(c, src, f.strides, f.width, f.height, f.image.data(), f.width * 2);
        break;
      case Way::YuvsToPlanes:
        yuvsToDvPlanes(c, f.image.data(), f.width * 2, f.width, f.height, f.planes, f.strides);
        break;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * f.width * f.height);
  setVectorForm(before);
}

const bool registered = [] {
  struct Raster {
    const char* name;
    DvChroma layout;
    int height;
  };
  struct Direction {
    const char* name;
    Way way;
  };
  for (const Raster& r :
       {Raster{"Ntsc411", DvChroma::Yuv411, 480}, Raster{"Pal420", DvChroma::Yuv420, 576}})
    for (const Direction& d :
         {Direction{"PlanesToRgb", Way::PlanesToRgb}, Direction{"RgbToPlanes", Way::RgbToPlanes},
          Direction{"PlanesToYuvs", Way::PlanesToYuvs},
          Direction{"YuvsToPlanes", Way::YuvsToPlanes}})
      for (VectorForm form : {VectorForm::Avx512, VectorForm::Avx2, VectorForm::Baseline}) {
        const char* formName = form == VectorForm::Avx512 ? "/avx512"
                               : form == VectorForm::Avx2 ? "/avx2"
                                                          : "/baseline";
        const std::string name = std::string("BM_DvPixels") + d.name + "/" + r.name + formName;
        benchmark::RegisterBenchmark(name.c_str(), [r, d, form](benchmark::State& s) {
          convert(s, r.layout, r.height, d.way, form);
        });
      }
  return true;
}();

}  // namespace
}  // namespace kelvo::bench
