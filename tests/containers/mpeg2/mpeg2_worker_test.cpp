// The MPEG-2 video worker with a fake consumer, on streams made by ffmpeg: the frames of a
// process run against ffmpeg's own decode (count and display order), the play runs' single
// picture, seeking, the stop handshake, the mode choice and its refusals, and the field flags.
#include "containers/mpeg2/mpeg2_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "options/processing_options.h"
#include "tests/containers/mpeg2/mpeg2_streams.h"
#include "tests/support/samples.h"

namespace kelvo::test {
namespace {

// Keeps each frame's luma plane and flags.
struct RecordingConsumer : Mpeg2FrameConsumer {
  std::vector<std::string> luma;
  std::vector<int> flags;
  std::vector<char> types;
  Mpeg2SequenceInfo sequence;
  int runs = 0;
  int lastEnd = -1;
  int delayMs = 0;            // time taken per frame, so a stop can meet a running worker
  std::atomic<int> taken{0};  // frames taken, for a test thread to poll

  bool beginRun(const Mpeg2SequenceInfo& s) override {
    sequence = s;
    ++runs;
    return true;
  }
  bool takeFrame(const Mpeg2Frame& f) override {
    const Mpeg2Picture& p = *f.picture;
    std::string plane;
    for (int y = 0; y < p.height; ++y)
      plane.append(
          reinterpret_cast<const char*>(p.planes[0] + static_cast<ptrdiff_t>(y) * p.strides[0]),
          static_cast<size_t>(p.width));
    luma.push_back(std::move(plane));
    flags.push_back(f.fieldFlags);
    types.push_back(p.pictureType);
    taken.fetch_add(1, std::memory_order_relaxed);
    if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return true;
  }
  void endRun(int code) override { lastEnd = code; }
};

struct Messages {
  std::mutex m;
  std::vector<std::string> shown;
  std::function<void(std::string_view)> hook() {
    return [this](std::string_view t) {
      std::lock_guard<std::mutex> l(m);
      shown.emplace_back(t);
    };
  }
};

// Index of a frame in ffmpeg's decode, or -1.
int indexIn(const std::vector<std::string>& frames, const std::string& luma) {
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i] == luma) return static_cast<int>(i);
  return -1;
}

struct StreamCase {
  TestStream stream;
  int width, height, codedHeight;
  int form;
};

class WorkerOnStream : public testing::TestWithParam<StreamCase> {};

