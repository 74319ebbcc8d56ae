#include "platform/movie/image_codec.h"
#include "platform/movie/standard_compression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/result_codes.h"
#include "tests/platform/picture_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::Bytes;

constexpr size_t kNtscFrame = 120000;
const char* const kNtscSample = "dvtoolbox_sony_good_quality.dv";

Bytes ntscSample() {
  const std::string s = test::readFile(test::samplePath(kNtscSample));
  return Bytes(s.begin(), s.end());
}

// Decodes frame `index` of the NTSC sample into an image of the given format and row padding.
struct Decoded {
  int result = kErrGeneric;
  Bytes pixels;  // packed rows (padding removed)
  Bytes padding; // the padding bytes of every row, in order
};

Decoded decodeSample(ImageDecompressor& dec, const Bytes& file, int index, PixelFormat fmt, int pad) {
  const int bpp = fmt == PixelFormat::Rgb24 ? 3 : 2;
  const int rowBytes = 720 * bpp + pad;
  Bytes buffer(static_cast<size_t>(rowBytes) * 480, 0xA5);
  WorkingImage img{buffer.data(), 720, 480, rowBytes, fmt};
  Decoded d;
  d.result = dec.DecompressImage(file.data() + index * kNtscFrame, kNtscFrame, img);
  for (int y = 0; y < 480; ++y) {
    const uint8_t* row = buffer.data() + static_cast<size_t>(y) * rowBytes;
    d.pixels.insert(d.pixels.end(), row, row + 720 * bpp);
    d.padding.insert(d.padding.end(), row + 720 * bpp, row + rowBytes);
  }
  return d;
}

TEST(DecompressImage, RealNtscDvIntoEveryLayout) {
  KELVO_SKIP_WITHOUT_SAMPLE(kNtscSample);
  const Bytes file = ntscSample();
  ASSERT_EQ(file.size(), 5 * kNtscFrame);
  ImageDecompressor dec;
  ASSERT_EQ(dec.open(kCodecDvNtsc), kNoErr);
  for (PixelFormat fmt : {PixelFormat::Rgb24, PixelFormat::Yuvs}) {
    for (int index = 0; index < 5; ++index) {
      SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(fmt) << " frame " << index);
      const Decoded packed = decodeSample(dec, file, index, fmt, 0);
      const Decoded padded = decodeSample(dec, file, index, fmt, 40);
      ASSERT_EQ(packed.result, kNoErr);
      ASSERT_EQ(padded.result, kNoErr);
      EXPECT_EQ(packed.pixels, padded.pixels);
      EXPECT_EQ(padded.padding, Bytes(padded.padding.size(), 0xA5)) << "row padding was written";
    }
  }
}

// The decoder's own planes, from an independent reader, to check the conversions against.
struct Planes {
  Bytes y, u, v;  // 720x480, 180x480, 180x480
};

bool referencePlanes(int frame, Planes& out) {
  if (!test::programOnPath("ffmpeg")) return false;
  test::TempDir dir;
  const std::string raw = dir.file("planes.yuv");
  auto r = test::runProgram({"ffmpeg", "-v", "error", "-i", test::samplePath(kNtscSample), "-f",
                             "rawvideo", "-pix_fmt", "yuv411p", "-y", raw});
  if (!r || r->exitCode != 0) return false;
  const std::string all = test::readFile(raw);
  const size_t frameSize = 720 * 480 + 2 * 180 * 480;
  if (all.size() < (frame + 1) * frameSize) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(all.data()) + frame * frameSize;
  out.y.assign(p, p + 720 * 480);
  out.u.assign(p + 720 * 480, p + 720 * 480 + 180 * 480);
  out.v.assign(p + 720 * 480 + 180 * 480, p + frameSize);
  return true;
}

