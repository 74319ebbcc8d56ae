#include "platform/movie/movie_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result_codes.h"
#include "platform/movie/picture_cache.h"
#include "tests/platform/movie_fixtures.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads a whole sound media in runs of `step` sample frames from `from`, as the sound path does.
std::string readSound(Media& sound, int64_t from, int64_t step, int64_t* calls = nullptr) {
  std::string all;
  Bytes buffer;
  MediaSample s;
  int64_t t = from;
  int64_t n = 0;
  while (sound.GetMediaSample(t, step, buffer, s) == kNoErr) {
    EXPECT_EQ(s.sampleTime, t);
    EXPECT_GT(s.numSamples, 0);
    all.append(reinterpret_cast<const char*>(buffer.data()), s.size);
    t += s.numSamples;
    ++n;
  }
  if (calls) *calls = n;
  return all;
}

// Every video sample's data, asked by media time, concatenated in display order.
std::string readVideo(Media& video) {
  std::string all;
  Bytes buffer;
  MediaSample s;
  for (int64_t k = 0; k < video.sampleCount(); ++k) {
    EXPECT_EQ(video.GetMediaSample(video.sampleTime(k), 1, buffer, s), kNoErr) << k;
    EXPECT_EQ(s.sampleIndex, k);
    all.append(reinterpret_cast<const char*>(buffer.data()), s.size);
  }
  return all;
}

struct SoundCase {
  const char* codec;   // ffmpeg's name
  const char* rate;    // sample rate
  const char* format;  // the description's format we expect
  int bits;
  bool bigEndian;
  bool isSigned;
  bool isFloat;
};

class MovieSound : public testing::TestWithParam<SoundCase> {};

// A DV movie with sound in each stored form: the description says what the stored bytes are,
// and reading in runs gives exactly the stored bytes, whatever the chunking.
TEST_P(MovieSound, DescriptionAndRunsMatchTheStoredSound) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  const SoundCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("clip.mov");
  ASSERT_TRUE(
      test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=720x480:r=30000/1001", "-f", "lavfi", "-i",
                       std::string("sine=f=440:r=") + c.rate, "-t", "0.5", "-c:v", "dvvideo",
                       "-pix_fmt", "yuv411p", "-c:a", c.codec, "-ac", "2", path}));
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(Movie::OpenMovie(path, movie), kNoErr);
  Media* sound = movie->GetMovieIndTrackType(MediaType::Sound);
  ASSERT_NE(sound, nullptr);
  const SoundDescription& d = sound->soundDescription();
  EXPECT_EQ(d.format.str(), c.format);
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.sampleSize, c.bits);
  EXPECT_EQ(d.bytesPerFrame, 2 * c.bits / 8);
  EXPECT_EQ(d.bigEndian, c.bigEndian);
  EXPECT_EQ(d.isSigned, c.isSigned);
  EXPECT_EQ(d.isFloat, c.isFloat);
  EXPECT_FALSE(d.compressed);
  const uint32_t rate = static_cast<uint32_t>(std::stoul(c.rate));
  EXPECT_EQ(d.rateHz, rate);
  EXPECT_EQ(d.sampleRate, (rate > 65535 ? 65535u : rate) << 16);
  EXPECT_EQ(sound->timeScale(), rate);

  const std::string stored = test::storedStream(path, "a");
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(sound->sampleCount() * d.bytesPerFrame, static_cast<int64_t>(stored.size()));
  // 1601 frames per call crosses the chunk boundaries at odd places.
  int64_t calls = 0;
  EXPECT_EQ(readSound(*sound, 0, 1601, &calls), stored);
  EXPECT_EQ(calls, (sound->sampleCount() + 1600) / 1601);
  // A read that starts inside a chunk.
  EXPECT_EQ(readSound(*sound, 777, 5000), stored.substr(777 * d.bytesPerFrame));

  Bytes buffer;
  MediaSample s;
  EXPECT_EQ(sound->GetMediaSample(sound->sampleCount(), 4, buffer, s), kErrEndOfData);
  EXPECT_EQ(sound->GetMediaSample(-1, 4, buffer, s), kErrBadParam);
  EXPECT_EQ(sound->GetMediaSample(0, 0, buffer, s), kErrBadParam);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MovieSound,
    testing::Values(SoundCase{"pcm_s16le", "48000", "sowt", 16, false, true, false},
                    SoundCase{"pcm_s16be", "48000", "twos", 16, true, true, false},
                    SoundCase{"pcm_u8", "44100", "raw ", 8, false, false, false},
                    SoundCase{"pcm_s16le", "96000", "lpcm", 16, false, true, false},
                    SoundCase{"pcm_s24be", "48000", "in24", 24, true, true, false},
                    SoundCase{"pcm_f32le", "48000", "fl32", 32, false, true, true}));

