#include "platform/movie/picture_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/result_codes.h"
#include "tests/platform/movie_fixtures.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kFrames = 40;

struct CodecCase {
  const char* name;
  const char* file;
  std::vector<std::string> encode;
  int width, height;
  double tolerance;  // mean absolute difference to ffmpeg's own decode
};

void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

// Every picture of the movie has its own grey level (5 steps apart) over a fine ramp, so a
// wrong picture is told from the right one by its level alone.
std::vector<std::string> greyRampSource(int w, int h) {
  return {"-f",
          "lavfi",
          "-i",
          "color=c=black:s=" + std::to_string(w) + "x" + std::to_string(h) +
              ":r=25,format=yuv444p,geq=lum='20+5*N+mod(X\\,16)':cb=128:cr=128",
          "-frames:v",
          std::to_string(kFrames)};
}

class MediaPictures : public testing::TestWithParam<CodecCase> {
 protected:
  void SetUp() override {
    KELVO_SKIP_WITHOUT_FFMPEG();
    const CodecCase& c = GetParam();
    path_ = dir_.file(c.file);
    std::vector<std::string> args = greyRampSource(c.width, c.height);
    args.insert(args.end(), c.encode.begin(), c.encode.end());
    args.push_back(path_);
    ASSERT_TRUE(test::runFfmpeg(args));
    reference_ = test::decodedRgb(path_);
    frameBytes_ = static_cast<size_t>(c.width) * c.height * 3;
    ASSERT_EQ(reference_.size(), frameBytes_ * kFrames);
    ASSERT_EQ(Movie::OpenMovie(path_, movie_), kNoErr);
    video_ = movie_->GetMovieIndTrackType(MediaType::Video);
    ASSERT_NE(video_, nullptr);
    ASSERT_EQ(video_->sampleCount(), kFrames);
    ASSERT_EQ(decoder_.open(*video_), kNoErr);
    picture_.assign(frameBytes_, 0);
  }

  const uint8_t* reference(int64_t k) const {
    return reinterpret_cast<const uint8_t*>(reference_.data()) + k * frameBytes_;
  }

  // Decodes picture k and checks it is ffmpeg's picture k.
  void expectPicture(int64_t k) {
    const CodecCase& c = GetParam();
    WorkingImage img{picture_.data(), c.width, c.height, c.width * 3, PixelFormat::Rgb24};
    ASSERT_EQ(decoder_.DecompressSample(k, img), kNoErr) << "picture " << k;
    EXPECT_LE(test::meanAbsDiff(picture_.data(), reference(k), frameBytes_), c.tolerance)
        << "picture " << k;
  }

  test::TempDir dir_;
  std::string path_;
  std::string reference_;
  size_t frameBytes_ = 0;
  std::unique_ptr<Movie> movie_;
  Media* video_ = nullptr;
  MediaDecompressor decoder_;
  Bytes picture_;
};

// The loops' own order: forward, the carried-over picture asked again, a step back, jumps back
// to the start and to a picture inside an earlier group, and the last pictures (which a
// reordering decoder only gives when drained).
TEST_P(MediaPictures, PictureKIsPictureKInAnyOrder) {
  for (int64_t k : {0, 1, 2, 1, 2, 3, 3, 20, 19, 5, 39, 38, 37, 0, 12, 11, 13, 25, 39})
    expectPicture(k);
}

// Walking forward feeds each coded sample once: no restart per picture.
TEST_P(MediaPictures, ForwardWalkDecodesEachSampleOnce) {
  for (int64_t k = 0; k < kFrames; ++k) {
    expectPicture(k);
    expectPicture(k);  // asked again, as the loops do for the picture they carry over
  }
  EXPECT_EQ(decoder_.samplesDecoded(), kFrames);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Codecs, MediaPictures,
    testing::Values(
        CodecCase{"h264_mov", "a.mov", {"-c:v", "libx264", "-bf", "3", "-g", "12", "-crf", "4", "-pix_fmt", "yuv420p"}, 320, 240, 1.5},
        CodecCase{"h264_mp4", "a.mp4", {"-c:v", "libx264", "-bf", "3", "-g", "12", "-crf", "4", "-pix_fmt", "yuv420p"}, 320, 240, 1.5},
        CodecCase{"h264_open_gop", "o.mov", {"-c:v", "libx264", "-bf", "3", "-g", "8", "-crf", "4", "-pix_fmt", "yuv420p", "-x264-params", "open_gop=1:keyint_min=8"}, 320, 240, 1.5},
        CodecCase{"mpeg2", "m.mov", {"-c:v", "mpeg2video", "-bf", "2", "-g", "9", "-q:v", "2", "-pix_fmt", "yuv420p"}, 320, 240, 2.0},
        CodecCase{"prores", "p.mov", {"-c:v", "prores_ks", "-profile:v", "2"}, 320, 240, 1.5},
        CodecCase{"dnxhr", "x.mov", {"-c:v", "dnxhd", "-profile:v", "dnxhr_sq", "-pix_fmt", "yuv422p"}, 320, 240, 1.5},
        CodecCase{"mjpeg", "j.mov", {"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj422p"}, 320, 240, 2.0},
        CodecCase{"raw", "r.mov", {"-c:v", "rawvideo", "-pix_fmt", "rgb24"}, 320, 240, 0.0},
        CodecCase{"dv", "d.mov", {"-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-r", "30000/1001"}, 720, 480, 3.0}),
    [](const testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.name); });
// clang-format on

// Pictures outside the media and unusable images are refused; a decoder that is not open says
// so.
TEST(MediaDecompressor, RefusesWhatItCannotServe) {
  MediaDecompressor closed;
  Bytes buffer(320 * 240 * 3);
  WorkingImage img{buffer.data(), 320, 240, 320 * 3, PixelFormat::Rgb24};
  EXPECT_EQ(closed.DecompressSample(0, img), kErrNoCodec);
  KELVO_SKIP_WITHOUT_SAMPLE("filescraper_video_quicktime_valid__dv_lpcm8.mov");
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(
      Movie::OpenMovie(test::samplePath("filescraper_video_quicktime_valid__dv_lpcm8.mov"), movie),
      kNoErr);
  MediaDecompressor dec;
  EXPECT_EQ(dec.open(*movie->GetMovieIndTrackType(MediaType::Sound)), kErrBadParam);
  ASSERT_EQ(dec.open(*movie->GetMovieIndTrackType(MediaType::Video)), kNoErr);
  EXPECT_EQ(dec.DecompressSample(2, img), kErrEndOfData);
  EXPECT_EQ(dec.DecompressSample(-1, img), kErrEndOfData);
  WorkingImage narrow{buffer.data(), 320, 240, 320 * 2, PixelFormat::Rgb24};
  EXPECT_EQ(dec.DecompressSample(0, narrow), kErrBadParam);
  // The PAL picture scaled into a smaller 'yuvs' image.
  WorkingImage yuvs{buffer.data(), 320, 240, 320 * 2, PixelFormat::Yuvs};
  EXPECT_EQ(dec.DecompressSample(1, yuvs), kNoErr);
}

}  // namespace
}  // namespace kelvo
