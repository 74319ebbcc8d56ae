// The film-motion loop over a scripted reader and a recording writer: which frames it writes and
// in what order, that each group's five frames are what the re-timing operations give for that
// group, that the sound goes through once, and how a stop or a failure ends the run.
#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "filters/resize.h"
#include "filters/retiming.h"
#include "modes/dv_audio_blocks.h"
#include "modes/film_motion.h"
#include "modes/mode_messages.h"
#include "modes/movie_reader.h"
#include "modes/movie_writer.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/field_frames.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

constexpr int kW = 720;
constexpr int kH = 480;

using Bytes = std::vector<uint8_t>;

// A bottom-up BGR sample whose every row and byte depend on the frame number.
Bytes bgrSample(int frame) {
  Bytes b(static_cast<size_t>(kW) * kH * 3);
  for (int r = 0; r < kH; ++r)
    for (int i = 0; i < kW * 3; ++i) b[static_cast<size_t>(r) * kW * 3 + i] = test::filmByte(frame, r, i);
  return b;
}

// The four bytes of n, as the sound block the reader passes before sample n.
Bytes soundOf(uint32_t n) {
  Bytes b(4);
  std::memcpy(b.data(), &n, 4);
  return b;
}
const Bytes kEndSound = {'e', 'n', 'd', '!'};

// Serves prepared samples in order, with one sound block before each and one at the end.
class ScriptedReader : public MovieReader {
 public:
  std::vector<Bytes> samples;
  MovieFormat fmt;
  int64_t failAt = -1;       // this read gives a read error
  int64_t stopAt = -1;       // this read sets the stop request
  JobState* job = nullptr;
  std::vector<int64_t> reads;  // sample numbers read, in order

  std::string open(const std::string&) override { return {}; }
  std::string check(bool) override { return {}; }
  void close() override {}
  int64_t frameCount() const override { return static_cast<int64_t>(samples.size()); }
  const MovieFormat& format() const override { return fmt; }
  SampleRead readSample(int64_t k, uint8_t* buffer, size_t capacity, MovieSoundSink* sound) override {
    reads.push_back(k);
    SampleRead r;
    if (k == stopAt && job) job->stopRequest = 1;
    if (k == failAt || k < 0 || k >= frameCount()) {
      r.size = -1;
      return r;
    }
    const Bytes block = soundOf(static_cast<uint32_t>(k));
    if (sound) sound->soundBlock(block.data(), block.size());
    const Bytes& s = samples[static_cast<size_t>(k)];
    if (s.size() > capacity) {
      r.size = -1;
      return r;
    }
    std::memcpy(buffer, s.data(), s.size());
    r.size = static_cast<int64_t>(s.size());
    r.delivered = true;
    return r;
  }
  bool transferRemainingSound(MovieSoundSink& sound) override {
    return sound.soundBlock(kEndSound.data(), kEndSound.size());
  }
};

// Keeps every frame and every sound block, in order.
class RecordingWriter : public MovieWriter {
 public:
  std::vector<Bytes> frames;
  std::vector<Bytes> sound;
  bool begin(const std::string&, const MovieOutputSpec&) override { return true; }
  bool writeSourceSample(const uint8_t* data, size_t size) override {
    frames.emplace_back(data, data + size);
    return true;
  }
  bool writeEncodedFrame(const uint8_t* data, size_t size) override {
    frames.emplace_back(data, data + size);
    return true;
  }
  bool writeSound(const uint8_t* data, size_t size) override {
    sound.emplace_back(data, data + size);
    return true;
  }
  bool finish() override { return true; }
};

struct FilmJob {
  ProcessingOptions options;
  JobState job;
  SourceKind source;
  FrameStore frames;
  ScriptedReader reader;
  RecordingWriter writer;
  RecordingSink sink;
  ModeContext ctx{options, job, source, frames, reader, writer, {}, {}, {}, {}, {}, {}, {}, {}, {}};

