// The AVI codecs against another decoder: FFV1 AVI files made by the ffmpeg CLI decode into the
// same pictures here, and frames compressed here decode in ffmpeg into the pictures given, both
// the right way up. ffmpeg's raw output is top-down; the codec interface is bottom-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/result_codes.h"
#include "platform/vfw/vfw_codec.h"
#include "tests/platform/picture_fixtures.h"
#include "tests/support/avi_bytes.h"
#include "tests/support/riff_chunks.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::Bytes;

constexpr int kWidth = 64, kHeight = 48;

// Rows in the opposite order: bottom-up bitmap <-> top-down picture.
Bytes flipRows(const Bytes& picture, size_t rowBytes) {
  Bytes out(picture.size());
  const size_t rows = picture.size() / rowBytes;
  for (size_t y = 0; y < rows; ++y)
    std::copy_n(picture.begin() + static_cast<long>((rows - 1 - y) * rowBytes), rowBytes,
                out.begin() + static_cast<long>(y * rowBytes));
  return out;
}

// Every frame of path as ffmpeg decodes it: top-down B, G, R rows.
std::vector<Bytes> ffmpegPictures(const std::string& path) {
  auto r = test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "rawvideo",
                             "-pix_fmt", "bgr24", "-"});
  std::vector<Bytes> frames;
  if (!r || r->exitCode != 0) return frames;
  const size_t size = static_cast<size_t>(kWidth) * kHeight * 3;
  for (size_t at = 0; at + size <= r->output.size(); at += size)
    frames.emplace_back(r->output.begin() + static_cast<long>(at),
                        r->output.begin() + static_cast<long>(at + size));
  return frames;
}

// The video format and the frame payloads of a one-stream AVI file.
struct AviParts {
  VfwFormat format;
  FourCC handler;
  std::vector<Bytes> frames;
};

bool splitAvi(const std::string& bytes, AviParts& out) {
  const auto top = test::parseRiffChunks(bytes, 0, bytes.size(), nullptr, true);
  if (top.empty()) return false;
  const test::RiffChunk* hdrl = top[0].find("LIST", "hdrl");
  const test::RiffChunk* strl = hdrl ? hdrl->find("LIST", "strl") : nullptr;
  const test::RiffChunk* strh = strl ? strl->find("strh") : nullptr;
  const test::RiffChunk* strf = strl ? strl->find("strf") : nullptr;
  const test::RiffChunk* movi = top[0].find("LIST", "movi");
  if (!strh || !strf || !movi) return false;
  out.handler =
      FourCC::fromBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + strh->payload() + 4);
  if (!VfwFormat::fromBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + strf->payload(),
                            strf->size, out.format))
    return false;
  for (const test::RiffChunk& c : movi->children)
    if (c.id == "00dc" || c.id == "00db")
      out.frames.emplace_back(bytes.begin() + static_cast<long>(c.payload()),
                              bytes.begin() + static_cast<long>(c.payload() + c.size));
  return true;
}

class VfwAgainstFfmpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not on PATH";
  }
  test::TempDir dir;
};

TEST_F(VfwAgainstFfmpeg, FfmpegMadeFfv1DecodesTheRightWayUp) {
  // testsrc2 has no symmetry between top and bottom; bgr0 keeps FFV1 exact in both decoders.
  const std::string path = dir.file("ffv1.avi");
  auto made = test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc2=size=64x48:rate=25", "-frames:v", "3", "-c:v", "ffv1",
                                "-pix_fmt", "bgr0", path});
  ASSERT_TRUE(made && made->exitCode == 0);
  AviParts avi;
  ASSERT_TRUE(splitAvi(test::readFile(path), avi));
  ASSERT_EQ(avi.format.width, kWidth);
  ASSERT_EQ(avi.format.height, kHeight);  // a compressed stream states a positive height
  const std::vector<Bytes> pictures = ffmpegPictures(path);
  ASSERT_EQ(pictures.size(), 3u);
  ASSERT_EQ(avi.frames.size(), 3u);

  VfwDecompressor dec;
  ASSERT_EQ(dec.open(avi.handler, avi.format), kNoErr);
  ASSERT_EQ(dec.decompressBegin(24), kNoErr);
  const size_t row = static_cast<size_t>(kWidth) * 3;
  for (size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NE(flipRows(pictures[n], row), pictures[n]) << "the picture must tell top from bottom";
    Bytes bitmap(dec.outputSize());
    ASSERT_EQ(dec.decompress(avi.frames[n].data(), avi.frames[n].size(), bitmap.data()), kNoErr);
    EXPECT_TRUE(bitmap == flipRows(pictures[n], row)) << "not ffmpeg's picture, bottom row first";
  }
}

// Mean of the bytes of a picture or bitmap.
double meanLevel(const Bytes& b) {
  double sum = 0;
  for (uint8_t v : b) sum += v;
  return b.empty() ? 0 : sum / b.size();
}