// A process run hands over every frame ffmpeg decodes, in the same order, bit for bit; the
// sequence gives the coded size.
TEST_P(WorkerOnStream, ProcessRunMatchesAnIndependentDecode) {
  const StreamCase c = GetParam();
  const std::string path = testStream(c.stream);
  if (path.empty()) GTEST_SKIP() << "ffmpeg could not make the stream";
  const auto want = ffmpegLumaFrames(path, c.width, c.height);
  ASSERT_FALSE(want.empty());

  Messages msgs;
  RecordingConsumer consumer;
  Mpeg2Worker worker;
  worker.setMessageHook(msgs.hook());
  worker.setConsumer(&consumer);
  ASSERT_EQ(worker.openSource(path, 0), 1);
  worker.join();
  EXPECT_EQ(worker.streamForm(), c.form);
  EXPECT_EQ(worker.sequence().width, c.width);
  EXPECT_EQ(worker.sequence().codedHeight(), c.codedHeight);
  EXPECT_EQ(worker.pictureCount(), static_cast<int64_t>(want.size()));
  // Opening shows one picture: the first I-frame.
  ASSERT_EQ(consumer.luma.size(), 1u);
  EXPECT_EQ(indexIn(want, consumer.luma[0]), 0);
  EXPECT_EQ(consumer.types[0], 'I');

  consumer.luma.clear();
  consumer.types.clear();
  worker.setProcessingMode(kMpeg2NoProcessing);
  ASSERT_EQ(worker.startProcessing(), 1);
  worker.join();
  EXPECT_EQ(consumer.lastEnd, kMpeg2EndOfData);
  ASSERT_EQ(consumer.luma.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(indexIn(want, consumer.luma[i]), static_cast<int>(i));
  EXPECT_TRUE(msgs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, WorkerOnStream,
    testing::Values(StreamCase{TestStream::kElementary, 720, 480, 480, kMpegElementaryStream},
                    StreamCase{TestStream::kHdvTs, 1440, 1080, 1088, kMpegTransportStream},
                    StreamCase{TestStream::kDvdAc3, 720, 480, 480, kMpegProgramStream}));

TEST(Mpeg2Worker, SeekStartsAtThePercentageAndShowsTheNextIFrame) {
  const std::string path = testStream(TestStream::kHdvTs);
  if (path.empty()) GTEST_SKIP() << "ffmpeg could not make the stream";
  const auto want = ffmpegLumaFrames(path, 1440, 1080);
  RecordingConsumer consumer;
  Mpeg2Worker worker;
  worker.setConsumer(&consumer);
  ASSERT_EQ(worker.openSource(path, 1), 1);
  worker.join();
  consumer.luma.clear();
  ASSERT_EQ(worker.seek(50), 1);
  worker.join();
  EXPECT_EQ(worker.startPosition(), worker.totalSize() * 50 / 100);
  ASSERT_EQ(consumer.luma.size(), 1u);
  const int at = indexIn(want, consumer.luma[0]);
  // The groups are six frames long: the picture shown starts one past the middle.
  EXPECT_GT(at, 0);
  EXPECT_EQ(at % 6, 0);
  // The colour set chosen at the first open stays until it is chosen again.
  EXPECT_EQ(worker.colours().setIndex, 0);
}

TEST(Mpeg2Worker, StopAnnouncesItselfAndEndsTheRun) {
  const std::string path = testStream(TestStream::kElementary);
  if (path.empty()) GTEST_SKIP() << "ffmpeg could not make the stream";
  Messages msgs;
  RecordingConsumer consumer;
  Mpeg2Worker worker;
  worker.setMessageHook(msgs.hook());
  worker.setConsumer(&consumer);
  ASSERT_EQ(worker.openSource(path, 0), 1);
  worker.join();
  consumer.delayMs = 30;
  consumer.luma.clear();
  worker.setProcessingMode(kMpeg2NoProcessing);
  ASSERT_EQ(worker.startProcessing(), 1);
  while (consumer.taken.load() <= 1 && worker.running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  worker.stop();
  EXPECT_FALSE(worker.running());
  EXPECT_EQ(worker.endCode(), kMpeg2UserStop);
  EXPECT_LT(consumer.luma.size(), 15u);
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0], "Click OK to load/close MPEG");
  EXPECT_EQ(worker.processingMode(), kMpeg2Idle);
  // No worker runs now: stopping again shows nothing.
  worker.stop();
  EXPECT_EQ(msgs.shown.size(), 1u);
}

TEST(Mpeg2Worker, OpenFailureAndTheFileList) {
  Messages msgs;
  Mpeg2Worker worker;
  worker.setMessageHook(msgs.hook());
  EXPECT_EQ(worker.openSource("/nonexistent/clip.vob", 0), 0);
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0], "Could not open file");
  EXPECT_FALSE(worker.running());

  // A title in two files plays as one stream: all frames of both, in order.
  const std::string path = testStream(TestStream::kElementary);
  if (path.empty()) GTEST_SKIP() << "ffmpeg could not make the stream";
  const auto want = ffmpegLumaFrames(path, 720, 480);
  TempDir dir;
  const std::string bytes = readFile(path);
  const size_t half = bytes.size() / 2 / kMpegBlockBytes * kMpegBlockBytes;
  writeFile(dir.file("a.m2v"), bytes.substr(0, half));
  writeFile(dir.file("b.m2v"), bytes.substr(half));
  RecordingConsumer consumer;
  worker.setConsumer(&consumer);
  worker.setProcessingMode(kMpeg2NoProcessing);
  ASSERT_EQ(worker.openSource(dir.file("a.m2v"), 0), 1);
  worker.join();
  ASSERT_TRUE(worker.addFile(dir.file("b.m2v")));
  EXPECT_EQ(worker.totalSize(), static_cast<int64_t>(bytes.size()));
  consumer.luma.clear();
  ASSERT_EQ(worker.startProcessing(), 1);
  worker.join();
  ASSERT_EQ(consumer.luma.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(indexIn(want, consumer.luma[i]), static_cast<int>(i));
}