TEST(DecompressImage, YuvsKeepsLumaAndRangeRgbUsesBt601) {
  KELVO_SKIP_WITHOUT_SAMPLE(kNtscSample);
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  Planes ref;
  ASSERT_TRUE(referencePlanes(2, ref)) << "ffmpeg could not decode the sample into planes";
  const Bytes file = ntscSample();
  ImageDecompressor dec;
  ASSERT_EQ(dec.open(kCodecDvNtsc), kNoErr);

  // 'yuvs': luma exactly as coded (no range change), chroma close to the coded samples.
  const Decoded yuvs = decodeSample(dec, file, 2, PixelFormat::Yuvs, 0);
  ASSERT_EQ(yuvs.result, kNoErr);
  long chromaError = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 720; ++x) {
      ASSERT_EQ(yuvs.pixels[(y * 720 + x) * 2], ref.y[y * 720 + x]) << x << "," << y;
    }
    for (int x = 0; x < 720; x += 2) {
      const int cb = yuvs.pixels[(y * 720 + x) * 2 + 1];
      chromaError += std::abs(cb - ref.u[y * 180 + x / 4]);
    }
  }
  EXPECT_LT(chromaError / (480.0 * 360.0), 2.0);

  // RGB: BT.601 video range to full range. Compared with the formula on the nearest chroma
  // sample; BT.709 coefficients would be visibly further off.
  const Decoded rgb = decodeSample(dec, file, 2, PixelFormat::Rgb24, 0);
  ASSERT_EQ(rgb.result, kNoErr);
  double err601 = 0, err709 = 0;
  auto clamp255 = [](double v) { return v < 0 ? 0.0 : v > 255 ? 255.0 : v; };
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 720; ++x) {
      const double Y = (ref.y[y * 720 + x] - 16) * 255.0 / 219.0;
      const double U = (ref.u[y * 180 + x / 4] - 128) * 255.0 / 224.0;
      const double V = (ref.v[y * 180 + x / 4] - 128) * 255.0 / 224.0;
      const uint8_t* px = &rgb.pixels[(y * 720 + x) * 3];
      err601 += std::abs(px[0] - clamp255(Y + 1.402 * V)) + std::abs(px[1] - clamp255(Y - 0.344136 * U - 0.714136 * V)) +
                std::abs(px[2] - clamp255(Y + 1.772 * U));
      err709 += std::abs(px[0] - clamp255(Y + 1.5748 * V)) + std::abs(px[1] - clamp255(Y - 0.1873 * U - 0.4681 * V)) +
                std::abs(px[2] - clamp255(Y + 1.8556 * U));
    }
  }
  const double n = 720.0 * 480.0 * 3.0;
  EXPECT_LT(err601 / n, 2.0);
  EXPECT_LT(err601, err709);
}

TEST(DecompressImage, ScalesToADifferentImageSize) {
  KELVO_SKIP_WITHOUT_SAMPLE(kNtscSample);
  const Bytes file = ntscSample();
  ImageDecompressor dec;
  ASSERT_EQ(dec.open(kCodecDvNtsc), kNoErr);
  Bytes half(360 * 240 * 3);
  WorkingImage img{half.data(), 360, 240, 360 * 3, PixelFormat::Rgb24};
  ASSERT_EQ(dec.DecompressImage(file.data(), kNtscFrame, img), kNoErr);
}