// A compressed sound keeps its own format and is read a packet at a time.
TEST(MovieSound, CompressedSoundIsReadByPacket) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  test::TempDir dir;
  const std::string path = dir.file("clip.mov");
  ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25", "-f", "lavfi", "-i",
                               "sine=r=48000", "-t", "0.5", "-c:v", "mjpeg", "-c:a", "aac", path}));
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(Movie::OpenMovie(path, movie), kNoErr);
  Media* sound = movie->GetMovieIndTrackType(MediaType::Sound);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->soundDescription().format.str(), "mp4a");
  EXPECT_TRUE(sound->soundDescription().compressed);
  EXPECT_EQ(readSound(*sound, 0, 100000), test::storedStream(path, "a"));
}

struct VideoCase {
  std::vector<std::string> encode;  // ffmpeg's output options
  const char* file;
  const char* codecType;
  int width, height;
  int64_t timeScale, step;
  bool interFrame;
  int depth = 24;  // what the description declares
};

class MovieVideo : public testing::TestWithParam<VideoCase> {};

// The movie's video media: its description and timing, and the stored bytes of every sample.
TEST_P(MovieVideo, DescriptionTimingAndSampleBytes) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  const VideoCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.file(c.file);
  std::vector<std::string> args = {
      "-f",
      "lavfi",
      "-i",
      "testsrc2=s=" + std::to_string(c.width) + "x" + std::to_string(c.height) + ":r=30000/1001",
      "-frames:v",
      "12"};
  args.insert(args.end(), c.encode.begin(), c.encode.end());
  args.push_back(path);
  ASSERT_TRUE(test::runFfmpeg(args));
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(Movie::OpenMovie(path, movie), kNoErr);
  Media* video = movie->GetMovieIndTrackType(MediaType::Video);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(movie->GetMovieIndTrackType(MediaType::Sound), nullptr);
  const ImageDescription& d = video->imageDescription();
  EXPECT_EQ(d.codecType.str(), c.codecType);
  EXPECT_EQ(d.width, c.width);
  EXPECT_EQ(d.height, c.height);
  EXPECT_EQ(d.depth, c.depth);
  EXPECT_EQ(video->interFrame(), c.interFrame);
  EXPECT_EQ(video->sampleCount(), 12);
  EXPECT_EQ(video->timeScale(), c.timeScale);
  EXPECT_EQ(video->sampleTimeStep(), c.step);
  EXPECT_EQ(video->duration(), 12 * c.step);
  EXPECT_EQ(movie->roundedFrameRate(), 30);

  // A time inside a picture's span finds that picture; past the end is the end.
  Bytes buffer;
  MediaSample s;
  ASSERT_EQ(video->GetMediaSample(5 * c.step + c.step / 2, 1, buffer, s), kNoErr);
  EXPECT_EQ(s.sampleIndex, 5);
  EXPECT_EQ(s.sampleTime, 5 * c.step);
  EXPECT_EQ(s.duration, c.step);
  EXPECT_EQ(d.dataSize, s.size);
  EXPECT_EQ(video->GetMediaSample(video->duration(), 1, buffer, s), kErrEndOfData);

  // The decode-order samples are the stored packets.
  std::string coded;
  for (int64_t i = 0; i < video->sampleCount(); ++i) {
    size_t size = 0;
    ASSERT_EQ(video->readCodedSample(i, buffer, size), kNoErr);
    coded.append(reinterpret_cast<const char*>(buffer.data()), size);
  }
  const std::string stored = test::storedStream(path, "v");
  EXPECT_EQ(coded, stored);
  if (!c.interFrame) {
    EXPECT_EQ(readVideo(*video), stored);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Codecs, MovieVideo,
    testing::Values(
        VideoCase{{"-c:v", "dvvideo", "-pix_fmt", "yuv411p"}, "dv.mov", "dvc ", 720, 480, 30000, 1001, false},
        VideoCase{{"-c:v", "prores_ks", "-profile:v", "0"}, "prores.mov", "apco", 320, 240, 30000, 1001, false},
        VideoCase{{"-c:v", "libx264", "-bf", "3", "-g", "6"}, "avc.mov", "avc1", 320, 240, 30000, 1001, true},
        VideoCase{{"-c:v", "libx264", "-bf", "3", "-g", "6"}, "avc.mp4", "avc1", 320, 240, 30000, 1001, true},
        VideoCase{{"-c:v", "mpeg2video", "-bf", "2", "-g", "6"}, "m2v.mov", "m2v1", 320, 240, 30000, 1001, true},
        // Pixels with alpha declare 32 bits, which the driver refuses.
        VideoCase{{"-c:v", "rawvideo", "-pix_fmt", "argb"}, "argb.mov", "raw ", 320, 240, 30000, 1001, false, 32}));
