// The fixed-point YCbCr to RGB conversion of decoded MPEG-2 pictures: both coefficient sets on
// chosen samples, the two row layouts, and the chroma row each luma row takes.
#include "platform/decoders/mpeg2_yuv_rgb.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvo {
namespace {

// A picture of one colour per plane, w x h, 4:2:0.
struct FlatPicture {
  std::vector<uint8_t> y, cb, cr;
  Mpeg2Picture pic;
  FlatPicture(int w, int h, uint8_t yv, uint8_t cbv, uint8_t crv)
      : y(static_cast<size_t>(w * h), yv),
        cb(static_cast<size_t>(w * h / 4), cbv),
        cr(static_cast<size_t>(w * h / 4), crv) {
    pic.planes[0] = y.data();
    pic.planes[1] = cb.data();
    pic.planes[2] = cr.data();
    pic.strides[0] = w;
    pic.strides[1] = pic.strides[2] = w / 2;
    pic.width = w;
    pic.height = h;
  }
};

TEST(Mpeg2YuvRgb, CoefficientSetsOnChosenSamples) {
  struct Case {
    int yuvProcessing;
    uint8_t y, cb, cr;
    uint8_t r, g, b;
  };
  const Case cases[] = {
      // Video-range expansion: black and white land on 0 and 255.
      {0, 16, 128, 128, 0, 0, 0},
      {0, 235, 128, 128, 255, 255, 255},
      {0, 126, 128, 128, 128, 128, 128},  // (110 * 9539 + 4096) >> 13 = 128
      // Red and green of BT.601 video range come out within one step of full.
      {0, 81, 90, 240, 254, 0, 0},
      {0, 145, 54, 34, 0, 255, 1},
      // YUV processing keeps the range: Y passes as it is.
      {1, 16, 128, 128, 16, 16, 16},
      {1, 235, 128, 128, 235, 235, 235},
      // Cr 200: R = (100 * 8192 + 4096 + 72 * 11485) >> 13 = 201, G = (823296 - 421200) >> 13 = 49
      {1, 100, 128, 200, 201, 49, 100},
      // Cb 20 drives B below zero: clamped.
      {1, 50, 20, 128, 50, 87, 0},
  };
  for (const Case& c : cases) {
    FlatPicture p(2, 2, c.y, c.cb, c.cr);
    uint8_t out[12] = {};
    convertMpeg2Picture(p.pic, yuvCoefficientsFor(c.yuvProcessing), out, 6, RgbLayout::TopDownRgb,
                        2);
    SCOPED_TRACE(testing::Message() << "yuv " << c.yuvProcessing << " Y " << int(c.y) << " Cb "
                                    << int(c.cb) << " Cr " << int(c.cr));
    EXPECT_EQ(out[0], c.r);
    EXPECT_EQ(out[1], c.g);
    EXPECT_EQ(out[2], c.b);
  }
  EXPECT_EQ(yuvCoefficientsFor(1).setIndex, 0);
  EXPECT_EQ(yuvCoefficientsFor(0).setIndex, 1);
}

// Luma rows 0..7 carry their row number; each chroma row carries 100 + its number in Cr. The
// output shows which chroma row each output row took and where the rows went.
TEST(Mpeg2YuvRgb, RowLayoutsAndChromaRowsPerField) {
  const int w = 2, h = 8;
  const int kRows = h;
  FlatPicture p(w, h, 0, 128, 128);
  for (int row = 0; row < h; ++row)
    p.y[static_cast<size_t>(row * w)] = static_cast<uint8_t>(row * 10);
  for (int row = 0; row < h / 2; ++row)
    p.cr[static_cast<size_t>(row)] = static_cast<uint8_t>(128 + row * 8);
  const YuvCoefficients& on = kYuvCoefficientsYuvOn;

  auto crRowOf = [&](const uint8_t* px, int y) {
    // R - Y = (Cr - 128) * 1.402, so the chroma row is recovered from R and the known luma.
    const int r = px[0];
    const int d = r - y * 10;
    return static_cast<int>(d / (8 * 1.402) + 0.5);
  };

  struct Case {
    bool progressive;
    int chromaRow[8];
  };
  const Case cases[] = {
      {true, {0, 0, 1, 1, 2, 2, 3, 3}},
      // Interlaced: even rows take the even chroma rows, odd rows the odd ones.
      {false, {0, 1, 0, 1, 2, 3, 2, 3}},
  };
  for (const Case& c : cases) {
    p.pic.progressiveFrame = c.progressive;
    p.pic.height = kRows;
    std::vector<uint8_t> top(static_cast<size_t>(w * h * 3));
    std::vector<uint8_t> bottom(top.size());
    convertMpeg2Picture(p.pic, on, top.data(), w * 3, RgbLayout::TopDownRgb, h);
    convertMpeg2Picture(p.pic, on, bottom.data(), w * 3, RgbLayout::BottomUpBgr, h);
    for (int y = 0; y < h; ++y) {
      SCOPED_TRACE(testing::Message() << "progressive " << c.progressive << " row " << y);
      const uint8_t* t = &top[static_cast<size_t>(y * w * 3)];
      const uint8_t* b = &bottom[static_cast<size_t>((h - 1 - y) * w * 3)];
      EXPECT_EQ(crRowOf(t, y), c.chromaRow[y]);
      // The bottom-up bitmap holds the same pixel with blue first.
      EXPECT_EQ(b[2], t[0]);
      EXPECT_EQ(b[1], t[1]);
      EXPECT_EQ(b[0], t[2]);
    }
  }
  // Six rows, interlaced: the last row's own chroma row would be the fourth of three; it takes
  // the last there is (no read past the plane).
  p.pic.progressiveFrame = false;
  p.pic.height = 6;
  std::vector<uint8_t> six(static_cast<size_t>(w * 6 * 3));
  convertMpeg2Picture(p.pic, on, six.data(), w * 3, RgbLayout::TopDownRgb, 6);
  EXPECT_EQ(crRowOf(&six[static_cast<size_t>(5 * w * 3)], 5), 2);
}

}  // namespace
}  // namespace kelvo
