// P2 clips made by the ffmpeg command line, read back frame by frame through the MXF movie
// reader: DV25 frames as stored, DVCPRO50 and DVCPRO HD as decoded pictures, each frame with
// its sound, compared with what the clip was made from. And the shared MXF files the reader
// does not take.
#include "modes/mxf_movie_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/result_codes.h"
#include "filters/frame_store.h"
#include "tests/support/p2_clips.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

struct Messages {
  RecordingSink sink;
  Messages() { installMessageSink(&sink); }
  ~Messages() { installMessageSink(nullptr); }
};

struct SoundCollector : MovieSoundSink {
  std::string bytes;
  std::vector<size_t> blocks;
  bool soundBlock(const uint8_t* data, size_t size) override {
    bytes.append(reinterpret_cast<const char*>(data), size);
    blocks.push_back(size);
    return true;
  }
};

// Mean absolute difference of two pictures of the same size.
double meanDifference(const uint8_t* a, const uint8_t* b, size_t bytes) {
  uint64_t sum = 0;
  for (size_t i = 0; i < bytes; ++i) sum += static_cast<uint64_t>(std::abs(a[i] - b[i]));
  return static_cast<double>(sum) / static_cast<double>(bytes);
}

class MxfClipReadBack : public ::testing::TestWithParam<P2ClipSpec> {};