// clang-format on

// Raw DV streams: fixed frames from the start of the file, timed by the DV system.
TEST(DvStream, SamplesAreTheFileFrames) {
  struct Case {
    const char* sample;
    const char* codecType;
    int64_t frames, timeScale, step, frameSize;
  };
  for (const Case& c :
       {Case{"dvtoolbox_sony_good_quality.dv", "dvc ", 5, 30000, 1001, 120000},
        Case{"filescraper_video_dv_valid__pal_lossy.dv", "dvcp", 2, 25, 1, 144000}}) {
    SCOPED_TRACE(c.sample);
    if (!test::missingSample(c.sample).empty()) continue;
    const std::string path = test::samplePath(c.sample);
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(Movie::OpenMovie(path, movie), kNoErr);
    EXPECT_TRUE(movie->isDvStream());
    Media* video = movie->GetMovieIndTrackType(MediaType::Video);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->imageDescription().codecType.str(), c.codecType);
    EXPECT_EQ(video->sampleCount(), c.frames);
    EXPECT_EQ(video->timeScale(), c.timeScale);
    EXPECT_EQ(video->sampleTimeStep(), c.step);
    const std::string file = test::readFile(path);
    EXPECT_EQ(readVideo(*video), file.substr(0, static_cast<size_t>(c.frames * c.frameSize)));
  }
}

// The camera-made QuickTime sample: PAL DV, 8-bit unsigned stereo sound, and a timecode track
// that is neither video nor sound.
TEST(MovieSample, PalDvWithEightBitSound) {
  const char* name = "filescraper_video_quicktime_valid__dv_lpcm8.mov";
  KELVO_SKIP_WITHOUT_SAMPLE(name);
  KELVO_SKIP_WITHOUT_FFMPEG();
  const std::string path = test::samplePath(name);
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(Movie::OpenMovie(path, movie), kNoErr);
  EXPECT_EQ(movie->trackCount(), 3);
  ASSERT_NE(movie->trackMedia(2), nullptr);
  EXPECT_EQ(movie->trackMedia(2)->type(), MediaType::Other);
  Media* video = movie->GetMovieIndTrackType(MediaType::Video);
  Media* sound = movie->GetMovieIndTrackType(MediaType::Sound);
  ASSERT_TRUE(video && sound);
  EXPECT_EQ(movie->GetMovieIndTrackType(MediaType::Video, 2), nullptr);
  EXPECT_EQ(video->imageDescription().codecType.str(), "dvcp");
  EXPECT_EQ(video->sampleCount(), 2);
  EXPECT_EQ(movie->roundedFrameRate(), 25);
  EXPECT_EQ(readVideo(*video), test::storedStream(path, "v"));
  const SoundDescription& d = sound->soundDescription();
  EXPECT_EQ(d.format.str(), "raw ");
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.sampleSize, 8);
  EXPECT_FALSE(d.isSigned);
  EXPECT_EQ(d.rateHz, 44100u);
  EXPECT_EQ(readSound(*sound, 0, 2002), test::storedStream(path, "a"));
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// AIFF files (the MPEG-2 path's decoded sound) open as a movie with one sound media whose
// runs are the file's sound data.
TEST(SoundFile, AiffOpensAsOneSoundMedia) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  struct Case {
    const char* codec;
    const char* format;
    int bits;
    bool bigEndian;
  };
  test::TempDir dir;
  for (const Case& c : {Case{"pcm_s16be", "twos", 16, true}, Case{"pcm_s16le", "sowt", 16, false},
                        Case{"pcm_s24be", "in24", 24, true}}) {
    SCOPED_TRACE(c.codec);
    const std::string path = dir.file(std::string(c.codec) + ".aiff");
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "sine=f=300:r=48000", "-t", "0.4", "-ac", "2",
                                 "-c:a", c.codec, path}));
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(Movie::OpenMovie(path, movie), kNoErr);
    EXPECT_EQ(movie->GetMovieIndTrackType(MediaType::Video), nullptr);
    Media* sound = movie->GetMovieIndTrackType(MediaType::Sound);
    ASSERT_NE(sound, nullptr);
    const SoundDescription& d = sound->soundDescription();
    EXPECT_EQ(d.format.str(), c.format);
    EXPECT_EQ(d.sampleSize, c.bits);
    EXPECT_EQ(d.bigEndian, c.bigEndian);
    EXPECT_EQ(d.rateHz, 48000u);
    EXPECT_EQ(sound->sampleCount(), 19200);
    EXPECT_EQ(readSound(*sound, 0, 4000), test::storedStream(path, "a"));
  }
}