// Bad samples return a negative code and leave the decoder usable.
TEST(DecompressImage, BadDataIsRefused) {
  KELVO_SKIP_WITHOUT_SAMPLE(kNtscSample);
  const Bytes file = ntscSample();
  Bytes noise(kNtscFrame);
  uint32_t seed = 12345;
  for (auto& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  Bytes zeros(kNtscFrame, 0);
  struct Case {
    const char* name;
    const uint8_t* data;
    size_t size;
    bool mustFail;
  } cases[] = {
      {"null", nullptr, kNtscFrame, true},
      {"empty", file.data(), 0, true},
      {"a few bytes", file.data(), 100, true},
      {"half a frame", file.data(), kNtscFrame / 2, true},
      {"noise", noise.data(), noise.size(), false},
      {"zeros", zeros.data(), zeros.size(), false},
  };
  ImageDecompressor dec;
  ASSERT_EQ(dec.open(kCodecDvNtsc), kNoErr);
  Bytes out(720 * 480 * 3);
  WorkingImage img{out.data(), 720, 480, 720 * 3, PixelFormat::Rgb24};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int r = dec.DecompressImage(c.data, c.size, img);
    if (c.mustFail) EXPECT_LT(r, 0);
    else EXPECT_LE(r, 0);
    EXPECT_EQ(dec.DecompressImage(file.data(), kNtscFrame, img), kNoErr) << "decoder not reusable";
  }

  struct BadImage {
    const char* name;
    WorkingImage img;
  } images[] = {
      {"no buffer", {nullptr, 720, 480, 2160, PixelFormat::Rgb24}},
      {"rows too short", {out.data(), 720, 480, 2000, PixelFormat::Rgb24}},
      {"zero size", {out.data(), 0, 480, 2160, PixelFormat::Rgb24}},
      {"odd yuvs width", {out.data(), 719, 480, 1440, PixelFormat::Yuvs}},
  };
  for (BadImage& b : images) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(dec.DecompressImage(file.data(), kNtscFrame, b.img), kErrBadParam);
  }

  ImageDecompressor unopened;
  EXPECT_LT(unopened.DecompressImage(file.data(), kNtscFrame, img), 0);
}

TEST(ImageCodec, UnknownCodecTypeHasNoCodec) {
  const FourCC unknown("zzzz");
  ImageDecompressor dec;
  EXPECT_EQ(dec.open(unknown), kErrNoCodec);
  EXPECT_FALSE(dec.isOpen());
  ImageCompressor enc;
  EXPECT_EQ(enc.open(unknown, 720, 480), kErrNoCodec);
  size_t size = 1;
  EXPECT_EQ(GetMaxCompressionSize(unknown, 720, 480, kCodecNormalQuality, size), kErrNoCodec);
  EXPECT_EQ(size, 0u);
  Bytes img(720 * 480 * 3), out(200000);
  WorkingImage w{img.data(), 720, 480, 720 * 3, PixelFormat::Rgb24};
  EXPECT_EQ(CompressImage(w, unknown, {}, out.data(), out.size(), size), kErrNoCodec);
}

struct DvCase {
  const char* name;
  FourCC type;
  int width;  // of the working image (HD types store fewer columns)
  int height;
  size_t frameSize;
  bool pal;
};

class DvRoundTrip : public testing::TestWithParam<DvCase> {};

TEST_P(DvRoundTrip, EncodesExactFrameSizeAndDecodesClose) {
  const DvCase& c = GetParam();
  for (PixelFormat fmt : {PixelFormat::Rgb24, PixelFormat::Yuvs}) {
    SCOPED_TRACE(static_cast<int>(fmt));
    const int bpp = fmt == PixelFormat::Rgb24 ? 3 : 2;
    const int rowBytes = c.width * bpp + 16;
    Bytes src = fmt == PixelFormat::Rgb24 ? test::smoothRgb(c.width, c.height, rowBytes)
                                          : test::smoothYuvs(c.width, c.height, rowBytes);
    WorkingImage in{src.data(), c.width, c.height, rowBytes, fmt};

    size_t maxSize = 0;
    ASSERT_EQ(GetMaxCompressionSize(c.type, c.width, c.height, kCodecNormalQuality, maxSize), kNoErr);
    EXPECT_EQ(maxSize, c.frameSize);
    EXPECT_EQ(dvFrameSize(c.type, c.height), c.frameSize);

    ImageCompressor enc;
    ASSERT_EQ(enc.open(c.type, c.width, c.height), kNoErr);
    EXPECT_EQ(enc.maxCompressionSize(), c.frameSize);
    Bytes sample(c.frameSize);
    for (int pass = 0; pass < 2; ++pass) {  // a second frame reuses every buffer
      size_t size = 0;
      ASSERT_EQ(enc.CompressImage(in, sample.data(), sample.size(), size), kNoErr);
      EXPECT_EQ(size, c.frameSize);
    }
    // Header block: the 625-line flag is bit 7 of byte 3.
    EXPECT_EQ((sample[3] & 0x80) != 0, c.pal);

    ImageDecompressor dec;
    ASSERT_EQ(dec.open(c.type), kNoErr);
    Bytes back(src.size());
    WorkingImage out{back.data(), c.width, c.height, rowBytes, fmt};
    ASSERT_EQ(dec.DecompressImage(sample.data(), sample.size(), out), kNoErr);
    EXPECT_GT(test::psnr(src, back, c.width * bpp, c.height, rowBytes), 35.0);
  }
}

