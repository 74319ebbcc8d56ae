// 2:3:3:2 removal of a camera clip through the 24P editing loop: the third of every five frames
// goes, the clip's tail is completed from its last frame, every frame's sound is written once,
// and a stop or a read error ends the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "modes/mode_messages.h"
#include "modes/process_pulldown.h"
#include "tests/modes/scripted_movie.h"

namespace kelvo {
namespace {

using test::Bytes;

constexpr int kW = 720;
constexpr int kH = 480;

// Stored DV frames, each marked with its frame number (passed through, they are never decoded).
std::vector<Bytes> markedFrames(int count) {
  std::vector<Bytes> v;
  for (int i = 0; i < count; ++i) v.push_back(Bytes(120000, static_cast<uint8_t>(i + 1)));
  return v;
}

struct Clip : test::ScriptedJob {
  explicit Clip(int frames) : ScriptedJob(kW, kH, MovieCodec::Dv) {
    source = SourceKind{};
    source.sourceIsMxf = 1;
    options.remove2332 = 1;
    ctx.aviOutput.form = AviOutputForm::DvAvi;
    ctx.aviOutput.codecType = kCodecDvNtsc;
    reader.samples = markedFrames(frames);
  }
  // The frame numbers of the written frames.
  std::vector<int> written() const {
    std::vector<int> v;
    for (const Bytes& f : writer.frames) v.push_back(f.empty() ? -1 : f[0] - 1);
    return v;
  }
};

TEST(PulldownMxf, KeepsFramesOneTwoFourAndFiveOfEachGroupAndTheSoundOfAll) {
  struct Case {
    int frames;
    std::vector<int> written;
  };
  const Case cases[] = {
      {10, {0, 1, 3, 4, 5, 6, 8, 9}},
      // A tail shorter than a group is completed from the clip's last frame.
      {7, {0, 1, 3, 4, 5, 6, 6, 6}},
      {1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    Clip j(c.frames);
    ASSERT_EQ(processPulldown(j.ctx, kH, kW), 1) << j.messages();
    EXPECT_EQ(j.messages(), "");
    EXPECT_EQ(j.written(), c.written);
    for (bool passed : j.writer.passedThrough) EXPECT_TRUE(passed);
    // Each frame's sound once (none for the repeats), then what lies after the last frame.
    EXPECT_EQ(test::soundNumbers(j.writer.sound), test::allSoundNumbers(c.frames));
  }
}

TEST(PulldownMxf, AStopOrAReadErrorInAGroupWritesNoneOfItsFrames) {
  {
    Clip j(10);
    j.reader.stopAt = 7;  // the stop comes while the second group is read
    EXPECT_EQ(processPulldown(j.ctx, kH, kW), 1) << j.messages();
    EXPECT_EQ(j.written(), (std::vector<int>{0, 1, 3, 4}));
  }
  {
    Clip j(10);
    j.reader.failAt = 6;
    EXPECT_EQ(processPulldown(j.ctx, kH, kW), 0);
    EXPECT_EQ(j.messages(), std::string("error: ") + kMsgAviFrameError + "\n");
    EXPECT_EQ(j.written(), (std::vector<int>{0, 1, 3, 4}));
  }
}

}  // namespace
}  // namespace kelvo
