#include "platform/movie/dv_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/cpu_features.h"
#include "tests/platform/picture_fixtures.h"

namespace kelvo {
namespace {

using namespace dvcoef;
using test::Bytes;

constexpr uint8_t kGuard = 0xA5;

// Three planes with padded strides, the padding filled with guard bytes.
struct Planes {
  int width = 0, height = 0, cw = 0, ch = 0;
  int stride[3] = {0, 0, 0};
  Bytes data[3];

  Planes(DvChroma c, int w, int h) : width(w), height(h) {
    cw = (w + dvChromaStepX(c) - 1) / dvChromaStepX(c);
    ch = (h + dvChromaStepY(c) - 1) / dvChromaStepY(c);
    stride[0] = w + 5;
    stride[1] = stride[2] = cw + 3;
    data[0].assign(static_cast<size_t>(stride[0]) * h, kGuard);
    for (int i = 1; i < 3; ++i) data[i].assign(static_cast<size_t>(stride[i]) * ch, kGuard);
  }
  int rows(int i) const { return i == 0 ? height : ch; }
  int cols(int i) const { return i == 0 ? width : cw; }
  uint8_t at(int i, int x, int y) const { return data[i][static_cast<size_t>(y) * stride[i] + x]; }
  uint8_t& at(int i, int x, int y) { return data[i][static_cast<size_t>(y) * stride[i] + x]; }
  void randomise(uint32_t seed) {
    for (int i = 0; i < 3; ++i) {
      const Bytes noise = test::noisePicture(data[i].size(), seed + i);
      for (int y = 0; y < rows(i); ++y)
        for (int x = 0; x < cols(i); ++x)
          at(i, x, y) = noise[static_cast<size_t>(y) * stride[i] + x];
    }
  }
  const uint8_t* const* in() {
    ptrs[0] = data[0].data();
    ptrs[1] = data[1].data();
    ptrs[2] = data[2].data();
    return ptrs;
  }
  uint8_t* const* out() {
    in();
    return ptrs;
  }
  bool paddingIntact() const {
    for (int i = 0; i < 3; ++i)
      for (int y = 0; y < rows(i); ++y)
        for (int x = cols(i); x < stride[i]; ++x)
          if (at(i, x, y) != kGuard) return false;
    return true;
  }
  bool samePixels(const Planes& o) const {
    for (int i = 0; i < 3; ++i)
      for (int y = 0; y < rows(i); ++y)
        for (int x = 0; x < cols(i); ++x)
          if (at(i, x, y) != o.at(i, x, y)) return false;
    return true;
  }

