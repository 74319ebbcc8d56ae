// Decoded frames through the output steps into files another program reads: DV-AVI, an
// uncompressed AVI and a movie through the platform's compressor. A frame red above and blue
// below shows that the colours and the rows keep their places in every form.
#include "modes/decoded_frame_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/messages.h"
#include "core/result_codes.h"
#include "modes/avi_movie_writer.h"
#include "modes/mov_movie_writer.h"
#include "platform/vfw/vfw_codec.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

struct OutputCase {
  const char* label;
  AviOutputForm form;
  bool movie;  // a QuickTime movie, else an AVI file
  const char* codec;
};

class DecodedOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(DecodedOutput, FramesKeepTheirColoursAndRows) {
  const OutputCase c = GetParam();
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not available";
  RecordingSink sink;
  installMessageSink(&sink);
  TempDir dir;
  const std::string out = dir.file(c.movie ? "out.mov" : "out.avi");
  const int w = 720, h = 480;
  std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &frame[(static_cast<size_t>(y) * w + x) * 3];
      px[0] = y < h / 2 ? 220 : 20;  // red above
      px[1] = 20;
      px[2] = y < h / 2 ? 20 : 220;  // blue below
    }

  AviWriter avi;
  AviMovieWriter aviWriter(avi);
  MovMovieWriter movWriter;
  MovieWriter& writer = c.movie ? static_cast<MovieWriter&>(movWriter) : aviWriter;
  MovieOutputSpec spec;
  spec.form = c.form == AviOutputForm::UncompressedRgb ? MovieOutputForm::Uncompressed
                                                       : MovieOutputForm::Dv;
  spec.width = w;
  spec.height = h;
  spec.rate = 30000;
  spec.scale = 1001;
  spec.frameCount = 3;
  spec.sound = AviAudioFormat(2, 48000, 16);
  spec.fieldOrder = FieldOrder::LowerFirst;
  // The user's compressor, begun as the driver begins it, describes the output's frames.
  VfwCompressor compressor;
  if (c.form == AviOutputForm::Compressor) {
    ASSERT_EQ(compressor.open({FourCC("FFV1"), 0}), kNoErr);
    const VfwFormat in = rgb24Format(w, h);
    VfwFormat format;
    ASSERT_EQ(compressor.compressGetFormat(in, format), kNoErr);
    ASSERT_EQ(compressor.compressBegin(in, format), kNoErr);
    spec.form = MovieOutputForm::Compressed;
    spec.compression = format.compression;
    spec.bitCount = format.bitCount;
    spec.imageSize = format.sizeImage;
    spec.extraData = format.extraData;
  }
  ASSERT_TRUE(writer.begin(out, spec));

  DecodedFrameOutput output;
  DecodedOutputSetup setup;
  setup.form = c.form;
  setup.codecType = FourCC("dvc ");
  setup.width = w;
  setup.height = h;
  setup.compressor = &compressor;
  ASSERT_TRUE(output.begin(writer, setup));
  for (int k = 0; k < 3; ++k)
    ASSERT_TRUE(output.write(Image::packed(frame.data(), w, h, PixelFormat::Rgb24)));
  // A frame of another size is refused, not written.
  EXPECT_FALSE(output.write(Image::packed(frame.data(), 360, 240, PixelFormat::Rgb24)));
  output.end();
  ASSERT_TRUE(writer.finish());
  EXPECT_TRUE(sink.entries.empty());
  installMessageSink(nullptr);

  const std::string probed =
      runFfprobe({"-select_streams", "v:0", "-count_frames", "-show_entries",
                  "stream=codec_name,nb_read_frames", "-of", "csv=p=0", out});
  EXPECT_EQ(probed, std::string(c.codec) + ",3\n");
  const std::string pictures = ffmpegPictures(out);  // top-down B, G, R
  ASSERT_EQ(pictures.size(), frame.size() * 3);
  auto at = [&](int x, int y, int ch) {
    return static_cast<uint8_t>(pictures[(static_cast<size_t>(y) * w + x) * 3 + ch]);
  };
  EXPECT_GT(at(100, 60, 2), 180);  // red above
  EXPECT_LT(at(100, 60, 0), 70);
  EXPECT_GT(at(100, 420, 0), 180);  // blue below
  EXPECT_LT(at(100, 420, 2), 70);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DecodedOutput,
    testing::Values(OutputCase{"dv_avi", AviOutputForm::DvAvi, false, "dvvideo"},
                    OutputCase{"uncompressed_avi", AviOutputForm::UncompressedRgb, false,
                               "rawvideo"},
                    OutputCase{"compressor_avi", AviOutputForm::Compressor, false, "ffv1"},
                    OutputCase{"standard_movie", AviOutputForm::Standard, true, "dvvideo"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kelvo::test