  explicit FilmJob(int frameCount) {
    installMessageSink(&sink);
    bindMessageJobState(&job);
    allocateFrameStores(frames);
    options.deinterlace = 1;
    options.filmMotion24 = 1;
    reader.job = &job;
    reader.fmt.width = kW;
    reader.fmt.height = kH;
    reader.fmt.rate = 30000;
    reader.fmt.scale = 1001;
    reader.fmt.codec = MovieCodec::Uncompressed;
    reader.fmt.bitsPerPixel = 24;
    for (int i = 0; i < frameCount; ++i) reader.samples.push_back(bgrSample(i));
    ctx.aviOutput.form = AviOutputForm::UncompressedRgb;
    ctx.aviOutput.width = kW;
    ctx.aviOutput.height = kH;
  }
  ~FilmJob() {
    installMessageSink(nullptr);
    bindMessageJobState(nullptr);
  }
  std::string messages() const {
    std::string all;
    for (const auto& e : sink.entries) all += e.text + "\n";
    return all;
  }
};

// What the re-timing operations make of the source's groups, called directly: the bottom-up
// BGR output frames, five per group, the last group read past the end repeating the last frame.
std::vector<Bytes> expectedFrames(const ProcessingOptions& options, int frameCount,
                                  int fieldOrder = fieldOrderForWidth(kW)) {
  FrameStore fs;
  allocateFrameStores(fs);
  setRgbMode(fs);
  fs.clipWidth = kW;
  fs.clipHeight = kH;
  fs.rowStride = kW;
  fs.outputHeight = kH;
  fs.reloadWorkingSize();
  const size_t bytes = static_cast<size_t>(kW) * kH * 3;
  std::vector<Bytes> decoded;
  for (int i = 0; i < frameCount; ++i) {
    Bytes top(bytes);
    const Bytes bgr = bgrSample(i);
    bitmapToFrame(top.data(), bgr.data(), kH, kW, 3);
    decoded.push_back(top);
  }
  std::vector<Bytes> out;
  std::vector<Bytes> slots(kWindowSlots, Bytes(bytes));
  for (int n = 0; n < frameCount; n += 5) {
    FrameWindow w{};
    for (int k = 0; k < kWindowSlots; ++k) {
      int src = n - 1 + k;
      if (src < 0) src = 0;
      if (src >= frameCount) src = frameCount - 1;
      slots[k] = decoded[static_cast<size_t>(src)];
      w[k] = slots[k].data();
    }
    OutputList list{};
    convert60iTo24pGroup(fs, options, w, list, fieldOrder);
    outputBlurPass(fs, options, w, list);
    filmMotionPulldown(fs, w, list, fieldOrder);
    for (int i = 0; i < 5; ++i) {
      Bytes bgr(bytes);
      imageToBitmap(bgr.data(), Image::packed(slots[i].data(), kW, kH, PixelFormat::Rgb24));
      out.push_back(bgr);
    }
  }
  return out;
}

FilmMotionTiming ntscTiming() {
  FilmMotionTiming t;
  t.outputTimeScale = 2997;
  t.outputFrameDuration = 100;
  t.outputAudioRate = 48000;
  return t;
}

TEST(FilmMotion, WritesEachGroupAsTheRetimingOperationsMakeIt) {
  struct Case {
    int frames;
    bool blurLines;
    FieldOrder stated = FieldOrder::Unknown;  // the source's; none: the width rule's
  };
  // Whole groups, a last partial group, a clip shorter than one group; a source whose stated
  // field order is not the width rule's (upper field first at this width).
  for (const Case c : {Case{10, false}, Case{12, true}, Case{3, false},
                       Case{10, false, FieldOrder::UpperFirst}}) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, stated order "
                                    << static_cast<int>(c.stated));
    FilmJob fj(c.frames);
    fj.reader.fmt.fieldOrder = c.stated;
    fj.options.blurLines = c.blurLines ? 1 : 0;
    ASSERT_EQ(processFilmMotion(fj.ctx, ntscTiming()), 1) << fj.messages();
    EXPECT_EQ(fj.messages(), "");
    const std::vector<Bytes> want =
        expectedFrames(fj.options, c.frames,
                       c.stated == FieldOrder::UpperFirst ? kUpperFieldFirst : fieldOrderForWidth(kW));
    const size_t rounded = static_cast<size_t>((c.frames + 4) / 5 * 5);
    ASSERT_EQ(want.size(), rounded);
    ASSERT_EQ(fj.writer.frames.size(), rounded);
    for (size_t i = 0; i < rounded; ++i) ASSERT_TRUE(fj.writer.frames[i] == want[i]) << "frame " << i;

    // Every source sample is read once, in order, and never past the end.
    std::vector<int64_t> order;
    for (int i = 0; i < c.frames; ++i) order.push_back(i);
    EXPECT_EQ(fj.reader.reads, order);
    // The sound before each sample once, in order, then the rest of the source's sound.
    std::vector<Bytes> sound;
    for (int i = 0; i < c.frames; ++i) sound.push_back(soundOf(static_cast<uint32_t>(i)));
    sound.push_back(kEndSound);
    EXPECT_EQ(fj.writer.sound, sound);

    const int last = static_cast<int>(rounded) - 5;
    const std::string text = "Processing frames " + std::to_string(last + 1) + "-" + std::to_string(last + 5) + "...";
    EXPECT_EQ(fj.job.progress().text, text);
  }
}