 private:
  uint8_t* ptrs[3] = {nullptr, nullptr, nullptr};
};

// A packed-pixel image of width x height with guarded row padding.
struct Image {
  int width, height, bpp, rowBytes;
  Bytes data;
  Image(int w, int h, int bytesPerPixel)
      : width(w),
        height(h),
        bpp(bytesPerPixel),
        rowBytes(w * bytesPerPixel + 7),
        data(static_cast<size_t>(rowBytes) * h, kGuard) {}
  uint8_t* px(int x, int y) { return &data[static_cast<size_t>(y) * rowBytes + x * bpp]; }
  void randomise(uint32_t seed) {
    const Bytes noise = test::noisePicture(data.size(), seed);
    for (int y = 0; y < height; ++y)
      std::copy_n(&noise[static_cast<size_t>(y) * rowBytes], width * bpp, px(0, y));
  }
  bool paddingIntact() const {
    for (int y = 0; y < height; ++y)
      for (int i = width * bpp; i < rowBytes; ++i)
        if (data[static_cast<size_t>(y) * rowBytes + i] != kGuard) return false;
    return true;
  }
};

// The conversions written pixel by pixel, straight from the formulas in dv_pixels.h.
int hi(int a, int b) { return (a * b) >> 16; }
int clamp255(int v) { return std::clamp(v, 0, 255); }

// Chroma at luma column x of a row of cw samples standing for the middle of their groups.
int chromaAt(const Planes& p, int plane, int row, int step, int x) {
  const int i = x / step, k = x % step;
  const int prev = p.at(plane, std::max(i - 1, 0), row), a = p.at(plane, i, row);
  const int next = p.at(plane, std::min(i + 1, p.cw - 1), row);
  if (step == 2) return k == 0 ? (prev + 3 * a + 2) >> 2 : (3 * a + next + 2) >> 2;
  const int w[4][3] = {{3, 5, 0}, {1, 7, 0}, {0, 7, 1}, {0, 5, 3}};
  return (w[k][0] * prev + w[k][1] * a + w[k][2] * next + 4) >> 3;
}

void referenceToRgb(DvChroma c, const Planes& p, Image& out) {
  const int sx = dvChromaStepX(c), sy = dvChromaStepY(c);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int l = hi((p.at(0, x, y) - 16) * 128, kYScale) + kToRgbRound;
      const int u = (chromaAt(p, 1, y / sy, sx, x) - 128) * 256;
      const int v = (chromaAt(p, 2, y / sy, sx, x) - 128) * 256;
      uint8_t* d = out.px(x, y);
      d[0] = static_cast<uint8_t>(clamp255((l + hi(v, kCrToR)) >> 5));
      d[1] = static_cast<uint8_t>(clamp255((l - hi(u, kCbToG) - hi(v, kCrToG)) >> 5));
      d[2] = static_cast<uint8_t>(clamp255((l + hi(u, kCbToB)) >> 5));
    }
}

void referenceToYuvs(DvChroma c, const Planes& p, Image& out) {
  const int sy = dvChromaStepY(c);
  for (int y = 0; y < p.height; ++y)
    for (int pair = 0; pair < p.width / 2; ++pair) {
      uint8_t* d = out.px(2 * pair, y);
      d[0] = p.at(0, 2 * pair, y);
      d[2] = p.at(0, 2 * pair + 1, y);
      for (int i = 1; i < 3; ++i)  // 4:1:1 interpolated at the pair's middle, else as stored
        d[2 * i - 1] = static_cast<uint8_t>(c == DvChroma::Yuv411 ? chromaAt(p, i, y, 2, pair)
                                                                  : p.at(i, pair, y / sy));
    }
}

void referenceFromRgb(DvChroma c, Image& in, Planes& out) {
  const int sx = dvChromaStepX(c), sy = dvChromaStepY(c);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      const uint8_t* s = in.px(x, y);
      out.at(0, x, y) = static_cast<uint8_t>(
          (hi(s[0] * 128, kRToY) + hi(s[1] * 128, kGToY) + hi(s[2] * 128, kBToY) + kToYRound) >> 6);
    }
  for (int j = 0; j < out.ch; ++j)
    for (int i = 0; i < out.cw; ++i) {
      int n = 0, sr = 0, sg = 0, sb = 0;
      for (int y = j * sy; y < std::min((j + 1) * sy, in.height); ++y)
        for (int x = i * sx; x < std::min((i + 1) * sx, in.width); ++x, ++n) {
          sr += in.px(x, y)[0];
          sg += in.px(x, y)[1];
          sb += in.px(x, y)[2];
        }
      const int offset = (128 * n << 15) + (n << 14), div = n << 15;
      out.at(1, i, j) =
          static_cast<uint8_t>((kRToCb * sr + kGToCb * sg + kBToCb * sb + offset) / div);
      out.at(2, i, j) =
          static_cast<uint8_t>((kRToCr * sr + kGToCr * sg + kBToCr * sb + offset) / div);
    }
}

void referenceFromYuvs(DvChroma c, Image& in, Planes& out) {
  const int pairsPerSample = dvChromaStepX(c) / 2, sy = dvChromaStepY(c);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) out.at(0, x, y) = in.px(x, y)[0];
  for (int j = 0; j < out.ch; ++j)
    for (int i = 0; i < out.cw; ++i)
      for (int plane = 1; plane < 3; ++plane) {
        int n = 0, sum = 0;
        for (int y = j * sy; y < std::min((j + 1) * sy, in.height); ++y)
          for (int p = i * pairsPerSample; p < std::min((i + 1) * pairsPerSample, in.width / 2);
               ++p, ++n)
            sum += in.px(2 * p, y)[2 * plane - 1];
        out.at(plane, i, j) = static_cast<uint8_t>((sum + n / 2) / n);
      }
}

bool sameImage(Image& a, Image& b) {
  for (int y = 0; y < a.height; ++y)
    if (!std::equal(a.px(0, y), a.px(0, y) + a.width * a.bpp, b.px(0, y))) return false;
  return true;
}

struct SizeCase {
  DvChroma layout;
  int width, height;  // odd widths only reach the RGB conversions
};

const char* layoutName(DvChroma c) {
  return c == DvChroma::Yuv411 ? "411" : c == DvChroma::Yuv420 ? "420" : "422";
}

