// The check a P2 clip passes before its output starts: a video file or an audio file cut short
// is refused, naming the file; with salvage the frames whose picture and sound are both whole
// are kept, with a notice, and no sound behind them is handed on. Crafted DVCPRO50 clips of
// ten frames at 25 frames a second, their sound in two audio files.
#include "modes/mxf_source_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "modes/mxf_movie_reader.h"
#include "tests/support/mxf_bytes.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

constexpr int64_t kFrameBytes = 288000;  // DVCPRO50, 625 lines
constexpr int64_t kSoundBytes = 3840;    // one frame of 48 kHz 16-bit mono at 25 frames/s

struct Messages {
  RecordingSink sink;
  Messages() { installMessageSink(&sink); }
  ~Messages() { installMessageSink(nullptr); }
};

struct SoundCollector : MovieSoundSink {
  size_t bytes = 0;
  bool soundBlock(const uint8_t*, size_t size) override {
    bytes += size;
    return true;
  }
};

// A file whose essence packet states stated units of unit bytes but holds only present units.
std::string cutTo(const std::string& file, int64_t stated, double present, int64_t unit) {
  return file.substr(0, file.size() - static_cast<size_t>((stated - present) * unit));
}

struct Case {
  const char* label;
  double video;            // frames present of the 10 stated
  int64_t soundStated[2];  // frames of sound each audio file states
  double soundPresent[2];  // and holds
  const char* refusal;     // the refusal's start; empty: none
  int cutFile;             // the file it names: 0 video, 1 and 2 the audio files
  int64_t salvaged;        // frames kept with salvage; 0: refused all the same
};

TEST(MxfSourceChecks, CutFilesAreRefusedOrSalvagedToTheirWholeFrames) {
  const Case cases[] = {
      {"whole", 10, {10, 10}, {10, 10}, "", 0, 10},
      {"video cut",
       6.5,
       {10, 10},
       {10, 10},
       "MXF video file is cut short: it holds 6 of the 10 frames it states: ",
       0,
       6},
      {"second audio file cut",
       10,
       {10, 10},
       {10, 4.5},
       "MXF audio file is cut short: it holds the sound of 4 of the clip's 10 frames: ",
       2,
       4},
      // Cut behind the sound the pictures need: every frame keeps its sound.
      {"audio cut behind the pictures' sound", 10, {12, 10}, {10.5, 10}, "", 0, 10},
      // Whole, but stating less sound than the pictures last: as it was recorded.
      {"audio shorter than the pictures", 10, {8, 10}, {8, 10}, "", 0, 10},
      {"video and audio cut",
       6.5,
       {10, 10},
       {3.5, 10},
       "MXF video file is cut short: it holds 6 of the 10 frames it states: ",
       0,
       3},
      {"cut inside the first frame",
       0.5,
       {10, 10},
       {10, 10},
       "MXF video file is cut short: it holds 0 of the 10 frames it states: ",
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    PictureItems picture;
    picture.storedHeight = 288;
    picture.rateNum = 25;
    picture.rateDen = 1;
    std::string essence;
    for (int i = 0; i < 10; ++i) essence += difFrame(kFrameBytes, i);
    std::vector<std::string> paths{dir.file("0001AB.MXF"), dir.file("0001AB00.MXF"),
                                   dir.file("0001AB01.MXF")};
    writeFile(paths[0], cutTo(p2VideoFile(pictureDescriptorValue(picture), essence), 10, c.video,
                              kFrameBytes));
    for (int f = 0; f < 2; ++f) {
      const int64_t stated = c.soundStated[f];
      const std::string sound =
          p2AudioFile(soundDescriptorValue(25, 1, stated, 16),
                      std::string(static_cast<size_t>(stated * kSoundBytes), 'a'));
      writeFile(paths[static_cast<size_t>(f) + 1],
                cutTo(sound, stated, c.soundPresent[f], kSoundBytes));
    }

    for (const bool salvage : {false, true}) {
      SCOPED_TRACE(salvage ? "with salvage" : "without salvage");
      Messages messages;
      MxfMovieReader reader;
      ASSERT_EQ(reader.open(paths[0]), "");
      MxfOpenInfo info;
      for (int f = 1; f <= 2; ++f)
        ASSERT_EQ(
            openMxf(reader.source(), paths[static_cast<size_t>(f)], info, MxfOpenPurpose::kAudio),
            kMxfAudioFile);
      reader.setSoundFromAudioFiles(true);
      const std::string refusal = reader.check(salvage);
      const bool refused = *c.refusal != '\0' && (!salvage || c.salvaged == 0);
      if (refused) {
        EXPECT_EQ(refusal, c.refusal + paths[static_cast<size_t>(c.cutFile)]);
        EXPECT_TRUE(messages.sink.entries.empty());
        continue;
      }
      ASSERT_EQ(refusal, "");
      EXPECT_EQ(reader.frameCount(), c.salvaged);
      const bool noticed = salvage && *c.refusal != '\0';
      ASSERT_EQ(messages.sink.entries.size(), noticed ? 1u : 0u);
      if (noticed) {
        EXPECT_FALSE(messages.sink.entries[0].isError);
        // (Outside a batch a notice asks to press OK.)
        EXPECT_EQ(messages.sink.entries[0].text.rfind(
                      "Salvaged " + std::to_string(c.salvaged) +
                          " whole frames up to the damage (the header names 10 frames)",
                      0),
                  0u)
            << messages.sink.entries[0].text;
        // The sound behind the last whole frame belongs to the frames dropped.
        SoundCollector behind;
        EXPECT_TRUE(reader.transferRemainingSound(behind));
        EXPECT_EQ(behind.bytes, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace kelvo::test