INSTANTIATE_TEST_SUITE_P(DvTypes, DvRoundTrip,
                         testing::Values(DvCase{"ntsc", kCodecDvNtsc, 720, 480, 120000, false},
                                         DvCase{"pal", kCodecDvPal, 720, 576, 144000, true},
                                         DvCase{"dv50ntsc", kCodecDv50, 720, 480, 240000, false},
                                         DvCase{"dv50pal", kCodecDv50, 720, 576, 288000, true},
                                         DvCase{"hd1080i60", FourCC("dvh6"), 1920, 1080, 480000, false},
                                         DvCase{"hd1080i50", FourCC("dvh5"), 1920, 1080, 576000, true},
                                         DvCase{"hd720p", FourCC("dvhp"), 1280, 720, 240000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Types outside the DV family go to the codec their movie-file tag names.
TEST(CompressImage, TaggedCodecsRoundTrip) {
  struct Case {
    FourCC type;
    double minPsnr;  // 99 means exact
  } cases[] = {{FourCC("jpeg"), 35.0}, {FourCC("raw "), 99.0}};
  const int width = 320, height = 240;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.str());
    Bytes src = test::smoothRgb(width, height, width * 3);
    WorkingImage in{src.data(), width, height, width * 3, PixelFormat::Rgb24};
    size_t maxSize = 0;
    ASSERT_EQ(GetMaxCompressionSize(c.type, width, height, kCodecNormalQuality, maxSize), kNoErr);
    Bytes sample(maxSize);
    size_t size = 0;
    ASSERT_EQ(CompressImage(in, c.type, {}, sample.data(), sample.size(), size), kNoErr);
    ASSERT_GT(size, 0u);
    ImageDecompressor dec;
    ASSERT_EQ(dec.open(c.type, width, height), kNoErr);
    Bytes back(src.size());
    WorkingImage out{back.data(), width, height, width * 3, PixelFormat::Rgb24};
    ASSERT_EQ(dec.DecompressImage(sample.data(), size, out), kNoErr);
    EXPECT_GE(test::psnr(src, back, width * 3, height, width * 3), c.minPsnr);
  }
}

// The user's settings choose codec and quality; a size change reopens the encoder.
TEST(SCCompressImage, EncodesWithTheChosenCodecAndFollowsSizeChanges) {
  StandardCompressionSettings settings;
  settings.codecType = FourCC("jpeg");
  StandardCompressor low({FourCC("jpeg"), 100, {}});
  StandardCompressor high({FourCC("jpeg"), 1000, {}});
  Bytes src = test::smoothRgb(640, 480, 640 * 3);
  WorkingImage big{src.data(), 640, 480, 640 * 3, PixelFormat::Rgb24};
  WorkingImage small{src.data(), 320, 240, 640 * 3, PixelFormat::Rgb24};  // the top-left quarter
  const uint8_t* data = nullptr;
  size_t lowSize = 0, highSize = 0, smallSize = 0;
  ASSERT_EQ(low.SCCompressImage(big, data, lowSize), kNoErr);
  ASSERT_EQ(high.SCCompressImage(big, data, highSize), kNoErr);
  EXPECT_LT(lowSize, highSize) << "quality has no effect";
  ASSERT_EQ(high.SCCompressImage(small, data, smallSize), kNoErr);
  ASSERT_NE(data, nullptr);
  ImageDecompressor dec;
  ASSERT_EQ(dec.open(FourCC("jpeg")), kNoErr);
  Bytes back(320 * 240 * 3);
  WorkingImage out{back.data(), 320, 240, 320 * 3, PixelFormat::Rgb24};
  ASSERT_EQ(dec.DecompressImage(data, smallSize, out), kNoErr);

  StandardCompressor none({FourCC("zzzz"), 512, {}});
  EXPECT_EQ(none.SCCompressImage(big, data, lowSize), kErrNoCodec);
}

TEST(CompressImage, RefusesASmallBufferAndBadImages) {
  Bytes src = test::smoothRgb(720, 480, 720 * 3);
  WorkingImage in{src.data(), 720, 480, 720 * 3, PixelFormat::Rgb24};
  ImageCompressor enc;
  ASSERT_EQ(enc.open(kCodecDvNtsc, 720, 480), kNoErr);
  Bytes small(1000);
  size_t size = 7;
  EXPECT_EQ(enc.CompressImage(in, small.data(), small.size(), size), kErrBadParam);
  EXPECT_EQ(size, 0u);
  WorkingImage shortRows = in;
  shortRows.rowBytes = 100;
  Bytes sample(kNtscFrame);
  EXPECT_EQ(enc.CompressImage(shortRows, sample.data(), sample.size(), size), kErrBadParam);
  EXPECT_EQ(enc.CompressImage(in, sample.data(), sample.size(), size), kNoErr);
  EXPECT_EQ(size, kNtscFrame);
}

// Picture aspect and field order as another reader sees them in the encoded stream.
TEST(CompressImage, WritesAspectAndFieldOrder) {
  if (!test::programOnPath("ffprobe")) GTEST_SKIP() << "ffprobe is not available";
  struct Case {
    FourCC type;
    int height;
    bool wide;
    bool lowerFirst;
    const char* aspect;
  } cases[] = {{kCodecDvNtsc, 480, false, true, "4:3"}, {kCodecDvNtsc, 480, true, true, "16:9"},
               {kCodecDvPal, 576, false, true, "4:3"}, {kCodecDvPal, 576, true, false, "16:9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " " << c.aspect);
    Bytes src = test::smoothRgb(720, c.height, 720 * 3);
    WorkingImage in{src.data(), 720, c.height, 720 * 3, PixelFormat::Rgb24};
    CompressSettings settings;
    settings.wide16x9 = c.wide;
    settings.lowerFieldFirst = c.lowerFirst;
    Bytes sample(dvFrameSize(c.type, c.height));
    size_t size = 0;
    ASSERT_EQ(CompressImage(in, c.type, settings, sample.data(), sample.size(), size), kNoErr);
    test::TempDir dir;
    const std::string path = dir.file("one.dv");
    test::writeFile(path, std::string(sample.begin(), sample.begin() + size));
    auto r = test::runProgram({"ffprobe", "-v", "error", "-show_entries",
                               "stream=display_aspect_ratio:frame=interlaced_frame,top_field_first",
                               "-of", "default=nw=1", path});
    ASSERT_TRUE(r);
    EXPECT_NE(r->output.find(std::string("display_aspect_ratio=") + c.aspect), std::string::npos)
        << r->output;
    EXPECT_NE(r->output.find("interlaced_frame=1"), std::string::npos) << r->output;
    EXPECT_NE(r->output.find(c.lowerFirst ? "top_field_first=0" : "top_field_first=1"), std::string::npos)
        << r->output;
  }
}

}  // namespace
}  // namespace kelvo