// Every conversion, in its wide forms and both baseline forms of the RGB interleaving, against
// the per-pixel formulas on random pictures: full rasters, partial chroma groups at the right
// and bottom edges, rows longer than one working span. Row and plane padding must stay
// untouched. (A form the processor lacks repeats the widest it has.)
TEST(DvPixels, MatchThePerPixelFormulas) {
  const SizeCase cases[] = {
      {DvChroma::Yuv411, 720, 480}, {DvChroma::Yuv420, 720, 576}, {DvChroma::Yuv422, 720, 480},
      {DvChroma::Yuv411, 13, 5},    {DvChroma::Yuv411, 18, 3},    {DvChroma::Yuv411, 1030, 3},
      {DvChroma::Yuv420, 11, 7},    {DvChroma::Yuv420, 6, 1},     {DvChroma::Yuv422, 9, 4},
      {DvChroma::Yuv422, 1026, 2},  {DvChroma::Yuv411, 1, 1},
  };
  const bool before = setDvPixelShuffles(true);
  const VectorForm formBefore = vectorForm();
  struct Form {
    VectorForm vectors;
    bool shuffles;
    const char* name;
  };
  for (const Form& form :
       {Form{VectorForm::Avx512, true, "avx512"}, Form{VectorForm::Avx2, true, "avx2"},
        Form{VectorForm::Baseline, true, "shuffles"}, Form{VectorForm::Baseline, false, "words"}}) {
    setVectorForm(form.vectors);
    setDvPixelShuffles(form.shuffles);
    uint32_t seed = 1;
    for (const SizeCase& k : cases) {
      SCOPED_TRACE(testing::Message() << layoutName(k.layout) << " " << k.width << "x" << k.height
                                      << " " << form.name);
      const int w = k.width, h = k.height;
      Planes planes(k.layout, w, h);
      planes.randomise(seed += 10);

      Image rgb(w, h, 3), rgbRef(w, h, 3);
      dvPlanesToRgb(k.layout, planes.in(), planes.stride, w, h, rgb.data.data(), rgb.rowBytes);
      referenceToRgb(k.layout, planes, rgbRef);
      EXPECT_TRUE(sameImage(rgb, rgbRef)) << "planes to RGB";
      EXPECT_TRUE(rgb.paddingIntact()) << "planes to RGB wrote row padding";

      Image rgbIn(w, h, 3);
      rgbIn.randomise(seed + 5);
      Planes fromRgb(k.layout, w, h), fromRgbRef(k.layout, w, h);
      rgbToDvPlanes(k.layout, rgbIn.data.data(), rgbIn.rowBytes, w, h, fromRgb.out(),
                    fromRgb.stride);
      referenceFromRgb(k.layout, rgbIn, fromRgbRef);
      EXPECT_TRUE(fromRgb.samePixels(fromRgbRef)) << "RGB to planes";
      EXPECT_TRUE(fromRgb.paddingIntact()) << "RGB to planes wrote plane padding";

      if (w % 2 != 0) continue;  // 'yuvs' holds pixel pairs
      Image yuvs(w, h, 2), yuvsRef(w, h, 2);
      dvPlanesToYuvs(k.layout, planes.in(), planes.stride, w, h, yuvs.data.data(), yuvs.rowBytes);
      referenceToYuvs(k.layout, planes, yuvsRef);
      EXPECT_TRUE(sameImage(yuvs, yuvsRef)) << "planes to yuvs";
      EXPECT_TRUE(yuvs.paddingIntact()) << "planes to yuvs wrote row padding";

      Image yuvsIn(w, h, 2);
      yuvsIn.randomise(seed + 7);
      Planes fromYuvs(k.layout, w, h), fromYuvsRef(k.layout, w, h);
      yuvsToDvPlanes(k.layout, yuvsIn.data.data(), yuvsIn.rowBytes, w, h, fromYuvs.out(),
                     fromYuvs.stride);
      referenceFromYuvs(k.layout, yuvsIn, fromYuvsRef);
      EXPECT_TRUE(fromYuvs.samePixels(fromYuvsRef)) << "yuvs to planes";
      EXPECT_TRUE(fromYuvs.paddingIntact()) << "yuvs to planes wrote plane padding";
    }
  }
  setDvPixelShuffles(before);
  setVectorForm(formBefore);
}

