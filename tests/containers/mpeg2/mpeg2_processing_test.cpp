// The MPEG-2 processing loop fed with made-up frames: how many frames each mode writes and
// which picture each output frame shows, the sound moved with them, the stream's own 3:2 flags,
// and the field-flag counts.
#include "containers/mpeg2/mpeg2_processing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/mpeg2/mpeg2_field_cadence.h"
#include "containers/mpeg2/mpeg2_movie_reader.h"
#include "containers/mpeg2/mpeg2_worker.h"
#include "core/messages.h"
#include "modes/decoded_frame_output.h"
#include "modes/movie_writer.h"

namespace kelvo::test {
namespace {

constexpr int kW = 720;
constexpr int kH = 480;

// Keeps the first pixel's blue of every bottom-up frame written, and the sound asked for.
struct FakeWriter : MovieWriter {
  std::vector<int> firstBlue;
  bool begin(const std::string&, const MovieOutputSpec&) override { return true; }
  bool writeSourceSample(const uint8_t*, size_t) override { return false; }
  bool writeEncodedFrame(const uint8_t* data, size_t size) override {
    EXPECT_EQ(size, static_cast<size_t>(kW) * kH * 3);
    firstBlue.push_back(data[0]);
    return true;
  }
  bool writeSound(const uint8_t*, size_t) override { return true; }
  bool finish() override { return true; }
};

// Flat grey pictures whose level names them: picture k has luma 16 + 8k (YUV processing on, so
// the level comes out unchanged in all three colours).
struct Pictures {
  std::vector<uint8_t> y, c;
  Mpeg2Picture pic;
  Pictures() : y(static_cast<size_t>(kW) * kH), c(static_cast<size_t>(kW) * kH / 4, 128) {
    pic.planes[0] = y.data();
    pic.planes[1] = pic.planes[2] = c.data();
    pic.strides[0] = kW;
    pic.strides[1] = pic.strides[2] = kW / 2;
    pic.width = kW;
    pic.height = kH;
  }
  const Mpeg2Picture& number(int k) {
    std::fill(y.begin(), y.end(), static_cast<uint8_t>(16 + 8 * k));
    return pic;
  }
  static int levelOf(int picture) { return 16 + 8 * picture; }
};

struct LoopRig {
  ProcessingOptions options;
  JobState job;
  SourceKind source;
  FrameStore frames;
  Mpeg2Worker worker;
  Mpeg2MovieReader reader{worker};
  FakeWriter writer;
  RecordingSink sink;
  ModeContext ctx{options, job, source, frames, reader, writer, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  CadenceState cadence;
  DecodedFrameOutput output;
  std::vector<int64_t> soundSteps;

  LoopRig() {
    installMessageSink(&sink);
    source.sourceIsMpeg2 = 1;
    options.yuvProcessing = 1;
    ctx.sound.copy = [this](int64_t n) {
      soundSteps.push_back(n);
      return 1;
    };
  }
  ~LoopRig() { installMessageSink(nullptr); }

  // Runs pictures with the given field flags through mode, in one run or, as a two-pass removal
  // does, in a pre-pass and an output pass of the same loop; returns the frames written as the
  // numbers of the pictures they show (-1 for a level no picture has).
  std::vector<int> run(int mode, const std::vector<int>& flags, int passes = 1) {
    EXPECT_TRUE(allocateFrameStores(frames));
    DecodedOutputSetup out;
    out.form = AviOutputForm::UncompressedRgb;
    out.width = kW;
    out.height = kH;
    EXPECT_TRUE(output.begin(writer, out));
    Mpeg2ProcessingSetup setup;
    setup.mode = mode;
    setup.stretchNumerator = 48000LL * 1001;
    setup.stretchDenominator = 30000;
    Mpeg2ProcessingLoop loop(ctx, cadence, output, setup, kYuvCoefficientsYuvOn);
    Mpeg2SequenceInfo seq;
    seq.width = kW;
    seq.height = kH;
    for (int pass = 1; pass <= passes; ++pass) {
      if (passes == 2) cadence.passCounter = pass == 1 ? 2 : 1;
      EXPECT_TRUE(loop.beginRun(seq));
      // Each pass decodes into pictures of its own: nothing of the earlier pass is read again.
      Pictures pictures;
      for (size_t k = 0; k < flags.size(); ++k) {
        Mpeg2Frame f;
        f.picture = &pictures.number(static_cast<int>(k));
        f.index = static_cast<int64_t>(k);
        f.fieldFlags = flags[k];
        f.totalBytes = 100;
        EXPECT_TRUE(loop.takeFrame(f));
      }
      loop.endRun(kMpeg2EndOfData);
      if (pass == 1 && passes == 2) prePassFrames = writer.firstBlue.size();
    }
    filmFlags = loop.fieldCadence().filmFlagCount();
    std::vector<int> shown;
    for (int b : writer.firstBlue)
      shown.push_back(b >= 16 && (b - 16) % 8 == 0 ? (b - 16) / 8 : -1);
    return shown;
  }
  int64_t filmFlags = 0;
  size_t prePassFrames = 0;  // frames written by the pre-pass of a two-pass run
};

// Soft 3:2 flags (top first, repeat): 11, 00, 01, 10, 11, ... - the frames are the film's.
std::vector<int> softPulldownFlags(int pictures) {
  std::vector<int> flags;
  for (int k = 0; k < pictures; ++k) flags.push_back((3 + k) & 3);
  return flags;
}

std::vector<int> upTo(int n) {
  std::vector<int> v;
  for (int k = 0; k < n; ++k) v.push_back(k);
  return v;
}

TEST(Mpeg2ProcessingLoop, EveryPictureOnceAndInStepWithTheSound) {
  struct Case {
    int mode;
    int pictures;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {kMpeg2NoProcessing, 7, upTo(7)},
      // Deinterlacing looks one picture ahead, yet each output frame shows its own picture,
      // the first and the last included.
      {kMpeg2Deinterlace, 7, upTo(7)},
  };
  for (const Case& c : cases) {
    LoopRig rig;
    rig.options.deinterlace = c.mode == kMpeg2Deinterlace;
    EXPECT_EQ(rig.run(c.mode, std::vector<int>(static_cast<size_t>(c.pictures), 0)), c.shown)
        << "mode " << c.mode;
    // One stretch of 1601.6 samples per frame, the fractions carried: 7 frames make 11211.
    ASSERT_EQ(rig.soundSteps.size(), 7u);
    int64_t total = 0;
    for (int64_t n : rig.soundSteps) total += n;
    EXPECT_EQ(total, 7 * 48000LL * 1001 / 30000);
    EXPECT_EQ(rig.soundSteps[0], 1601);
    EXPECT_EQ(rig.soundSteps[1], 1602);
    EXPECT_EQ(rig.job.progress().text, "Processing frame 7...");
  }
}

TEST(Mpeg2ProcessingLoop, GroupsOfFiveBecomeFour) {
  struct Case {
    int pictures;
    size_t frames;
    size_t stretches;
  };
  // Pictures 0-4 go out when picture 5 arrives, 5-9 when 10 does; a last whole group is
  // written at the end of the data, a last partial one (10, 11) cannot be.
  const Case cases[] = {{12, 8, 10}, {10, 8, 10}, {4, 0, 0}};
  for (const Case& c : cases) {
    LoopRig rig;
    rig.options.convert60iTo24p = 1;
    const auto shown = rig.run(kMpeg2To24p, std::vector<int>(static_cast<size_t>(c.pictures), 0));
    EXPECT_EQ(shown.size(), c.frames) << c.pictures << " pictures";
    EXPECT_EQ(rig.soundSteps.size(), c.stretches) << c.pictures << " pictures";
    EXPECT_EQ(rig.filmFlags, 0);
  }
}

TEST(Mpeg2ProcessingLoop, TheStreamsOwnCadenceIsPassedFourAtATime) {
  LoopRig rig;
  rig.options.remove32 = 1;
  const auto shown = rig.run(kMpeg2Remove32, softPulldownFlags(9));
  EXPECT_EQ(shown, upTo(8));
  EXPECT_EQ(rig.filmFlags, 8);
  // Five stretches of a 29.97 frame per four film frames.
  EXPECT_EQ(rig.soundSteps.size(), 10u);
}

// The preview sees every frame written, in order, as the bottom-up bitmap a window paints.
TEST(Mpeg2ProcessingLoop, ThePreviewSeesEveryFrameInOrder) {
  LoopRig rig;
  std::vector<int> previews;
  rig.ctx.hooks.showFrame = [&](int width, int height, const uint8_t* bgr) {
    EXPECT_EQ(width, kW);
    EXPECT_EQ(height, kH);
    previews.push_back(bgr[0]);
  };
  EXPECT_EQ(rig.run(kMpeg2NoProcessing, std::vector<int>(5, 0)), upTo(5));
  ASSERT_EQ(previews.size(), 5u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(previews[static_cast<size_t>(k)], Pictures::levelOf(k));
}

// The pre-pass of two-pass removal looks at every group and writes nothing; its progress says
// which pass runs.
TEST(Mpeg2ProcessingLoop, PrePassWritesNothing) {
  LoopRig rig;
  rig.options.remove32 = 1;
  rig.cadence.passCounter = 2;
  EXPECT_TRUE(rig.run(kMpeg2Remove32, std::vector<int>(12, 0)).empty());
  EXPECT_TRUE(rig.soundSteps.empty());
  EXPECT_EQ(rig.job.progress().text, "Pre-Processing, Check pulldown frame 12...");
}

// Two-pass removal runs the same loop twice over the stream: the pre-pass writes nothing and
// moves no sound, the output pass writes what one pass would, the pictures of the stream's own
// cadence too.
TEST(Mpeg2ProcessingLoop, TwoPassesWriteOnlyInTheOutputPass) {
  struct Case {
    const char* name;
    int mode;
    std::vector<int> flags;
  };
  const Case cases[] = {
      {"3:2 in the pictures", kMpeg2Remove32, std::vector<int>(12, 0)},
      {"2:3:3:2 in the pictures", kMpeg2Remove2332, std::vector<int>(12, 0)},
      {"3:2 flags of the stream", kMpeg2Remove32, softPulldownFlags(9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRig one;
    LoopRig two;
    for (LoopRig* rig : {&one, &two}) {
      rig->options.remove32 = c.mode == kMpeg2Remove32;
      rig->options.remove2332 = c.mode == kMpeg2Remove2332;
      rig->options.twoPassRemoval = rig == &two;
    }
    const auto single = one.run(c.mode, c.flags);
    const auto twice = two.run(c.mode, c.flags, 2);
    EXPECT_EQ(two.prePassFrames, 0u);
    ASSERT_EQ(single.size(), 8u);
    ASSERT_EQ(twice.size(), single.size());
    for (int k : twice) EXPECT_GE(k, 0);
    // The stream's own cadence is not detected: both runs pass the same pictures.
    if (c.flags[0] != 0) {
      EXPECT_EQ(twice, single);
    }
    EXPECT_EQ(two.soundSteps, one.soundSteps);
    EXPECT_EQ(two.job.progress().text,
              "Processing frame " + std::to_string(c.flags.size()) + "...");
  }
}

TEST(Mpeg2ProcessingLoop, PicturesLargerThanTheStoresAreRefused) {
  LoopRig rig;
  ASSERT_TRUE(allocateFrameStores(rig.frames));
  Mpeg2ProcessingLoop loop(rig.ctx, rig.cadence, rig.output, Mpeg2ProcessingSetup{},
                           kYuvCoefficientsYuvOn);
  Mpeg2SequenceInfo seq;
  seq.width = 2048;
  seq.height = 1536;
  EXPECT_FALSE(loop.beginRun(seq));
  ASSERT_EQ(rig.sink.entries.size(), 1u);
  EXPECT_EQ(rig.sink.entries[0].text,
            "Cannot process this MPEG-2 stream: its pictures of 2048 x 1536 are larger than the "
            "frame stores hold");
}

TEST(Mpeg2FieldCadence, FilmFlagsAndParityMarks) {
  struct Case {
    std::vector<int> flags;
    std::string marks;  // n normal, d drop, r repeat
    int64_t filmFlags;
  };
  const Case cases[] = {
      {{3, 0, 1, 2, 3, 0, 1, 2}, "nnnnnnnn", 7},
      // Plain interlaced pictures: the even count runs ahead by 3, then by 5 after the first
      // correction.
      {{0, 0, 0, 0, 0, 0, 0, 0}, "nndnnnnd", 0},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1}, "nnrnnnnrn", 0},
      // The pattern broken in the middle counts the rest as others.
      {{3, 0, 2, 3, 0}, "nnnnn", 3},
  };
  for (const Case& c : cases) {
    Mpeg2FieldCadence fc;
    std::string marks;
    for (size_t k = 0; k < c.flags.size(); ++k) {
      const Mpeg2PictureMark m = fc.take(static_cast<int64_t>(k), c.flags[k]);
      marks += m == Mpeg2PictureMark::kDrop ? 'd' : m == Mpeg2PictureMark::kRepeat ? 'r' : 'n';
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(fc.filmFlagCount(), c.filmFlags);
  }
}

}  // namespace
}  // namespace kelvo::test
