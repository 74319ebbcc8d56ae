// The film-motion loop on ffmpeg-made AVI files through the AVI reader and writer: the output
// file is whole after a full run and after a stop, its sound chunks are the source's, and each
// re-encoded DV frame carries the audio blocks of the source frame of the same number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modes/dv_audio_blocks.h"
#include "modes/film_motion.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "platform/movie/image_codec.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

FilmMotionTiming ntscTiming() {
  FilmMotionTiming t;
  t.outputTimeScale = 2997;
  t.outputFrameDuration = 100;
  t.outputAudioRate = 48000;
  return t;
}

void setUpFilmMotion(test::ModeJob& mj) {
  allocateFrameStores(mj.frames);
  mj.options.deinterlace = 1;
  mj.options.filmMotion24 = 1;
  mj.ctx.aviOutput.form = AviOutputForm::DvAvi;
  mj.ctx.aviOutput.codecType = kCodecDvNtsc;
  mj.ctx.aviOutput.width = 720;
  mj.ctx.aviOutput.height = 480;
}

TEST(FilmMotionAvi, TheOutputIsWholeAfterAFullRunAndAfterAStop) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi");
  ASSERT_TRUE(test::makeDvAvi(src, 0.4));
  const test::AviContents in = test::readAviContents(src);
  ASSERT_EQ(in.openResult, 0);
  ASSERT_EQ(in.frames.size(), 12u);
  ASSERT_FALSE(in.audio.empty());

  struct Case {
    const char* name;
    bool stopAfterFirstGroup;
    size_t frames;
  };
  for (const Case c : {Case{"full", false, 15}, Case{"stopped", true, 5}}) {
    SCOPED_TRACE(c.name);
    test::ModeJob mj(src, dir.path().string());
    setUpFilmMotion(mj);
    ASSERT_EQ(mj.reader.open(src), "");
    ASSERT_EQ(mj.reader.check(false), "");
    const MovieFormat& format = mj.reader.format();
    MovieOutputSpec plan;
    plan.form = MovieOutputForm::Dv;
    plan.width = format.width;
    plan.height = format.height;
    plan.rate = format.rate;
    plan.scale = format.scale;
    plan.frameCount = static_cast<uint32_t>(mj.reader.frameCount());
    plan.tapeName = "film";
    plan.sound = format.sound;
    const std::string out = dir.file(std::string(c.name) + ".avi");
    ASSERT_TRUE(mj.movieWriter.begin(out, plan));
    if (c.stopAfterFirstGroup) mj.ctx.hooks.progressChanged = [&] { mj.job.stopRequest = 1; };

    EXPECT_EQ(processFilmMotion(mj.ctx, ntscTiming()), 1) << mj.messages();
    EXPECT_TRUE(mj.movieWriter.finish());
    mj.reader.close();
    EXPECT_EQ(mj.messages(), "");

    const test::AviContents made = test::readAviContents(out);
    ASSERT_EQ(made.openResult, 0);
    EXPECT_TRUE(made.isDv);
    EXPECT_EQ(made.frameCount, c.frames);
    EXPECT_EQ(made.frames.size(), c.frames);
    if (c.stopAfterFirstGroup) {
      // The sound passed before the frames written, a start of the source's own.
      ASSERT_FALSE(made.audio.empty());
      ASSERT_LT(made.audio.size(), in.audio.size());
      EXPECT_TRUE(std::equal(made.audio.begin(), made.audio.end(), in.audio.begin()));
    } else {
      // 12 frames make 15: the three repeated ones get silence.
      EXPECT_TRUE(test::isSoundThenSilence(made.audio, in.audio, 15, format.rate, format.scale,
                                           48000));
    }
  }
}

// Sources the loop decodes by other means: uncompressed rows and a compressed codec, written as
// uncompressed RGB; each gives the source's frame count rounded up to whole groups, with its
// sound chunks unchanged.
TEST(FilmMotionAvi, UncompressedAndCompressedSourcesGiveWholeGroups) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  struct Case {
    const char* name;
    const char* codec;
    const char* pixFmt;
  };
  for (const Case c : {Case{"rgb", "rawvideo", "bgr24"}, Case{"ffv1", "ffv1", "bgr0"}}) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string src = dir.file("clip.avi");
    ASSERT_TRUE(test::makeCodecAvi(src, c.codec, "720x480", 8, {"-pix_fmt", c.pixFmt}));
    const test::AviContents in = test::readAviContents(src);
    ASSERT_EQ(in.frames.size(), 8u);

    test::ModeJob mj(src, dir.path().string());
    setUpFilmMotion(mj);
    mj.ctx.aviOutput.form = AviOutputForm::UncompressedRgb;
    ASSERT_EQ(mj.reader.open(src), "");
    ASSERT_EQ(mj.reader.check(false), "");
    const MovieFormat& format = mj.reader.format();
    MovieOutputSpec plan;
    plan.form = MovieOutputForm::Uncompressed;
    plan.width = format.width;
    plan.height = format.height;
    plan.rate = format.rate;
    plan.scale = format.scale;
    plan.frameCount = static_cast<uint32_t>(mj.reader.frameCount());
    plan.sound = format.sound;
    const std::string out = dir.file("out.avi");
    ASSERT_TRUE(mj.movieWriter.begin(out, plan));
    EXPECT_EQ(processFilmMotion(mj.ctx, ntscTiming()), 1) << mj.messages();
    EXPECT_TRUE(mj.movieWriter.finish());
    mj.reader.close();
    EXPECT_EQ(mj.messages(), "");

    const test::AviContents made = test::readAviContents(out);
    ASSERT_EQ(made.openResult, 0);
    EXPECT_TRUE(made.isUncompressed);
    EXPECT_EQ(made.frames.size(), 10u);
    EXPECT_TRUE(
        test::isSoundThenSilence(made.audio, in.audio, 10, format.rate, format.scale, 48000));
  }
}