// A progressive stream re-flagged as a soft 3:2 stream: an interlaced sequence whose pictures
// carry top-field-first and repeat-first-field flags 11, 00, 01, 10, ... in display order. The
// decoder hands each frame with its own flags.
TEST(Mpeg2Worker, FramesCarryTheirFieldFlags) {
  const std::string path = testStream(TestStream::kProgressive);
  if (path.empty()) GTEST_SKIP() << "ffmpeg could not make the stream";
  std::string bytes = readFile(path);
  int picture = 0;  // pictures in stream order = display order (no B-pictures)
  for (size_t i = 0; i + 9 < bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1) continue;
    const uint8_t code = static_cast<uint8_t>(bytes[i + 3]);
    const int id = static_cast<uint8_t>(bytes[i + 4]) >> 4;
    if (code == 0xB5 && id == 1)
      bytes[i + 5] = static_cast<char>(bytes[i + 5] & ~0x08);  // interlaced sequence
    if (code == 0xB5 && id == 8) {
      const int f = (3 + picture++) & 3;
      uint8_t b = static_cast<uint8_t>(bytes[i + 7]) & ~0x82;
      if (f & 2) b |= 0x80;  // top field first
      if (f & 1) b |= 0x02;  // repeat first field
      bytes[i + 7] = static_cast<char>(b);
      bytes[i + 8] = static_cast<char>(bytes[i + 8] | 0x80);  // progressive frame
    }
  }
  ASSERT_EQ(picture, 12);
  TempDir dir;
  writeFile(dir.file("soft.m2v"), bytes);
  RecordingConsumer consumer;
  Mpeg2Worker worker;
  worker.setConsumer(&consumer);
  worker.setProcessingMode(kMpeg2NoProcessing);
  ASSERT_EQ(worker.openSource(dir.file("soft.m2v"), 0), 1);
  worker.join();
  EXPECT_FALSE(worker.sequence().progressiveSequence);
  consumer.flags.clear();
  ASSERT_EQ(worker.startProcessing(), 1);
  worker.join();
  ASSERT_EQ(consumer.flags.size(), 12u);
  for (size_t k = 0; k < 12; ++k) EXPECT_EQ(consumer.flags[k], static_cast<int>((3 + k) & 3)) << k;
}

