#include "platform/decoders/brivane_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/result_codes.h"
#include "platform/movie/movie_file.h"
#include "tests/platform/movie_fixtures.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

struct HdCase {
  const char* name;
  const char* raster;  // stored raster ffmpeg encodes at
  const char* rate;
  const char* codecType;  // what the movie's description says
  size_t frameSize;
  int format;      // the decoder's format code
  int outW, outH;  // the frame size the caller asks for
};

void PrintTo(const HdCase& c, std::ostream* os) { *os << c.name; }

class BrivaneFrames : public testing::TestWithParam<HdCase> {};

// DV-family frames of a QuickTime movie, read through the movie reader and decoded to the size
// the caller asks for, bottom-up BGR: ffmpeg's decode scaled and flipped the same way.
TEST_P(BrivaneFrames, DecodeScaledBottomUpBgr) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  const HdCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("hd.mov");
  ASSERT_TRUE(test::runFfmpeg(
      {"-f", "lavfi", "-i", std::string("testsrc2=s=") + c.raster + ":r=" + c.rate, "-frames:v",
       "3", "-c:v", "dvvideo", "-s", c.raster, "-pix_fmt", "yuv422p", path}));
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(Movie::OpenMovie(path, movie), kNoErr);
  Media* video = movie->GetMovieIndTrackType(MediaType::Video);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->imageDescription().codecType.str(), c.codecType);
  Bytes sample;
  MediaSample s;
  ASSERT_EQ(video->GetMediaSample(video->sampleTime(1), 1, sample, s), kNoErr);
  ASSERT_EQ(s.size, c.frameSize);
  EXPECT_EQ(brivaneFrameSize(c.format), c.frameSize);

  const std::string size = std::to_string(c.outW) + ":" + std::to_string(c.outH);
  const std::string reference =
      test::ffmpegStdout({"-i", path, "-vf", "scale=" + size + ":flags=bilinear,vflip", "-pix_fmt",
                          "bgr24", "-f", "rawvideo"});
  const size_t frameBytes = static_cast<size_t>(c.outW) * c.outH * 3;
  ASSERT_EQ(reference.size(), 3 * frameBytes);

  BrivaneDecoder dec;
  ASSERT_EQ(dec.init(), kNoErr);
  Bytes out(frameBytes);
  ASSERT_EQ(dec.decode(out.data(), c.outW, c.outH, sample.data(), s.size, 0, c.format), kNoErr);
  const auto* ref = reinterpret_cast<const uint8_t*>(reference.data()) + frameBytes;
  EXPECT_LE(test::meanAbsDiff(out.data(), ref, frameBytes), 3.0);
  // Frame 0 differs from frame 1 (the moving pattern), so the test tells frames apart.
  EXPECT_GT(test::meanAbsDiff(out.data(), ref - frameBytes, frameBytes),
            test::meanAbsDiff(out.data(), ref, frameBytes));
}

INSTANTIATE_TEST_SUITE_P(
    Rasters, BrivaneFrames,
    testing::Values(
        HdCase{"hd1080i60", "1280x1080", "30000/1001", "dvh6", 480000, kBrivane1080i60, 1920, 1080},
        HdCase{"hd1080i50", "1440x1080", "25", "dvh5", 576000, kBrivane1080i50, 1920, 1080},
        HdCase{"hd720p60", "960x720", "60000/1001", "dvhp", 240000, kBrivane720p60, 1280, 720},
        HdCase{"hd720p50", "960x720", "50", "dvhq", 288000, kBrivane720p50, 1280, 720},
        HdCase{"dv50ntsc", "720x480", "30000/1001", "dv5n", 240000, kBrivaneDv50Ntsc, 720, 480},
        HdCase{"dv50pal", "720x576", "25", "dv5p", 288000, kBrivaneDv50Pal, 720, 576}),
    [](const testing::TestParamInfo<HdCase>& info) { return std::string(info.param.name); });

// What the decoder cannot serve is refused before any decoding; damaged frames are reported,
// and the decoder goes on with the next good one.
TEST(BrivaneDecoder, RefusesBadCallsAndSurvivesDamagedFrames) {
  Bytes frame(480000, 0);
  Bytes out(1920 * 1080 * 3);
  BrivaneDecoder dec;
  EXPECT_EQ(dec.decode(out.data(), 1920, 1080, frame.data(), frame.size(), 0, kBrivane1080i60),
            kErrNoCodec);
  ASSERT_EQ(dec.init(), kNoErr);
  EXPECT_EQ(dec.decode(out.data(), 1920, 1080, frame.data(), 479999, 0, kBrivane1080i60),
            kErrBadParam);
  EXPECT_EQ(dec.decode(out.data(), 1920, 1080, frame.data(), frame.size(), 0, 5), kErrBadParam);
  EXPECT_EQ(dec.decode(out.data(), 1920, 1080, frame.data(), frame.size(), 0, kBrivane1080i60, 32),
            kErrBadParam);
  EXPECT_EQ(dec.decode(nullptr, 1920, 1080, frame.data(), frame.size(), 0, kBrivane1080i60),
            kErrBadParam);
  // All zeros and noise: no DV frame. Whatever the codec makes of them, no crash.
  uint32_t seed = 12345;
  for (int pass = 0; pass < 2; ++pass) {
    const int r =
        dec.decode(out.data(), 1920, 1080, frame.data(), frame.size(), 0, kBrivane1080i60);
    EXPECT_LE(r, kNoErr);
    for (auto& b : frame) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  }
  const char* sample = "dvtoolbox_sony_good_quality.dv";
  KELVO_SKIP_WITHOUT_SAMPLE(sample);
  const std::string dv = test::readFile(test::samplePath(sample));
  ASSERT_GE(dv.size(), 120000u);
  EXPECT_EQ(dec.decode(out.data(), 720, 480, reinterpret_cast<const uint8_t*>(dv.data()), 120000, 0,
                       kBrivaneDv),
            kNoErr);
}

// One decoder per source, on the worker: two at once, on two threads, give what one gives.
TEST(BrivaneDecoder, DecodersOnTwoThreadsAgree) {
  const char* sample = "dvtoolbox_sony_good_quality.dv";
  KELVO_SKIP_WITHOUT_SAMPLE(sample);
  const std::string dv = test::readFile(test::samplePath(sample));
  ASSERT_EQ(dv.size(), 5 * 120000u);
  const auto* frames = reinterpret_cast<const uint8_t*>(dv.data());
  const size_t bytes = 960 * 720 * 3;
  auto decodeAll = [&](std::vector<Bytes>& out) {
    BrivaneDecoder dec;
    if (dec.init() != kNoErr) return;
    for (int round = 0; round < 4; ++round)
      for (int k = 0; k < 5; ++k) {
        out[k].assign(bytes, 0);
        if (dec.decode(out[k].data(), 960, 720, frames + k * 120000, 120000, 0, kBrivaneDv) !=
            kNoErr)
          out[k].clear();
      }
  };
  std::vector<Bytes> alone(5), a(5), b(5);
  decodeAll(alone);
  std::thread worker([&] { decodeAll(a); });
  decodeAll(b);
  worker.join();
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(alone[k].size(), bytes) << k;
    EXPECT_EQ(a[k], alone[k]) << k;
    EXPECT_EQ(b[k], alone[k]) << k;
  }
}

}  // namespace
}  // namespace kelvo