// Byte i of audio block b of source frame f, for the marked copies of the frames.
uint8_t markOf(int f, size_t b, size_t i) { return static_cast<uint8_t>(f * 31 + b * 7 + i); }

// Serves DV frames in order, without sound chunks.
class DvFramesReader : public MovieReader {
 public:
  std::vector<Bytes> samples;
  MovieFormat fmt;
  std::string open(const std::string&) override { return {}; }
  std::string check(bool) override { return {}; }
  void close() override {}
  int64_t frameCount() const override { return static_cast<int64_t>(samples.size()); }
  const MovieFormat& format() const override { return fmt; }
  SampleRead readSample(int64_t k, uint8_t* buffer, size_t capacity, MovieSoundSink*) override {
    SampleRead r;
    if (k < 0 || k >= frameCount() || samples[k].size() > capacity) {
      r.size = -1;
      return r;
    }
    std::memcpy(buffer, samples[k].data(), samples[k].size());
    r.size = static_cast<int64_t>(samples[k].size());
    r.delivered = true;
    return r;
  }
  bool transferRemainingSound(MovieSoundSink&) override { return true; }
};

class FramesWriter : public MovieWriter {
 public:
  std::vector<Bytes> frames;
  bool begin(const std::string&, const MovieOutputSpec&) override { return true; }
  bool writeSourceSample(const uint8_t* d, size_t n) override { return writeEncodedFrame(d, n); }
  bool writeEncodedFrame(const uint8_t* d, size_t n) override {
    frames.emplace_back(d, d + n);
    return true;
  }
  bool writeSound(const uint8_t*, size_t) override { return true; }
  bool finish() override { return true; }
};

TEST(FilmMotionAvi, EachFrameCarriesTheAudioBlocksOfItsOwnSourceFrame) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi");
  ASSERT_TRUE(test::makeDvAvi(src, 0.4));
  const test::AviContents in = test::readAviContents(src);
  ASSERT_EQ(in.frames.size(), 12u);

  // Every audio block of every frame marked with its frame number (block headers kept).
  DvFramesReader reader;
  reader.fmt.width = 720;
  reader.fmt.height = 480;
  reader.fmt.codec = MovieCodec::Dv;
  std::vector<DvAudioSave> marks(in.frames.size());
  for (size_t f = 0; f < in.frames.size(); ++f) {
    Bytes frame = in.frames[f];
    DvAudioSave& save = marks[f];
    saveDvAudioBlocks(save, frame.data(), frame.size(), false);
    for (size_t b = 0; b < 10 * kDvAudioBlocksPerSequence; ++b)
      for (size_t i = 3; i < kDvBlockBytes; ++i) save.blocks[b * kDvBlockBytes + i] = markOf(static_cast<int>(f), b, i);
    restoreDvAudioBlocks(save, frame.data(), frame.size(), false);
    reader.samples.push_back(frame);
  }

  ProcessingOptions options;
  options.deinterlace = 1;
  options.filmMotion24 = 1;
  JobState job;
  SourceKind source;
  FrameStore frames;
  allocateFrameStores(frames);
  FramesWriter writer;
  RecordingSink sink;
  installMessageSink(&sink);
  bindMessageJobState(&job);
  ModeContext ctx{options, job, source, frames, reader, writer, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  ctx.aviOutput.form = AviOutputForm::DvAvi;
  ctx.aviOutput.codecType = kCodecDvNtsc;
  EXPECT_EQ(processFilmMotion(ctx, ntscTiming()), 1);
  installMessageSink(nullptr);
  bindMessageJobState(nullptr);
  EXPECT_TRUE(sink.entries.empty());

  ASSERT_EQ(writer.frames.size(), 15u);
  for (size_t j = 0; j < writer.frames.size(); ++j) {
    SCOPED_TRACE(j);
    DvAudioSave got;
    saveDvAudioBlocks(got, writer.frames[j].data(), writer.frames[j].size(), false);
    const bool same11 = std::memcmp(got.blocks, marks[11].blocks, 10 * kDvAudioBlocksPerSequence * kDvBlockBytes) == 0;
    if (j < marks.size()) {
      EXPECT_EQ(std::memcmp(got.blocks, marks[j].blocks, 10 * kDvAudioBlocksPerSequence * kDvBlockBytes), 0);
    } else {
      // Frames after the source's end repeat its last picture, not its sound.
      EXPECT_FALSE(same11);
    }
  }
}

}  // namespace
}  // namespace kelvo