// A still image is a movie of one picture; its name is never taken for a numbered pattern.
TEST(StillImage, OnePictureMovie) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  test::TempDir dir;
  const std::string path = dir.file("welcome%03d.jpg");
  const std::string made = dir.file("made.jpg");  // ffmpeg would take the name as a pattern
  ASSERT_TRUE(test::runFfmpeg(
      {"-f", "lavfi", "-i", "testsrc2=s=320x240", "-frames:v", "1", "-q:v", "2", made}));
  std::filesystem::rename(made, path);
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(Movie::OpenMovie(path, movie), kNoErr);
  Media* video = movie->GetMovieIndTrackType(MediaType::Video);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->sampleCount(), 1);
  EXPECT_EQ(video->imageDescription().codecType.str(), "jpeg");
  EXPECT_EQ(video->imageDescription().width, 320);
  Bytes buffer;
  MediaSample s;
  ASSERT_EQ(video->GetMediaSample(0, 1, buffer, s), kNoErr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), s.size),
            test::readFile(path));
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// The sound of a raw DV stream comes out of its frames' audio blocks as 16-bit stereo, the
// same as ffmpeg extracts, read forward in runs, from inside a frame and again from the start.
TEST(DvStream, SoundFromTheFrames) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  test::TempDir dir;
  const std::string ntsc = dir.file("ntsc.dv");
  ASSERT_TRUE(test::runFfmpeg({"-f",       "lavfi",   "-i",   "testsrc2=s=720x480:r=30000/1001",
                               "-f",       "lavfi",   "-i",   "sine=f=500:r=48000",
                               "-t",       "1",       "-c:v", "dvvideo",
                               "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le",
                               "-ac",      "2",       "-f",   "dv",
                               ntsc}));
  std::vector<std::string> paths = {ntsc};
  if (test::missingSample("dvtoolbox_sony_good_quality.dv").empty())
    paths.push_back(test::samplePath("dvtoolbox_sony_good_quality.dv"));  // 32 kHz, 12-bit
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(Movie::OpenMovie(path, movie), kNoErr);
    Media* sound = movie->GetMovieIndTrackType(MediaType::Sound);
    ASSERT_NE(sound, nullptr);
    const SoundDescription& d = sound->soundDescription();
    EXPECT_EQ(d.format.str(), "sowt");
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.sampleSize, 16);
    const std::string expected =
        test::ffmpegStdout({"-i", path, "-map", "0:a:0", "-c", "copy", "-f", "s16le"});
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(readSound(*sound, 0, 1001), expected);
    EXPECT_EQ(readSound(*sound, 2345, 777), expected.substr(2345 * 4));
    EXPECT_EQ(readSound(*sound, 0, 4000), expected);
  }
  // Frames without audio blocks: no sound media.
  const char* silent = "filescraper_video_dv_valid__pal_lossy.dv";
  if (test::missingSample(silent).empty()) {
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(Movie::OpenMovie(test::samplePath(silent), movie), kNoErr);
    EXPECT_EQ(movie->GetMovieIndTrackType(MediaType::Sound), nullptr);
  }
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// The whole frame rate a movie shows, for the rates sources come in.
TEST(MovieRate, RoundedFrameRateOfCommonRates) {
  KELVO_SKIP_WITHOUT_FFMPEG();
  test::TempDir dir;
  struct Case {
    const char* rate;
    int expected;
  };
  for (const Case& c : {Case{"24000/1001", 24}, Case{"24", 24}, Case{"25", 25},
                        Case{"30000/1001", 30}, Case{"50", 50}, Case{"60000/1001", 60}}) {
    SCOPED_TRACE(c.rate);
    const std::string path = dir.file("rate.mov");
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", std::string("testsrc2=s=64x48:r=") + c.rate,
                                 "-frames:v", "3", "-c:v", "mjpeg", path}));
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(Movie::OpenMovie(path, movie), kNoErr);
    EXPECT_EQ(movie->roundedFrameRate(), c.expected);
  }
}

}  // namespace
}  // namespace kelvo