TEST(FilmMotion, SoundStepsFollowTheOutputTiming) {
  FilmMotionTiming t = ntscTiming();
  EXPECT_EQ(filmMotionGroupSoundStep(t), 8008);
  EXPECT_EQ(filmMotionFinalSoundStep(t), 16016);

  // A source whose sound is copied by amount gets one step per group and a final one.
  FilmJob fj(7);
  std::vector<int64_t> steps;
  t.copySound = [&](int64_t n) {
    steps.push_back(n);
    return 1;
  };
  ASSERT_EQ(processFilmMotion(fj.ctx, t), 1);
  EXPECT_EQ(steps, (std::vector<int64_t>{8008, 8008, 16016}));

  FilmJob failing(7);
  t.copySound = [](int64_t) { return 0; };
  EXPECT_EQ(processFilmMotion(failing.ctx, t), 0);
  EXPECT_EQ(failing.messages(), "CopySound Error, err# 1\n");
  EXPECT_EQ(failing.writer.frames.size(), 5u);
}

TEST(FilmMotion, SoundCopiedByAmountLeavesTheReadersSoundAlone) {
  // A source opened through the movie toolbox: its reader is asked for no sound, and the copy
  // moves it at the loop's steps.
  FilmJob fj(7);
  fj.ctx.sound.readerPasses = false;
  FilmMotionTiming t = ntscTiming();
  int calls = 0;
  t.copySound = [&](int64_t) {
    ++calls;
    return 1;
  };
  ASSERT_EQ(processFilmMotion(fj.ctx, t), 1) << fj.messages();
  EXPECT_EQ(fj.writer.frames.size(), 10u);
  EXPECT_TRUE(fj.writer.sound.empty());
  EXPECT_EQ(calls, 3);
}

TEST(FilmMotion, ResizeMakesEveryFrameAtTheOutputSize) {
  constexpr int kOutW = 640, kOutH = 360;
  FilmJob fj(5);
  fj.options.resizeEnabled = 1;
  fj.options.resizeWidth = kOutW;
  fj.options.resizeHeight = kOutH;
  fj.ctx.aviOutput.width = kOutW;
  fj.ctx.aviOutput.height = kOutH;
  ASSERT_EQ(processFilmMotion(fj.ctx, ntscTiming()), 1) << fj.messages();
  ASSERT_EQ(fj.writer.frames.size(), 5u);

  // The re-timed frames, each resized from the source size.
  const std::vector<Bytes> full = expectedFrames(fj.options, 5);
  FrameStore fs;
  allocateFrameStores(fs);
  setRgbMode(fs);
  for (size_t i = 0; i < 5; ++i) {
    Bytes top(kFrameBytes);
    bitmapToFrame(top.data(), full[i].data(), kH, kW, 3);
    ASSERT_TRUE(resize(fs, top.data(), kOutW, kW, kOutH, kH, false));
    Bytes want(static_cast<size_t>(kOutW) * kOutH * 3);
    imageToBitmap(want.data(), Image::packed(top.data(), kOutW, kOutH, PixelFormat::Rgb24));
    EXPECT_TRUE(fj.writer.frames[i] == want) << "frame " << i;
  }

  // A resize the YUV working images cannot take is refused before anything is written.
  FilmJob yuv(5);
  yuv.options.yuvProcessing = 1;
  yuv.options.resizeEnabled = 1;
  yuv.ctx.aviOutput.width = kOutW;
  yuv.ctx.aviOutput.height = kOutH;
  EXPECT_EQ(processFilmMotion(yuv.ctx, ntscTiming()), 0);
  EXPECT_EQ(yuv.messages(), std::string(kMsgResizeYuv) + "\n");
  EXPECT_TRUE(yuv.writer.frames.empty());
}