// The fixed-point rows against BT.601 in floating point on flat colours (where resampling plays
// no part), and the exact ends of the video range.
TEST(DvPixels, CoefficientsFollowBt601) {
  const int w = 8, h = 2;
  for (int yv = 16; yv <= 235; yv += 73)
    for (int cb = 16; cb <= 240; cb += 56)
      for (int cr = 16; cr <= 240; cr += 56) {
        Planes p(DvChroma::Yuv422, w, h);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) p.at(0, x, y) = static_cast<uint8_t>(yv);
          for (int x = 0; x < p.cw; ++x) {
            p.at(1, x, y) = static_cast<uint8_t>(cb);
            p.at(2, x, y) = static_cast<uint8_t>(cr);
          }
        }
        Image rgb(w, h, 3);
        dvPlanesToRgb(DvChroma::Yuv422, p.in(), p.stride, w, h, rgb.data.data(), rgb.rowBytes);
        const double Y = (yv - 16) * 255.0 / 219.0, U = (cb - 128) * 255.0 / 224.0,
                     V = (cr - 128) * 255.0 / 224.0;
        const double want[3] = {Y + 1.402 * V, Y - 0.344136 * U - 0.714136 * V, Y + 1.772 * U};
        for (int i = 0; i < 3; ++i)
          EXPECT_NEAR(rgb.px(3, 1)[i], std::clamp(want[i], 0.0, 255.0), 1.0)
              << yv << " " << cb << " " << cr << " channel " << i;
      }
  for (int r = 0; r <= 255; r += 51)
    for (int g = 0; g <= 255; g += 51)
      for (int b = 0; b <= 255; b += 51) {
        Image rgb(w, h, 3);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            rgb.px(x, y)[0] = static_cast<uint8_t>(r);
            rgb.px(x, y)[1] = static_cast<uint8_t>(g);
            rgb.px(x, y)[2] = static_cast<uint8_t>(b);
          }
        Planes p(DvChroma::Yuv420, w, h);
        rgbToDvPlanes(DvChroma::Yuv420, rgb.data.data(), rgb.rowBytes, w, h, p.out(), p.stride);
        const double Y = 0.299 * r + 0.587 * g + 0.114 * b;
        EXPECT_NEAR(p.at(0, 5, 1), 16 + Y * 219.0 / 255.0, 0.6) << r << " " << g << " " << b;
        EXPECT_NEAR(p.at(1, 2, 0), 128 + (b - Y) / 1.772 * 224.0 / 255.0, 0.51)
            << r << " " << g << " " << b;
        EXPECT_NEAR(p.at(2, 2, 0), 128 + (r - Y) / 1.402 * 224.0 / 255.0, 0.51)
            << r << " " << g << " " << b;
      }

  // Black and white land exactly on the range ends, both ways.
  struct End {
    uint8_t rgb, y;
  };
  for (End e : {End{0, 16}, End{255, 235}}) {
    Image rgb(4, 1, 3);
    std::fill_n(rgb.px(0, 0), 12, e.rgb);
    Planes p(DvChroma::Yuv411, 4, 1);
    rgbToDvPlanes(DvChroma::Yuv411, rgb.data.data(), rgb.rowBytes, 4, 1, p.out(), p.stride);
    EXPECT_EQ(p.at(0, 0, 0), e.y);
    EXPECT_EQ(p.at(1, 0, 0), 128);
    EXPECT_EQ(p.at(2, 0, 0), 128);
    Image back(4, 1, 3);
    dvPlanesToRgb(DvChroma::Yuv411, p.in(), p.stride, 4, 1, back.data.data(), back.rowBytes);
    EXPECT_EQ(Bytes(back.px(0, 0), back.px(0, 0) + 12), Bytes(12, e.rgb));
  }
}

// Decode and encode again, generation after generation, as a conversion job does. The chroma
// must stay where it is: a horizontal triangle wave of colour (slope 2 levels a pixel) comes
// back close after four generations, which it cannot when the two directions disagree about
// where a chroma sample sits (each generation would shift it by a pixel or more).
TEST(DvPixels, RoundTripsKeepChromaInPlace) {
  const int w = 720, h = 16;
  Image wave(w, h, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int t = std::abs(x % 192 - 96);  // 0..96..0 along the row
      uint8_t* px = wave.px(x, y);
      px[0] = static_cast<uint8_t>(30 + 2 * t);
      px[1] = 120;
      px[2] = static_cast<uint8_t>(222 - 2 * t);
    }
  for (DvChroma c : {DvChroma::Yuv411, DvChroma::Yuv420, DvChroma::Yuv422}) {
    SCOPED_TRACE(layoutName(c));
    Image cur = wave;
    for (int gen = 1; gen <= 4; ++gen) {
      Planes p(c, w, h);
      rgbToDvPlanes(c, cur.data.data(), cur.rowBytes, w, h, p.out(), p.stride);
      dvPlanesToRgb(c, p.in(), p.stride, w, h, cur.data.data(), cur.rowBytes);
      if (gen == 1) {
        const Bytes smooth = test::smoothRgb(w, h, wave.rowBytes);
        Image s(w, h, 3);
        std::copy(smooth.begin(), smooth.end(), s.data.begin());
        Planes q(c, w, h);
        rgbToDvPlanes(c, s.data.data(), s.rowBytes, w, h, q.out(), q.stride);
        Image back(w, h, 3);
        dvPlanesToRgb(c, q.in(), q.stride, w, h, back.data.data(), back.rowBytes);
        EXPECT_GT(test::psnr(s.data, back.data, w * 3, h, s.rowBytes), 38.0) << "smooth picture";
      }
    }
    EXPECT_GT(test::psnr(wave.data, cur.data, w * 3, h, wave.rowBytes), 40.0) << "four generations";
  }
}

}  // namespace
}  // namespace kelvo
