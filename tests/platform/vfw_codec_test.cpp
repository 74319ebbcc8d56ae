#include "platform/vfw/vfw_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/result_codes.h"
#include "tests/platform/picture_fixtures.h"

namespace kelvo {
namespace {

using test::Bytes;

// Runs the compressor call sequence for one bitmap and returns the encoded frame.
struct Encoded {
  VfwFormat format;
  Bytes frame;
  bool keyFrame = false;
};

void encodeOne(FourCC handler, int quality, int width, int height, const Bytes& bitmap, Encoded& out) {
  VfwCompressor enc;
  ASSERT_EQ(enc.open({handler, quality}), kNoErr);
  const VfwFormat in = rgb24Format(width, height);
  const int formatSize = enc.compressGetFormatSize(in);
  ASSERT_GE(formatSize, 40);
  ASSERT_EQ(enc.compressGetFormat(in, out.format), kNoErr);
  EXPECT_EQ(out.format.formatSize(), static_cast<size_t>(formatSize));
  ASSERT_EQ(enc.compressBegin(in, out.format), kNoErr);
  out.frame.assign(enc.compressGetSize(), 0);
  size_t size = 0;
  ASSERT_EQ(enc.compress(bitmap.data(), out.frame.data(), out.frame.size(), size, out.keyFrame), kNoErr);
  ASSERT_GT(size, 0u);
  out.frame.resize(size);
  enc.compressEnd();
  enc.close();
}

Bytes decodeOne(FourCC handler, const Encoded& e, int width, int height, int bits = 24) {
  VfwDecompressor dec;
  // The format travels through its stored form, as it does through an AVI file.
  const Bytes stored = e.format.toBytes();
  VfwFormat format;
  EXPECT_TRUE(VfwFormat::fromBytes(stored.data(), stored.size(), format));
  EXPECT_EQ(dec.open(handler, format), kNoErr);
  EXPECT_EQ(dec.decompressBegin(bits), kNoErr);
  Bytes out(static_cast<size_t>(width) * height * (bits / 8), 0x5A);
  EXPECT_EQ(dec.outputSize(), out.size());
  EXPECT_EQ(dec.decompress(e.frame.data(), e.frame.size(), out.data()), kNoErr);
  dec.decompressEnd();
  return out;
}

struct LosslessCase {
  const char* name;
  FourCC handler;
  int width, height;
};

class VfwLossless : public testing::TestWithParam<LosslessCase> {};

// A picture of noise survives exactly, with the bottom-up row order kept.
TEST_P(VfwLossless, RoundTripIsExact) {
  const int width = GetParam().width, height = GetParam().height;
  const Bytes bitmap = test::noisePicture(static_cast<size_t>(width) * height * 3, 99);
  Encoded e;
  ASSERT_NO_FATAL_FAILURE(encodeOne(GetParam().handler, 0, width, height, bitmap, e));
  EXPECT_TRUE(e.keyFrame);
  EXPECT_EQ(decodeOne(GetParam().handler, e, width, height), bitmap);
}

INSTANTIATE_TEST_SUITE_P(Handlers, VfwLossless,
                         testing::Values(LosslessCase{"FFV1", FourCC("FFV1"), 320, 240},
                                         LosslessCase{"FFV1Sliced", FourCC("FFV1"), 720, 480},
                                         LosslessCase{"HuffYUV", FourCC("HFYU"), 320, 240},
                                         LosslessCase{"FullFrames", FourCC(), 320, 240}),
                         [](const auto& info) { return std::string(info.param.name); });

// Converts a top-down RGB picture into the bottom-up BGR bitmap the interface takes.
Bytes toBitmap(const Bytes& rgb, int width, int height) {
  Bytes out(rgb.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        out[(static_cast<size_t>(height - 1 - y) * width + x) * 3 + c] =
            rgb[(static_cast<size_t>(y) * width + x) * 3 + (2 - c)];
  return out;
}

TEST(VfwCompressor, LossyEncodersStayClose) {
  struct Case {
    FourCC handler;
    int width, height;
    size_t exactSize;  // 0: any size
  } cases[] = {{FourCC("MJPG"), 640, 360, 0}, {FourCC("dvsd"), 720, 480, 120000}, {FourCC("dvsd"), 720, 576, 144000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler.str() + " " + std::to_string(c.height));
    const Bytes bitmap = toBitmap(test::smoothRgb(c.width, c.height, c.width * 3), c.width, c.height);
    Encoded e;
    ASSERT_NO_FATAL_FAILURE(encodeOne(c.handler, 0, c.width, c.height, bitmap, e));
    if (c.exactSize) {
      EXPECT_EQ(e.frame.size(), c.exactSize);
    }
    EXPECT_TRUE(e.keyFrame);
    const Bytes back = decodeOne(c.handler, e, c.width, c.height);
    EXPECT_GT(test::psnr(bitmap, back, c.width * 3, c.height, c.width * 3), 35.0);
  }
}

TEST(VfwCompressor, QualitySettingReachesTheEncoder) {
  const Bytes bitmap = toBitmap(test::smoothRgb(640, 360, 640 * 3), 640, 360);
  Encoded low, high;
  ASSERT_NO_FATAL_FAILURE(encodeOne(FourCC("MJPG"), 2000, 640, 360, bitmap, low));
  ASSERT_NO_FATAL_FAILURE(encodeOne(FourCC("MJPG"), 9500, 640, 360, bitmap, high));
  EXPECT_LT(low.frame.size(), high.frame.size());
}

TEST(VfwDecompressor, ThirtyTwoBitOutputAndUncompressedCopies) {
  const int width = 64, height = 16;
  const Bytes bitmap = test::noisePicture(static_cast<size_t>(width) * height * 3, 7);
  Encoded e;
  ASSERT_NO_FATAL_FAILURE(encodeOne(FourCC("FFV1"), 0, width, height, bitmap, e));
  const Bytes wide = decodeOne(FourCC("FFV1"), e, width, height, 32);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(wide[i * 4 + c], bitmap[i * 3 + c]) << i;

  // An uncompressed source needs no codec: the sample is the bitmap.
  VfwDecompressor raw;
  ASSERT_EQ(raw.open(FourCC("DIB "), rgb24Format(width, height)), kNoErr);
  ASSERT_EQ(raw.decompressBegin(24), kNoErr);
  Bytes out(bitmap.size());
  ASSERT_EQ(raw.decompress(bitmap.data(), bitmap.size(), out.data()), kNoErr);
  EXPECT_EQ(out, bitmap);
  EXPECT_LT(raw.decompress(bitmap.data(), bitmap.size() / 2, out.data()), 0) << "short sample";
}

TEST(VfwDecompressor, BadFramesAreRefused) {
  const int width = 320, height = 240;
  const Bytes bitmap = test::noisePicture(static_cast<size_t>(width) * height * 3, 3);
  for (FourCC handler : {FourCC("FFV1"), FourCC("HFYU"), FourCC("MJPG")}) {
    SCOPED_TRACE(handler.str());
    Encoded e;
    ASSERT_NO_FATAL_FAILURE(encodeOne(handler, 0, width, height, bitmap, e));
    VfwDecompressor dec;
    ASSERT_EQ(dec.open(handler, e.format), kNoErr);
    ASSERT_EQ(dec.decompressBegin(24), kNoErr);
    Bytes out(dec.outputSize());
    const Bytes noise = test::noisePicture(e.frame.size(), 42);
    const Bytes cut(e.frame.begin(), e.frame.begin() + 10);
    EXPECT_LT(dec.decompress(nullptr, 100, out.data()), 0);
    EXPECT_LT(dec.decompress(e.frame.data(), 0, out.data()), 0);
    // Damaged frames may decode to garbage or be refused, but never crash.
    EXPECT_LE(dec.decompress(cut.data(), cut.size(), out.data()), 0);
    EXPECT_LE(dec.decompress(noise.data(), noise.size(), out.data()), 0);
    EXPECT_EQ(dec.decompress(e.frame.data(), e.frame.size(), out.data()), kNoErr) << "not reusable";
  }
}

TEST(VfwCodec, UnknownHandlersAndUnusableFormats) {
  VfwCompressor enc;
  EXPECT_EQ(enc.open({FourCC("zzzz"), 0}), kErrNoCodec);
  EXPECT_EQ(enc.open({FourCC("brvn"), 0}), kErrNoCodec);
  VfwDecompressor dec;
  VfwFormat unknown = rgb24Format(320, 240);
  unknown.compression = FourCC("zzzz");
  EXPECT_EQ(dec.open(FourCC("zzzz"), unknown), kErrNoCodec);

  // The compressor cannot take these inputs: the format size is below 1.
  ASSERT_EQ(enc.open({FourCC("dvsd"), 0}), kNoErr);
  EXPECT_LT(enc.compressGetFormatSize(rgb24Format(640, 480)), 1) << "DV needs its own raster";
  ASSERT_EQ(enc.open({FourCC("FFV1"), 0}), kNoErr);
  VfwFormat thirtyTwo = rgb24Format(320, 240);
  thirtyTwo.bitCount = 32;
  EXPECT_LT(enc.compressGetFormatSize(thirtyTwo), 1);
  EXPECT_LT(enc.compressGetFormatSize(rgb24Format(0, 240)), 1);

  // Frames before compressBegin, or into a buffer that is too small, are refused.
  const VfwFormat in = rgb24Format(320, 240);
  const Bytes bitmap = test::noisePicture(320 * 240 * 3, 5);
  Bytes dst(100);
  size_t size = 1;
  bool key = true;
  EXPECT_LT(enc.compress(bitmap.data(), dst.data(), dst.size(), size, key), 0);
  VfwFormat out;
  ASSERT_EQ(enc.compressGetFormat(in, out), kNoErr);
  ASSERT_EQ(enc.compressBegin(in, out), kNoErr);
  EXPECT_EQ(enc.compress(bitmap.data(), dst.data(), dst.size(), size, key), kErrBadParam);
  EXPECT_EQ(size, 0u);
}

TEST(VfwCodec, EncoderListAndStoredFormat) {
  const auto list = listAviEncoders();
  for (const char* h : {"FFV1", "HFYU", "MJPG", "dvsd"}) {
    const VfwEncoderInfo* info = findAviEncoder(FourCC::fromBytes(reinterpret_cast<const uint8_t*>(h)));
    ASSERT_NE(info, nullptr) << h;
    EXPECT_FALSE(info->name.empty());
  }
  EXPECT_NE(findAviEncoder(FourCC("ffv1")), nullptr) << "handler codes compare without case";
  ASSERT_NE(findAviEncoder(FourCC()), nullptr);
  EXPECT_TRUE(findAviEncoder(FourCC())->lossless);
  EXPECT_EQ(list.size(), 5u);

  VfwFormat f = rgb24Format(720, 480);
  f.compression = FourCC("HFYU");
  f.extraData = {1, 2, 3, 4, 5};
  const Bytes b = f.toBytes();
  ASSERT_EQ(b.size(), 45u);
  EXPECT_EQ(b[0], 45);                                            // header size counts the codec data
  EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 20), "HFYU");  // compression code in file order
  VfwFormat g;
  ASSERT_TRUE(VfwFormat::fromBytes(b.data(), b.size(), g));
  EXPECT_EQ(g.width, 720);
  EXPECT_EQ(g.height, 480);
  EXPECT_EQ(g.compression, FourCC("HFYU"));
  EXPECT_EQ(g.sizeImage, 720u * 480u * 3u);
  EXPECT_EQ(g.extraData, f.extraData);
  EXPECT_FALSE(VfwFormat::fromBytes(b.data(), 39, g));
}

}  // namespace
}  // namespace kelvo
