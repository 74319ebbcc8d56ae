// The 24P editing loop's bookkeeping over a scripted source: frames written per mode, the sound
// steps of a source whose sound is copied by amount, the two passes of two-pass removal, the
// block-size warnings, the edges (empty samples) and how failures and stops end a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filters/resize.h"
#include "filters/retiming.h"
#include "modes/mode_messages.h"
#include "modes/process_pulldown.h"
#include "modes/pulldown_messages.h"
#include "modes/sound_steps.h"
#include "platform/movie/image_codec.h"
#include "tests/modes/scripted_movie.h"
#include "tests/support/field_frames.h"

namespace kelvo {
namespace {

using test::Bytes;
constexpr int kW = 720;
constexpr int kH = 480;

Bytes sampleOf(int id) {
  Bytes b(static_cast<size_t>(kW) * kH * 3);
  for (int r = 0; r < kH; ++r)
    for (int i = 0; i < kW * 3; ++i)
      b[static_cast<size_t>(r) * kW * 3 + i] = test::filmByte(id, r, i);
  return b;
}

struct Job : test::ScriptedJob {
  explicit Job(int frames) : test::ScriptedJob(kW, kH, MovieCodec::Uncompressed) {
    for (int i = 0; i < frames; ++i) reader.samples.push_back(sampleOf(i));
  }
};

TEST(PulldownLoop, FramesWrittenAndSoundStepsPerMode) {
  struct Case {
    const char* name;
    void (*set)(ProcessingOptions&);
    int sourceFrames;
    int timeScale, frameDuration;
    size_t framesWritten;
    std::vector<int64_t> soundSteps;  // the copy calls, the final one last
  };
  const int64_t removal = removalSoundStep(48000);                 // 8008
  const int64_t insertion = insertionSoundStep(48000, 100, 2997);  // 24024
  const Case cases[] = {
      {"remove 3:2 at 24.000",
       [](ProcessingOptions& o) { o.remove32 = 1; },
       10,
       2400,
       100,
       8,
       {removal, removal, pulldownSoundFinal(48000, 100, 2400)}},
      {"remove 3:2 at 23.976",
       [](ProcessingOptions& o) { o.remove32 = 1; },
       10,
       2997,
       125,
       8,
       {removal, removal, pulldownSoundFinal(48000, 125, 2997)}},
      {"60i to 24P, a partial last group",
       [](ProcessingOptions& o) { o.convert60iTo24p = 1; },
       12,
       2400,
       100,
       12,
       {removal, removal, removal, pulldownSoundFinal(48000, 100, 2400)}},
      {"add 3:2",
       [](ProcessingOptions& o) { o.add32 = 1; },
       8,
       2997,
       100,
       10,
       {insertion, pulldownSoundFinal(48000, 100, 2997)}},
      {"add 2:3:3:2, every third group",
       [](ProcessingOptions& o) { o.add2332 = 1; },
       13,
       2997,
       100,
       20,
       {insertion, insertion, pulldownSoundFinal(48000, 100, 2997)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job j(c.sourceFrames);
    c.set(j.options);
    j.job.outputTimeScale = c.timeScale;
    j.job.outputFrameDuration = c.frameDuration;
    // Sound copied by amount: the reader is asked for none.
    j.ctx.sound.readerPasses = false;
    std::vector<int64_t> steps;
    j.ctx.sound.copy = [&](int64_t n) {
      steps.push_back(n);
      return 1;
    };
    int shown = 0;
    j.ctx.hooks.showFrame = [&](int w, int h, const uint8_t*) {
      EXPECT_EQ(w, kW);
      EXPECT_EQ(h, kH);
      ++shown;
    };
    ASSERT_EQ(processPulldown(j.ctx, kH, kW), 1) << j.messages();
    EXPECT_EQ(j.writer.frames.size(), c.framesWritten);
    EXPECT_TRUE(j.writer.sound.empty());
    EXPECT_EQ(steps, c.soundSteps);
    // Removal shows no preview of uncompressed sources; the other edits show every frame.
    const bool removal32 = j.options.remove32 != 0;
    EXPECT_EQ(static_cast<size_t>(shown), removal32 ? 0u : c.framesWritten);
    const int advance = j.options.add32 || j.options.add2332 ? 4 : 5;
    const int last = (c.sourceFrames - 1) / advance * advance;
    EXPECT_EQ(j.job.progress().text, "Processing frames " + std::to_string(last + 1) + "-" +
                                         std::to_string(last + advance) + "...");
  }
}

// A top-down picture of a bottom-up BGR sample resized to w x h, back as a bottom-up sample.
Bytes resized(const Bytes& sample, int w, int h) {
  FrameStore fs;
  allocateFrameStores(fs);
  setRgbMode(fs);
  Bytes top(kFrameBytes);
  bitmapToFrame(top.data(), sample.data(), kH, kW, 3);
  EXPECT_TRUE(resize(fs, top.data(), w, kW, h, kH, false));
  Bytes out(static_cast<size_t>(w) * h * 3);
  imageToBitmap(out.data(), Image::packed(top.data(), w, h, PixelFormat::Rgb24));
  return out;
}

TEST(PulldownLoop, ResizeMakesEveryFrameAtTheOutputSize) {
  constexpr int kOutW = 640, kOutH = 360;
  // Removal resizes the frames it keeps: the frames of a run without resize, each resized.
  Job plain(10);
  plain.options.remove32 = 1;
  ASSERT_EQ(processPulldown(plain.ctx, kH, kW), 1);
  Job removal(10);
  removal.options.remove32 = 1;
  removal.options.resizeEnabled = 1;
  removal.ctx.aviOutput.width = kOutW;
  removal.ctx.aviOutput.height = kOutH;
  ASSERT_EQ(processPulldown(removal.ctx, kH, kW), 1) << removal.messages();
  ASSERT_EQ(removal.writer.frames.size(), plain.writer.frames.size());
  for (size_t i = 0; i < removal.writer.frames.size(); ++i)
    EXPECT_TRUE(removal.writer.frames[i] == resized(plain.writer.frames[i], kOutW, kOutH)) << i;

  // Insertion resizes its four film frames before it weaves: A, B and D come out as they are.
  Job add(4);
  add.options.add32 = 1;
  add.options.resizeEnabled = 1;
  add.ctx.aviOutput.width = kOutW;
  add.ctx.aviOutput.height = kOutH;
  ASSERT_EQ(processPulldown(add.ctx, kH, kW), 1) << add.messages();
  ASSERT_EQ(add.writer.frames.size(), 5u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(add.writer.frames[i].size(), static_cast<size_t>(kOutW) * kOutH * 3);
  EXPECT_TRUE(add.writer.frames[0] == resized(add.reader.samples[0], kOutW, kOutH));
  EXPECT_TRUE(add.writer.frames[1] == resized(add.reader.samples[1], kOutW, kOutH));
  EXPECT_TRUE(add.writer.frames[4] == resized(add.reader.samples[3], kOutW, kOutH));
}

// 60i to 24P writes, per group, the four frames the re-timing operations list, in list order,
// over the window n - 1 .. n + 5 (frame 0 repeated before the first group, the last frame
// repeated past the end), its fields in the order the source states, the width rule's when it
// states none.
TEST(PulldownLoop, SixtyToTwentyFourWritesTheListedFramesOfEachWindow) {
  struct Order {
    FieldOrder stated;
    int code;
  };
  const Order orders[] = {{FieldOrder::Unknown, fieldOrderForWidth(kW)},
                          {FieldOrder::UpperFirst, kUpperFieldFirst},
                          {FieldOrder::LowerFirst, kLowerFieldFirst}};
  for (const Order& order : orders)
  for (const bool blur : {false, true}) {
    SCOPED_TRACE(testing::Message() << "blur " << blur << " stated order "
                                    << static_cast<int>(order.stated));
    constexpr int kFrames = 12;
    Job j(kFrames);
    j.reader.fmt.fieldOrder = order.stated;
    j.options.convert60iTo24p = 1;
    j.options.blurLines = blur ? 1 : 0;
    ASSERT_EQ(processPulldown(j.ctx, kH, kW), 1) << j.messages();

    FrameStore fs;
    allocateFrameStores(fs);
    setRgbMode(fs);
    fs.clipWidth = kW;
    fs.clipHeight = kH;
    fs.rowStride = kW;
    fs.outputHeight = kH;
    const size_t bytes = static_cast<size_t>(kW) * kH * 3;
    std::vector<Bytes> want;
    std::vector<Bytes> slots(kWindowSlots, Bytes(bytes));
    for (int n = 0; n < kFrames; n += 5) {
      FrameWindow w{};
      for (int k = 0; k < kWindowSlots; ++k) {
        const int src = std::min(std::max(n - 1 + k, 0), kFrames - 1);
        bitmapToFrame(slots[static_cast<size_t>(k)].data(),
                      j.reader.samples[static_cast<size_t>(src)].data(), kH, kW, 3);
        w[static_cast<size_t>(k)] = slots[static_cast<size_t>(k)].data();
      }
      OutputList list{};
      convert60iTo24pGroup(fs, j.options, w, list, order.code);
      outputBlurPass(fs, j.options, w, list);
      for (int slot : list) {
        Bytes bgr(bytes);
        imageToBitmap(bgr.data(), Image::packed(slots[static_cast<size_t>(slot)].data(), kW, kH,
                                                PixelFormat::Rgb24));
        want.push_back(bgr);
      }
    }
    ASSERT_EQ(j.writer.frames.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_TRUE(j.writer.frames[i] == want[i]) << "frame " << i;
  }
}

TEST(PulldownLoop, ACopyFailureEndsTheRun) {
  Job j(15);
  j.options.remove32 = 1;
  j.ctx.sound.readerPasses = false;
  int calls = 0;
  j.ctx.sound.copy = [&](int64_t) { return ++calls == 2 ? 0 : 1; };
  EXPECT_EQ(processPulldown(j.ctx, kH, kW), 0);
  EXPECT_EQ(j.messages(), "error: CopySound Error, err# 1\n");
  EXPECT_EQ(j.writer.frames.size(), 8u);
}

TEST(PulldownLoop, TwoPassRemovalWritesOnlyInItsSecondPass) {
  // Telecined material made by the loop itself.
  Job add(16);
  add.options.add32 = 1;
  ASSERT_EQ(processPulldown(add.ctx, kH, kW), 1);
  const std::vector<Bytes> video(add.writer.frames.begin() + 2, add.writer.frames.end());

  Job one(0);
  one.options.remove32 = 1;
  one.reader.samples = video;
  ASSERT_EQ(processPulldown(one.ctx, kH, kW), 1);

  Job two(0);
  two.options.remove32 = 1;
  two.options.twoPassRemoval = 1;
  two.job.passCount = 2;
  two.reader.samples = video;
  std::vector<std::string> texts;
  std::vector<size_t> writtenAt;
  two.ctx.hooks.progressChanged = [&] {
    texts.push_back(two.job.progress().text);
    writtenAt.push_back(two.writer.frames.size() + two.writer.sound.size());
  };
  ASSERT_EQ(processPulldown(two.ctx, kH, kW), 1) << two.messages();
  ASSERT_EQ(video.size(), 18u);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Pre-Processing frames 1-5...", "Pre-Processing frames 6-10...",
                       "Pre-Processing frames 11-15...", "Pre-Processing frames 16-20...",
                       "Processing frames 1-5...", "Processing frames 6-10...",
                       "Processing frames 11-15...", "Processing frames 16-20..."}));
  // Nothing is written during the pre-pass; the source is read twice, from its first frame.
  EXPECT_EQ(writtenAt[3], 0u);
  EXPECT_EQ(two.reader.opens, 1);
  ASSERT_EQ(two.reader.reads.size(), 2 * video.size());
  EXPECT_EQ(two.reader.reads[video.size()], 0);
  // One phase for the clip gives the same frames here as one per group, and the sound once.
  EXPECT_EQ(two.writer.frames, one.writer.frames);
  EXPECT_EQ(test::soundNumbers(two.writer.sound), test::allSoundNumbers(video.size()));
}

TEST(PulldownLoop, AnEmptySampleTakesTheFrameBeforeIt) {
  Job j(4);
  j.options.add2332 = 1;
  j.reader.samples[2].clear();  // a dropped frame
  ASSERT_EQ(processPulldown(j.ctx, kH, kW), 1) << j.messages();
  ASSERT_EQ(j.writer.frames.size(), 5u);
  // A, B, B/C, C, D with C the repeated B: frames 2 and 3 are B.
  EXPECT_EQ(j.writer.frames[2], j.reader.samples[1]);
  EXPECT_EQ(j.writer.frames[3], j.reader.samples[1]);
  EXPECT_EQ(j.writer.frames[4], j.reader.samples[3]);
}

// DV samples of a still ramp (their content does not matter here).
std::vector<Bytes> dvSamples(int count) {
  Bytes pic(static_cast<size_t>(kW) * kH * 3);
  for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<uint8_t>(i / 7);
  ImageCompressor encoder;
  EXPECT_EQ(encoder.open(kCodecDvNtsc, kW, kH), 0);
  Bytes dv(encoder.maxCompressionSize());
  size_t size = 0;
  EXPECT_EQ(encoder.CompressImage(Image::packed(pic.data(), kW, kH, PixelFormat::Rgb24), dv.data(),
                                  dv.size(), size),
            0);
  dv.resize(size);
  return std::vector<Bytes>(static_cast<size_t>(count), dv);
}

TEST(PulldownLoop, UserCompressionOfAnotherBlockSizeEndsTheRunBeforeAnyFrame) {
  struct Case {
    const char* name;
    void (*set)(ProcessingOptions&);
    FourCC codec;         // the user's choice
    const char* warning;  // empty: the run goes on and passes the source's frames through
  };
  const Case cases[] = {
      {"removal, DVCPRO50", [](ProcessingOptions& o) { o.remove2332 = 1; }, kCodecDv50,
       kMsgBlockSizeRemoval},
      {"insertion, DVCPRO50", [](ProcessingOptions& o) { o.add2332 = 1; }, kCodecDv50,
       kMsgBlockSizeInsertion},
      {"removal, the source's DV", [](ProcessingOptions& o) { o.remove2332 = 1; }, kCodecDvNtsc,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedJob j(kW, kH, MovieCodec::Dv);
    j.reader.samples = dvSamples(10);
    c.set(j.options);
    j.options.userSelectsCompression = 1;
    j.ctx.aviOutput.form = AviOutputForm::Standard;
    j.ctx.movieCompression.codecType = c.codec;
    EXPECT_EQ(processPulldown(j.ctx, kH, kW), 1) << j.messages();
    if (*c.warning) {
      EXPECT_EQ(j.messages(), std::string("notice: ") + c.warning + "\nPress OK to continue.\n");
      EXPECT_TRUE(j.writer.frames.empty());
      EXPECT_TRUE(j.writer.sound.empty());
    } else {
      EXPECT_EQ(j.messages(), "");
      ASSERT_EQ(j.writer.frames.size(), 8u);
      for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(j.writer.passedThrough[i]);
    }
  }
}

// Movie output through the user's compression encodes every kept frame with it (side by side,
// one compressor per worker), none passed through.
TEST(PulldownLoop, TheUsersCompressionMakesEveryFrame) {
  test::ScriptedJob j(kW, kH, MovieCodec::Dv);
  j.reader.samples = dvSamples(10);
  j.options.remove32 = 1;
  j.options.userSelectsCompression = 1;
  j.ctx.aviOutput.form = AviOutputForm::Standard;
  j.ctx.movieCompression.codecType = kCodecDv50;
  ASSERT_EQ(processPulldown(j.ctx, kH, kW), 1) << j.messages();
  ASSERT_EQ(j.writer.frames.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_FALSE(j.writer.passedThrough[i]);
    EXPECT_EQ(j.writer.frames[i].size(), dvFrameSize(kCodecDv50, kH));
  }
}

TEST(PulldownLoop, FailuresShowTheirMessageAndEndTheRun) {
  struct Case {
    const char* name;
    int frames;
    int64_t failAt;  // read error
    int64_t bigAt;   // a sample larger than a working image
    bool resizeYuv;  // a resize the YUV working images cannot take
    const char* message;
    bool error;
    size_t framesWritten;
  };
  const Case cases[] = {
      {"read error", 15, 7, -1, false, kMsgAviFrameError, true, 4},
      {"oversize sample", 15, -1, 12, false, kMsgSampleTooLarge, true, 8},
      {"zero length", 0, -1, -1, false, kMsgZeroLength, false, 0},
      {"resize with YUV", 15, -1, -1, true, kMsgResizeYuv, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job j(c.frames);
    j.options.remove32 = 1;
    j.reader.failAt = c.failAt;
    if (c.bigAt >= 0)
      j.reader.samples[static_cast<size_t>(c.bigAt)].resize(static_cast<size_t>(kW) * kH * 3 + 1);
    if (c.resizeYuv) {
      j.options.yuvProcessing = 1;
      j.options.resizeEnabled = 1;
      j.ctx.aviOutput.width = 640;
    }
    EXPECT_EQ(processPulldown(j.ctx, kH, kW), 0);
    ASSERT_EQ(j.sink.entries.size(), 1u) << j.messages();
    EXPECT_EQ(j.sink.entries[0].text.rfind(c.message, 0), 0u) << j.sink.entries[0].text;
    EXPECT_EQ(j.sink.entries[0].isError, c.error);
    EXPECT_EQ(j.writer.frames.size(), c.framesWritten);
  }
}

TEST(PulldownLoop, StopEndsAtAGroupBoundaryWithTheSoundOfTheFramesWritten) {
  Job j(20);
  j.options.remove32 = 1;
  j.reader.stopAt = 7;  // during the reads of the second group
  ASSERT_EQ(processPulldown(j.ctx, kH, kW), 1);
  EXPECT_EQ(j.messages(), "");
  EXPECT_EQ(j.writer.frames.size(), 4u);
  // The first group's five frames' sound; nothing of the group being read, nor the rest.
  std::vector<uint32_t> want;
  for (uint32_t i = 0; i < 5 * test::kSoundPerSample; ++i) want.push_back(i);
  EXPECT_EQ(test::soundNumbers(j.writer.sound), want);
}

}  // namespace
}  // namespace kelvo
