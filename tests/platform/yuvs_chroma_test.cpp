// Which chroma byte of a 'yuvs' pixel pair is which: byte 1 is Cb and byte 3 is Cr, in both
// directions, on our own row loops (SD DV at its raster) and on the library's converter (SD DV
// scaled, DVCPRO HD). A swap of the two keeps every round trip intact, so each direction is
// held against the BT.601 values of pure red and pure blue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/result_codes.h"
#include "platform/movie/image_codec.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

struct Colour {
  const char* name;
  uint8_t r, g, b;    // full range
  uint8_t y, cb, cr;  // BT.601 video range
};
// Y = 16 + 219 (0.299 R + 0.587 G + 0.114 B) / 255, Cb = 128 + 224 (B - Y') / 1.772 / 255, ...
const Colour kColours[] = {{"red", 255, 0, 0, 82, 90, 240}, {"blue", 0, 0, 255, 41, 240, 110}};

struct Path {
  const char* name;
  FourCC type;
  int width, height;  // of the working image
};
const Path kPaths[] = {
    {"NTSC DV, own loops", kCodecDvNtsc, 720, 480},
    {"PAL DV, own loops", kCodecDvPal, 720, 576},
    {"DVCPRO50, own loops", kCodecDv50, 720, 480},
    {"NTSC DV scaled, converter", kCodecDvNtsc, 360, 240},
    {"DVCPRO HD, converter", FourCC("dvhp"), 960, 720},
};

Bytes flatImage(int w, int h, int bpp, const uint8_t* pixel) {
  Bytes img(static_cast<size_t>(w) * h * bpp);
  for (size_t i = 0; i < img.size(); i += bpp)
    for (int b = 0; b < bpp; ++b) img[i + b] = pixel[b];
  return img;
}

// Encodes img with the path's codec and decodes the sample into a fresh image of format fmt.
Bytes throughCodec(const Path& p, const Bytes& img, PixelFormat from, PixelFormat to) {
  const int fromBpp = from == PixelFormat::Rgb24 ? 3 : 2, toBpp = to == PixelFormat::Rgb24 ? 3 : 2;
  Bytes src = img;
  WorkingImage in{src.data(), p.width, p.height, p.width * fromBpp, from};
  ImageCompressor enc;
  EXPECT_EQ(enc.open(p.type, p.width, p.height), kNoErr);
  Bytes sample(enc.maxCompressionSize());
  size_t size = 0;
  EXPECT_EQ(enc.CompressImage(in, sample.data(), sample.size(), size), kNoErr);
  ImageDecompressor dec;
  EXPECT_EQ(dec.open(p.type, p.width, p.height), kNoErr);
  Bytes out(static_cast<size_t>(p.width) * p.height * toBpp, 0);
  WorkingImage o{out.data(), p.width, p.height, p.width * toBpp, to};
  EXPECT_EQ(dec.DecompressImage(sample.data(), size, o), kNoErr);
  return out;
}

TEST(YuvsChroma, DecodingWritesCbThenCr) {
  for (const Path& p : kPaths)
    for (const Colour& c : kColours) {
      SCOPED_TRACE(testing::Message() << p.name << ", " << c.name);
      const uint8_t rgb[3] = {c.r, c.g, c.b};
      const Bytes yuvs = throughCodec(p, flatImage(p.width, p.height, 3, rgb), PixelFormat::Rgb24,
                                      PixelFormat::Yuvs);
      // A pixel pair in the middle, away from any edge.
      const size_t at = (static_cast<size_t>(p.height / 2) * p.width + p.width / 2) * 2;
      EXPECT_NEAR(yuvs[at], c.y, 4);
      EXPECT_NEAR(yuvs[at + 1], c.cb, 6) << "byte 1 is Cb";
      EXPECT_NEAR(yuvs[at + 2], c.y, 4);
      EXPECT_NEAR(yuvs[at + 3], c.cr, 6) << "byte 3 is Cr";
    }
}

TEST(YuvsChroma, EncodingReadsCbThenCr) {
  for (const Path& p : kPaths)
    for (const Colour& c : kColours) {
      SCOPED_TRACE(testing::Message() << p.name << ", " << c.name);
      const uint8_t pair[4] = {c.y, c.cb, c.y, c.cr};
      Bytes yuvs(static_cast<size_t>(p.width) * p.height * 2);
      for (size_t i = 0; i < yuvs.size(); ++i) yuvs[i] = pair[i % 4];
      const Bytes rgb = throughCodec(p, yuvs, PixelFormat::Yuvs, PixelFormat::Rgb24);
      const size_t at = (static_cast<size_t>(p.height / 2) * p.width + p.width / 2) * 3;
      EXPECT_NEAR(rgb[at], c.r, 12) << "red";
      EXPECT_NEAR(rgb[at + 1], c.g, 12) << "green";
      EXPECT_NEAR(rgb[at + 2], c.b, 12) << "blue";
    }
}

}  // namespace
}  // namespace kelvo