TEST_P(MxfClipReadBack, EveryFrameAndItsSound) {
  if (!programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  const P2ClipSpec& spec = GetParam();
  TempDir dir;
  P2Clip clip;
  std::string why;
  ASSERT_TRUE(makeP2Clip(spec, dir.path().string(), "0001AB", P2AudioPlace::AudioFolder, clip,
                         why))
      << why;

  Messages messages;
  MxfMovieReader reader;
  ASSERT_EQ(reader.open(clip.videoPath), "");
  EXPECT_EQ(reader.check(false), "");
  EXPECT_EQ(reader.formatCode(), spec.formatCode);
  ASSERT_EQ(reader.frameCount(), spec.frames);
  const bool fromFiles = spec.sound == P2Sound::AudioFiles;
  if (fromFiles) {
    MxfOpenInfo info;
    for (const std::string& path : clip.audioPaths)
      ASSERT_EQ(openMxf(reader.source(), path, info, MxfOpenPurpose::kAudio), kMxfAudioFile);
  }
  reader.setSoundFromAudioFiles(fromFiles);
  EXPECT_TRUE(messages.sink.entries.empty());

  const MovieFormat& f = reader.format();
  EXPECT_EQ(f.width, spec.width);
  EXPECT_EQ(f.height, spec.height);
  uint32_t rate = 0, scale = 0;
  mxfRateAndScale(static_cast<float>(spec.rateNum) / static_cast<float>(spec.rateDen), rate,
                  scale);
  EXPECT_EQ(f.rate, rate);
  EXPECT_EQ(f.scale, scale);
  EXPECT_EQ(f.sound.channels, 2);
  EXPECT_EQ(f.sound.sampleRate, 48000);
  const bool dv25 = spec.formatCode == 5 || spec.formatCode == 6;
  EXPECT_EQ(f.codec, dv25 ? MovieCodec::Dv : MovieCodec::Uncompressed);
  EXPECT_EQ(f.fieldOrder, spec.width > 900 ? (spec.height == 1080 ? FieldOrder::UpperFirst
                                                                  : FieldOrder::Progressive)
                                           : FieldOrder::LowerFirst);

  const size_t pictureBytes = static_cast<size_t>(spec.width) * spec.height * 3;
  ASSERT_EQ(clip.pictures.size(), pictureBytes * spec.frames);
  std::vector<uint8_t> sample(kFrameBytes);
  std::vector<uint8_t> picture(pictureBytes);
  SoundCollector sound;
  const auto* source = reinterpret_cast<const uint8_t*>(clip.pictures.data());
  for (int k = 0; k < spec.frames; ++k) {
    SCOPED_TRACE(k);
    const SampleRead r = reader.readSample(k, sample.data(), sample.size(), &sound);
    ASSERT_TRUE(r.delivered);
    if (dv25) {
      // As stored, byte for byte; decoded here for the picture test below.
      ASSERT_EQ(r.size, spec.frameBytes);
      EXPECT_TRUE(std::string(reinterpret_cast<const char*>(sample.data()), r.size) ==
                  clip.storedFrames.substr(k * spec.frameBytes, spec.frameBytes));
      ASSERT_EQ(reader.decodeSample(sample.data(), static_cast<size_t>(r.size), picture.data()),
                0);
    } else {
      ASSERT_EQ(r.size, static_cast<int64_t>(pictureBytes));
      std::copy(sample.begin(), sample.begin() + pictureBytes, picture.begin());
    }
    // The picture is its own source frame: close to it, and closer than to its neighbours.
    const double own = meanDifference(picture.data(), source + k * pictureBytes, pictureBytes);
    EXPECT_LT(own, 8.0);
    for (int n : {k - 1, k + 1}) {
      if (n < 0 || n >= spec.frames) continue;
      EXPECT_LT(own, meanDifference(picture.data(), source + n * pictureBytes, pictureBytes))
          << "frame " << k << " looks more like source frame " << n;
    }
  }
  EXPECT_FALSE(reader.readSample(spec.frames, sample.data(), sample.size(), &sound).delivered);
  ASSERT_TRUE(reader.transferRemainingSound(sound));
  // Every sample of the sound, in order, each frame's share with its frame.
  ASSERT_EQ(sound.bytes.size(), clip.sound.size());
  EXPECT_TRUE(sound.bytes == clip.sound);
  if (spec.rateNum == 30000) {
    for (size_t i = 0; i < sound.blocks.size() && i < 5; ++i)
      EXPECT_EQ(sound.blocks[i], (i == 0 ? 1600u : 1602u) * 4) << "block " << i;
  } else {
    EXPECT_EQ(sound.blocks.front(), 48000u * 4 * spec.rateDen / spec.rateNum);
  }

  // Read by number, out of order: the same frames.
  const int n = spec.frames - 2;
  const SampleRead again = reader.readSample(n, sample.data(), sample.size(), nullptr);
  ASSERT_GT(again.size, 0);
  if (dv25) {
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(sample.data()), again.size) ==
                clip.storedFrames.substr(n * spec.frameBytes, spec.frameBytes));
  }
  reader.close();
  EXPECT_EQ(reader.source().audioFileCount, 0);
  EXPECT_TRUE(messages.sink.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, MxfClipReadBack, ::testing::ValuesIn(p2ClipKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames handed for images decode into top-down RGB images that are, byte for byte, the
// reader's own bottom-up BGR pictures turned over; the switch is dropped by close.
TEST_P(MxfClipReadBack, FramesForImagesMatchTheDecodedPictures) {
  if (!programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  const P2ClipSpec& spec = GetParam();
  if (spec.formatCode == 5 || spec.formatCode == 6) GTEST_SKIP() << "DV25 frames go as stored";
  TempDir dir;
  P2Clip clip;
  std::string why;
  ASSERT_TRUE(makeP2Clip(spec, dir.path().string(), "0001AB", P2AudioPlace::AudioFolder, clip,
                         why))
      << why;
  Messages messages;
  MxfMovieReader reader;
  ASSERT_EQ(reader.open(clip.videoPath), "");
  const size_t pictureBytes = static_cast<size_t>(spec.width) * spec.height * 3;
  std::vector<uint8_t> sample(kFrameBytes), expected(pictureBytes), got(pictureBytes);
  const Image image = Image::packed(got.data(), spec.width, spec.height, PixelFormat::Rgb24);
  for (int k : {0, spec.frames - 1}) {
    SCOPED_TRACE(k);
    reader.handFramesForImages(false);
    ASSERT_EQ(reader.readSample(k, sample.data(), sample.size(), nullptr).size,
              static_cast<int64_t>(pictureBytes));
    bitmapToFrame(expected.data(), sample.data(), spec.height, spec.width, 3);

    reader.handFramesForImages(true);
    ASSERT_TRUE(reader.handsFramesForImages());
    const SampleRead r = reader.readSample(k, sample.data(), sample.size(), nullptr);
    ASSERT_EQ(r.size, spec.frameBytes);
    EXPECT_EQ(reader.format().codec, MovieCodec::Uncompressed);
    ASSERT_EQ(reader.decodeToImage(sample.data(), static_cast<size_t>(r.size), image), 0);
    EXPECT_TRUE(got == expected);

    // A cut frame, or an image the decoder does not fill, is refused.
    EXPECT_EQ(reader.decodeToImage(sample.data(), static_cast<size_t>(r.size) - 1, image),
              kErrBadParam);
    const Image smaller = Image::packed(got.data(), spec.width / 2, spec.height,
                                        PixelFormat::Rgb24);
    EXPECT_EQ(reader.decodeToImage(sample.data(), static_cast<size_t>(r.size), smaller),
              kErrBadParam);
  }
  // Frames passed through unchanged win over the switch.
  reader.passSamples(true);
  EXPECT_FALSE(reader.handsFramesForImages());
  reader.close();
  ASSERT_EQ(reader.open(clip.videoPath), "");
  EXPECT_FALSE(reader.handsFramesForImages());
}

// A clip whose sound belongs in audio files that are not there is silent, not refused.
TEST(MxfMovieReader, MissingAudioFilesLeaveTheClipSilent) {
  if (!programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  const P2ClipSpec& spec = p2ClipKinds()[3];  // DVCPRO50
  ASSERT_EQ(spec.sound, P2Sound::AudioFiles);
  TempDir dir;
  P2Clip clip;
  std::string why;
  ASSERT_TRUE(makeP2Clip(spec, dir.path().string(), "0002AB", P2AudioPlace::Missing, clip, why))
      << why;
  MxfMovieReader reader;
  ASSERT_EQ(reader.open(clip.videoPath), "");
  reader.setSoundFromAudioFiles(true);
  EXPECT_EQ(reader.format().sound.channels, 0);
  std::vector<uint8_t> sample(kFrameBytes);
  SoundCollector sound;
  for (int k = 0; k < spec.frames; ++k)
    EXPECT_GT(reader.readSample(k, sample.data(), sample.size(), &sound).size, 0);
  EXPECT_TRUE(reader.transferRemainingSound(sound));
  EXPECT_TRUE(sound.bytes.empty());
}

class MxfMovieReaderSample : public ::testing::TestWithParam<const char*> {};

// Real MXF files the reader does not take: each is refused with one message, and the reader
// reads nothing afterwards.
TEST_P(MxfMovieReaderSample, RefusedWithAMessage) {
  KELVO_SKIP_WITHOUT_SAMPLE(GetParam());
  Messages messages;
  MxfMovieReader reader;
  EXPECT_NE(reader.open(samplePath(GetParam())), "");
  ASSERT_EQ(messages.sink.entries.size(), 1u);
  EXPECT_TRUE(messages.sink.entries[0].isError);
  EXPECT_EQ(reader.frameCount(), 0);
  EXPECT_NE(reader.check(false), "");
  std::vector<uint8_t> sample(1024);
  EXPECT_LT(reader.readSample(0, sample.data(), sample.size(), nullptr).size, 0);
  reader.close();
}

TEST(MxfMovieReader, AFileThatCannotBeReadIsRefusedWithAMessage) {
  TempDir dir;
  Messages messages;
  MxfMovieReader reader;
  for (const std::string& path : {dir.file("gone.MXF"), dir.path().string()}) {
    messages.sink.entries.clear();
    EXPECT_NE(reader.open(path), "");
    ASSERT_EQ(messages.sink.entries.size(), 1u) << path;
    EXPECT_NE(messages.sink.entries[0].text.find(path), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, MxfMovieReaderSample,
                         ::testing::Values("mxflib_tests_small_wav.mxf", "filetype_fixture.mxf",
                                           "exiftool_MXF.mxf"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace kelvo::test