TEST(FilmMotion, StopEndsAtAGroupBoundaryWithTheSoundOfTheFramesWritten) {
  FilmJob fj(20);
  fj.reader.stopAt = 7;  // during the reads of the second group
  ASSERT_EQ(processFilmMotion(fj.ctx, ntscTiming()), 1);
  EXPECT_EQ(fj.messages(), "");
  EXPECT_EQ(fj.writer.frames.size(), 5u);
  // Frames 0..4 were written; the sound read ahead for the stopped group and the rest of the
  // source's sound are not.
  std::vector<Bytes> sound;
  for (uint32_t i = 0; i < 5; ++i) sound.push_back(soundOf(i));
  EXPECT_EQ(fj.writer.sound, sound);
}

TEST(FilmMotion, PauseHoldsBetweenGroupsAndAStopWhilePausedEndsTheRun) {
  FilmJob fj(20);
  std::atomic<int> groupsDone{0};
  fj.ctx.hooks.progressChanged = [&] {
    if (++groupsDone == 1) fj.job.pauseRequest = 1;
  };
  std::atomic<int> result{-1};
  std::thread loop([&] { result = processFilmMotion(fj.ctx, ntscTiming()); });
  while (groupsDone.load() < 1) std::this_thread::yield();
  // Held at the pause: no further group completes however long it is held (a loop that ignored
  // the pause would have finished the clip by now; one that holds never fails here).
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(groupsDone.load(), 1);
  fj.job.stopRequest = 1;
  loop.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(groupsDone.load(), 1);
  EXPECT_EQ(fj.writer.frames.size(), 5u);
  EXPECT_EQ(fj.reader.reads.size(), 6u);  // frames 0..5: the first group and the frame after it
}

TEST(FilmMotion, FailuresShowTheirMessageAndEndTheRun) {
  struct Case {
    const char* name;
    int frames;
    int64_t failAt;    // read error
    int64_t shortAt;   // a sample too short to decode
    int64_t bigAt;     // a sample larger than a working image
    bool noEncoder;    // DV output of a type no encoder makes
    const char* message;
    bool error;
    size_t framesWritten;
  };
  const Case cases[] = {
      {"read error", 12, 7, -1, -1, false, kMsgAviFrameError, true, 5},
      {"decode failure", 12, -1, 3, -1, false, kMsgDecompress, true, 0},
      {"oversize sample", 12, -1, -1, 6, false, kMsgSampleTooLarge, true, 5},
      {"zero length", 0, -1, -1, -1, false, kMsgZeroLength, false, 0},
      {"no encoder", 12, -1, -1, -1, true, "GetMaxCompressionSize Error\rPossible problem", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilmJob fj(c.frames);
    fj.reader.failAt = c.failAt;
    if (c.noEncoder) {
      fj.ctx.aviOutput.form = AviOutputForm::DvAvi;
      fj.ctx.aviOutput.codecType = FourCC{"zzzz"};
    }
    if (c.shortAt >= 0) fj.reader.samples[static_cast<size_t>(c.shortAt)].resize(1000);
    if (c.bigAt >= 0) fj.reader.samples[static_cast<size_t>(c.bigAt)].resize(static_cast<size_t>(kW) * kH * 3 + 1);
    EXPECT_EQ(processFilmMotion(fj.ctx, ntscTiming()), 0);
    ASSERT_EQ(fj.sink.entries.size(), 1u) << fj.messages();
    EXPECT_EQ(fj.sink.entries[0].text.rfind(c.message, 0), 0u) << fj.sink.entries[0].text;  // a notice adds its prompt
    EXPECT_EQ(fj.sink.entries[0].isError, c.error);
    EXPECT_EQ(c.error ? 1 : 0, static_cast<int>(fj.job.jobFailed));
    EXPECT_EQ(fj.writer.frames.size(), c.framesWritten);
  }
}

}  // namespace
}  // namespace kelvo