// Codecs whose pictures are stored out of display order give frame k's picture only after later
// samples. Streamed in file order and drained at the end, the n-th picture is frame n: here each
// frame is one grey level, 12 levels apart, as ffmpeg decodes them.
TEST_F(VfwAgainstFfmpeg, LatePicturesComeOutInDisplayOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> codec;
  } cases[] = {{"MPEG-4 with B-frames", {"-c:v", "mpeg4", "-bf", "2", "-q:v", "2"}},
               {"H.264, ffmpeg's defaults", {"-c:v", "libx264"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("late.avi");
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "color=c=black:size=64x48:rate=25,format=yuv420p,"
                                  "geq=lum='16+12*N':cb=128:cr=128",
                                  "-frames:v", "14"};
    args.insert(args.end(), c.codec.begin(), c.codec.end());
    args.push_back(path);
    auto made = test::runProgram(args);
    ASSERT_TRUE(made && made->exitCode == 0);
    AviParts avi;
    ASSERT_TRUE(splitAvi(test::readFile(path), avi));
    const std::vector<Bytes> pictures = ffmpegPictures(path);
    ASSERT_EQ(pictures.size(), 14u);
    ASSERT_EQ(avi.frames.size(), 14u);

    VfwDecompressor dec;
    ASSERT_EQ(dec.open(avi.handler, avi.format), kNoErr);
    ASSERT_EQ(dec.decompressBegin(24), kNoErr);
    // The one-sample form cannot serve such a codec: its first sample gives no picture.
    Bytes bitmap(dec.outputSize());
    EXPECT_LT(dec.decompress(avi.frames[0].data(), avi.frames[0].size(), bitmap.data()), 0);
    ASSERT_EQ(dec.decompressBegin(24), kNoErr);  // a new stream
    std::vector<Bytes> got;
    bool late = false;
    auto takeAll = [&] {
      for (;;) {
        bool ready = false;
        ASSERT_EQ(dec.decompressReceive(bitmap.data(), ready), kNoErr);
        if (!ready) return;
        got.push_back(bitmap);
      }
    };
    for (size_t n = 0; n < avi.frames.size(); ++n) {
      ASSERT_EQ(dec.decompressSend(avi.frames[n].data(), avi.frames[n].size()), kNoErr) << n;
      takeAll();
      late = late || got.size() < n + 1;
    }
    EXPECT_TRUE(late) << "this codec should hold pictures back";
    ASSERT_EQ(dec.decompressDrain(), kNoErr);
    takeAll();
    ASSERT_EQ(got.size(), pictures.size());
    for (size_t n = 0; n < got.size(); ++n) {
      EXPECT_NEAR(meanLevel(got[n]), meanLevel(pictures[n]), 1.5) << "picture " << n;
      if (n > 0) EXPECT_GT(meanLevel(got[n]), meanLevel(got[n - 1]) + 8) << "picture " << n;
    }
    bool ready = true;
    EXPECT_EQ(dec.decompressReceive(bitmap.data(), ready), kNoErr);
    EXPECT_FALSE(ready) << "nothing is left after the drain";
  }
}

TEST_F(VfwAgainstFfmpeg, CompressedFramesDecodeInFfmpegTheRightWayUp) {
  struct Case {
    const char* name;
    FourCC handler;
  } cases[] = {{"FFV1", FourCC("FFV1")}, {"HuffYUV", FourCC("HFYU")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bottom-up bitmap whose bottom row is dark and whose top row is bright, noise between.
    Bytes bitmap = test::noisePicture(static_cast<size_t>(kWidth) * kHeight * 3, 7);
    const size_t row = static_cast<size_t>(kWidth) * 3;
    std::fill_n(bitmap.begin(), row, 10);
    std::fill_n(bitmap.end() - static_cast<long>(row), row, 240);

    VfwCompressor enc;
    ASSERT_EQ(enc.open({c.handler, 0}), kNoErr);
    const VfwFormat in = rgb24Format(kWidth, kHeight);
    VfwFormat format;
    ASSERT_EQ(enc.compressGetFormat(in, format), kNoErr);
    ASSERT_EQ(enc.compressBegin(in, format), kNoErr);
    Bytes frame(enc.compressGetSize());
    size_t size = 0;
    bool key = false;
    ASSERT_EQ(enc.compress(bitmap.data(), frame.data(), frame.size(), size, key), kNoErr);
    frame.resize(size);

    // A one-frame AVI around it.
    const Bytes strf = format.toBytes();
    const std::string f(frame.begin(), frame.end());
    const std::string avi = test::riff(
        "AVI ",
        test::list("hdrl",
                   test::avih(1, kWidth, kHeight) +
                       test::list("strl", test::strh("vids", c.handler.str(), 1, 25, 1) +
                                              test::paddedChunk(
                                                  "strf", std::string(strf.begin(), strf.end())))) +
            test::list("movi", test::paddedChunk("00dc", f)) +
            test::idx1({{"00dc", 0x10, 4, static_cast<uint32_t>(f.size())}}));
    const std::string path = dir.file(std::string(c.name) + ".avi");
    test::writeFile(path, avi);

    const std::vector<Bytes> pictures = ffmpegPictures(path);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0][0], 240) << "ffmpeg's top row is the bitmap's last row";
    EXPECT_TRUE(pictures[0] == flipRows(bitmap, row)) << "ffmpeg shows another picture";
  }
}

}  // namespace
}  // namespace kelvo