TEST(Mpeg2Worker, ProcessingModeFromTheOptions) {
  struct Case {
    int ProcessingOptions::*option;
    int mode;
    const char* refusal;
  };
  const Case cases[] = {
      {nullptr, kMpeg2NoProcessing, nullptr},
      {&ProcessingOptions::deinterlace, kMpeg2Deinterlace, nullptr},
      {&ProcessingOptions::filmMotion24, kMpeg2FilmMotion,
       "24P Film Motion Processing not presently supported for Mpeg-2 movies\n"
       "Use 60i to 24P mode (see 24P Edit Options)"},
      {&ProcessingOptions::convert60iTo24p, kMpeg2To24p, nullptr},
      {&ProcessingOptions::remove32, kMpeg2Remove32, nullptr},
      {&ProcessingOptions::remove2332, kMpeg2Remove2332, nullptr},
      {&ProcessingOptions::add32, kMpeg2Add32,
       "Add 3:2 Pulldown Processing not presently supported for Mpeg-2 movies"},
      {&ProcessingOptions::add2332, kMpeg2Add2332,
       "Add 2:3:3:2 Pulldown Processing not presently supported for Mpeg-2 movies"},
  };
  for (const Case& c : cases) {
    ProcessingOptions o;
    if (c.option) o.*c.option = 1;
    Messages msgs;
    Mpeg2Worker worker;
    worker.setMessageHook(msgs.hook());
    EXPECT_EQ(worker.selectProcessingMode(o), c.refusal ? 0 : 1) << c.mode;
    EXPECT_EQ(mpeg2ModeFromOptions(o), c.mode);
    if (c.refusal) {
      ASSERT_EQ(msgs.shown.size(), 1u);
      EXPECT_EQ(msgs.shown[0], c.refusal);
    } else {
      EXPECT_TRUE(msgs.shown.empty());
      EXPECT_EQ(worker.processingMode(), c.mode);
    }
  }
  // A 24P edit option overrides deinterlace and film motion.
  ProcessingOptions o;
  o.deinterlace = o.filmMotion24 = o.remove32 = 1;
  EXPECT_EQ(mpeg2ModeFromOptions(o), kMpeg2Remove32);
}

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

struct SampleCase {
  const char* name;
  int width, height;
  bool decodes;  // the worker finds the stream's video (a transport stream on other PIDs: no)
};

class WorkerOnSample : public testing::TestWithParam<SampleCase> {};

// Real muxers' files: each frame the worker hands over is one ffmpeg decodes too, in the same
// order, and at most the B-pictures behind the first I-picture are missing. Damaged sound does
// not stop the pictures; a stream whose video is not on the camera's PID has none to give.
TEST_P(WorkerOnSample, FramesAreTheDecodersInOrder) {
  const SampleCase c = GetParam();
  KELVO_SKIP_WITHOUT_SAMPLE(c.name);
  const std::string path = samplePath(c.name);
  Messages msgs;
  RecordingConsumer consumer;
  Mpeg2Worker worker;
  worker.setMessageHook(msgs.hook());
  worker.setConsumer(&consumer);
  worker.setProcessingMode(kMpeg2NoProcessing);
  ASSERT_EQ(worker.openSource(path, 0), 1);
  worker.join();
  EXPECT_TRUE(msgs.shown.empty());
  if (!c.decodes) {
    EXPECT_FALSE(worker.headerParsed());
    EXPECT_EQ(worker.endCode(), kMpeg2SetUpFailed);
    EXPECT_TRUE(consumer.luma.empty());
    return;
  }
  ASSERT_TRUE(worker.headerParsed());
  EXPECT_EQ(worker.sequence().width, c.width);
  EXPECT_EQ(worker.sequence().height, c.height);
  consumer.luma.clear();
  ASSERT_EQ(worker.startProcessing(), 1);
  worker.join();
  const auto want = ffmpegLumaFrames(path, c.width, c.height);
  ASSERT_FALSE(want.empty());
  ASSERT_FALSE(consumer.luma.empty());
  EXPECT_GE(consumer.luma.size() + 2, want.size());
  int last = -1;
  for (size_t i = 0; i < consumer.luma.size(); ++i) {
    const int at = indexIn(want, consumer.luma[i]);
    EXPECT_GT(at, last) << "frame " << i;
    last = at;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shared, WorkerOnSample,
    testing::Values(SampleCase{"gomediainfo_gen_sample.vob", 720, 480, true},
                    SampleCase{"gomediainfo_gen_sample_ac3.vob", 720, 480, true},
                    SampleCase{"filescraper_video_MP2P_valid__mpeg2_mp3.mpg", 1080, 1920, true},
                    SampleCase{"filescraper_video_MP2P_invalid__mpeg2_ac3.mpg", 1080, 1920, true},
                    SampleCase{"filescraper_video_MP2T_valid__mpeg2_mp3.ts", 320, 180, false}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace kelvo::test
