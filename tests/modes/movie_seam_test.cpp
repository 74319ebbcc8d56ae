// The seam every mode goes through: a frame pipeline over a MovieReader and a MovieWriter can
// hand the source's own DV samples to the writer unchanged, with their sound, and the output
// holds the very bytes of the source.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "modes/avi_movie_reader.h"
#include "modes/avi_movie_writer.h"
#include "modes/frame_pipeline.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

// Reads every sample with its sound and emits it as the source's own sample.
class PassThroughStages : public FrameStages {
 public:
  static constexpr size_t kCapacity = 144000;

  PassThroughStages(MovieReader& reader, MovieWriter& writer, int depth)
      : reader_(reader), writer_(writer), ring_(static_cast<size_t>(depth)) {
    for (Item& item : ring_) item.sample.resize(kCapacity);
  }

  bool readFrame(int64_t k, int item, int) override {
    Item& it = ring_[static_cast<size_t>(item)];
    it.sound.clear();
    Keep keep;
    keep.into = &it.sound;
    const SampleRead read = reader_.readSample(k, it.sample.data(), kCapacity, &keep);
    if (read.size < 0 || read.cutShort) return false;
    it.size = static_cast<size_t>(read.size);
    return true;
  }
  bool filterFrame(int64_t, int, int, FilterOutput& out) override {
    out.clear();
    out.emit(EmittedFrame::SourceSample);
    return true;
  }
  bool encodeFrame(int64_t, int, int, int) override {
    encodeCalled_ = true;
    return false;
  }
  bool writeFrame(int64_t, int, EmittedFrame kind, int current, int, int) override {
    const Item& it = ring_[static_cast<size_t>(current)];
    if (kind != EmittedFrame::SourceSample) return false;
    return writeSound(it) && writer_.writeSourceSample(it.sample.data(), it.size);
  }
  bool pausePoint() override { return false; }
  bool stopRequested() override { return false; }

  // The sound the read past the last frame passed, and what follows it.
  bool finishSound(int64_t frameCount) {
    Forward forward;
    forward.writer = &writer_;
    return writeSound(ring_[static_cast<size_t>(frameCount % ring_.size())]) &&
           reader_.transferRemainingSound(forward);
  }
  bool encodeCalled() const { return encodeCalled_; }

 private:
  struct Item {
    std::vector<uint8_t> sample;
    size_t size = 0;
    std::vector<std::vector<uint8_t>> sound;
  };
  struct Keep : MovieSoundSink {
    std::vector<std::vector<uint8_t>>* into = nullptr;
    bool soundBlock(const uint8_t* data, size_t size) override {
      into->emplace_back(data, data + size);
      return true;
    }
  };
  struct Forward : MovieSoundSink {
    MovieWriter* writer = nullptr;
    bool soundBlock(const uint8_t* data, size_t size) override {
      return writer->writeSound(data, size);
    }
  };
  bool writeSound(const Item& it) {
    for (const auto& block : it.sound)
      if (!writer_.writeSound(block.data(), block.size())) return false;
    return true;
  }

  MovieReader& reader_;
  MovieWriter& writer_;
  std::vector<Item> ring_;
  bool encodeCalled_ = false;
};

TEST(MovieSeam, DvSamplesPassedThroughAreWrittenByteForByte) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi"), out = dir.file("out.avi");
  ASSERT_TRUE(test::makeDvAvi(src, 0.5));

  AviSource source;
  AviWriter aviWriter;
  AviMovieReader reader(source);
  AviMovieWriter writer(aviWriter);
  ASSERT_EQ(reader.open(src), "");
  ASSERT_EQ(reader.check(false), "");
  const MovieFormat& format = reader.format();
  EXPECT_EQ(format.codec, MovieCodec::Dv);
  EXPECT_EQ(format.fieldOrder, FieldOrder::LowerFirst);

  MovieOutputSpec plan;
  plan.form = MovieOutputForm::Dv;
  plan.width = format.width;
  plan.height = format.height;
  plan.rate = format.rate;
  plan.scale = format.scale;
  plan.frameCount = static_cast<uint32_t>(reader.frameCount());
  plan.tapeName = "seam";
  plan.sound = format.sound;
  ASSERT_TRUE(writer.begin(out, plan));

  PassThroughStages stages(reader, writer, 8);
  EXPECT_EQ(runFramePipeline(stages, reader.frameCount(), 8, 2), PipelineEnd::Completed);
  EXPECT_TRUE(stages.finishSound(reader.frameCount()));
  EXPECT_FALSE(stages.encodeCalled());
  EXPECT_TRUE(writer.finish());
  reader.close();

  const test::AviContents in = test::readAviContents(src);
  const test::AviContents made = test::readAviContents(out);
  ASSERT_EQ(made.openResult, 0);
  EXPECT_TRUE(made.isDv);
  ASSERT_EQ(made.frames.size(), in.frames.size());
  for (size_t i = 0; i < in.frames.size(); ++i)
    ASSERT_TRUE(made.frames[i] == in.frames[i]) << "frame " << i;
  EXPECT_TRUE(made.audio == in.audio);
  EXPECT_FALSE(in.audio.empty());
}

// Samples are read in order; a reader that cannot seek says so instead of reading another one.
TEST(MovieSeam, AnAviSampleReadOutOfOrderIsAReadError) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi");
  ASSERT_TRUE(test::makeDvAvi(src, 0.2));
  AviSource source;
  AviMovieReader reader(source);
  ASSERT_EQ(reader.open(src), "");
  std::vector<uint8_t> buffer(PassThroughStages::kCapacity);
  EXPECT_EQ(reader.readSample(0, buffer.data(), buffer.size(), nullptr).size, 120000);
  EXPECT_LT(reader.readSample(3, buffer.data(), buffer.size(), nullptr).size, 0);
  EXPECT_EQ(reader.readSample(1, buffer.data(), buffer.size(), nullptr).size, 120000);
  reader.close();
}

}  // namespace
}  // namespace kelvo
