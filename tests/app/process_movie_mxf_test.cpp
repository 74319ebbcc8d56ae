// The per-file driver's MXF steps: opening a clip through OpenMovie and closing it with
// CloseMovie, the output timing and codec a clip gives, the search for its audio files, the
// compression settings of the first entry, and the DVCPRO50 AVI output of 50 Mbit/s clips.
#include "app/process_movie_mxf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/engine.h"
#include "modes/make_video_track.h"
#include "core/messages.h"
#include "tests/support/mxf_bytes.h"
#include "tests/support/p2_clips.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::TempDir;

struct Messages {
  RecordingSink sink;
  Messages() { installMessageSink(&sink); }
  ~Messages() { installMessageSink(nullptr); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& e : sink.entries) out.push_back(e.text);
    return out;
  }
};

// A crafted clip of 10 frames: DV-DIF blocks of the given size behind a picture descriptor.
std::string craftedClip(const TempDir& dir, uint32_t width, uint32_t storedHeight,
                        uint32_t rateNum, uint32_t rateDen, int64_t frameBytes,
                        const std::string& timecodePack = "") {
  test::PictureItems p;
  p.width = width;
  p.storedHeight = storedHeight;
  p.rateNum = rateNum;
  p.rateDen = rateDen;
  p.duration = 10;
  std::string essence;
  for (int i = 0; i < 10; ++i) essence += test::difFrame(frameBytes, i, i == 0 ? timecodePack : "");
  std::filesystem::create_directories(dir.path() / "CONTENTS" / "VIDEO");
  const std::string path = (dir.path() / "CONTENTS" / "VIDEO" / "0001AB.MXF").string();
  test::writeFile(path, test::p2VideoFile(test::pictureDescriptorValue(p), essence));
  return path;
}

TEST(MxfOpenMovie, OpensTheClipAndCloseMovieClosesIt) {
  TempDir dir;
  const std::string path = craftedClip(dir, 720, 240, 30000, 1001, 120000);
  Messages messages;
  CQuickTime engine;
  ASSERT_EQ(engine.openMovie(path), 1);
  EXPECT_TRUE(messages.texts().empty());
  EXPECT_EQ(engine.source().sourceIsMxf, 1);
  EXPECT_EQ(engine.source().sourceExternalDecode, 1);
  EXPECT_EQ(engine.source().sourceViaQuickTime, 0);
  EXPECT_EQ(engine.job().roundedFrameRate, 30);
  EXPECT_TRUE(engine.movieOpen());
  EXPECT_EQ(engine.records().mxfReader.formatCode(), kMxfFormatDvNtsc);
  engine.closeMovie();
  EXPECT_FALSE(engine.records().mxfReader.source().videoFile.isOpen());
  EXPECT_FALSE(engine.movieOpen());

  // A picture size no decoder takes is refused when it is opened.
  const std::string odd = craftedClip(dir, 640, 240, 30000, 1001, 120000);
  EXPECT_EQ(engine.openMovie(odd), 0);
  EXPECT_EQ(messages.texts(), std::vector<std::string>{kMxfUnsupportedSizeText});
  EXPECT_EQ(engine.source().sourceIsMxf, 0);
  EXPECT_FALSE(engine.movieOpen());
}

// What one entry's options make of one clip.
struct TimingCase {
  const char* name;
  uint32_t width, storedHeight, rateNum, rateDen;
  int64_t frameBytes;
  std::function<void(ProcessingOptions&)> set;
  int timeScale, frameDuration;
  FourCC codec;
  std::vector<std::string> notices;
};

TEST(MxfPrepareSource, TimingCodecAndWarnings) {
  const std::string silent720 =
      "WARNING: could not find the Audio MXF files, for example\n";  // the clip has none
  // The crafted frames carry no sound in their audio blocks: the clips that keep their sound
  // there say that the output will be silent.
  const std::string silentFrames = "WARNING: the frames of the MXF clip\n";
  const TimingCase cases[] = {
      {"NTSC 60i with 2:3:3:2 removal", 720, 240, 30000, 1001, 120000,
       [](ProcessingOptions& o) { o.remove2332 = 1; }, 30000, 1001, FourCC("dvc "),
       {silentFrames}},
      {"PAL at 25 with 60i to 24P", 720, 288, 25, 1, 144000,
       [](ProcessingOptions& o) { o.convert60iTo24p = 1; }, 2500, 100, "dvcp",
       {kTextMxfNon60i, silentFrames}},
      {"PAL at 25 without a 24P option", 720, 288, 25, 1, 144000, [](ProcessingOptions&) {},
       2500, 100, FourCC("dvcp"), {silentFrames}},
      {"NTSC resized to 720 x 576", 720, 240, 30000, 1001, 120000,
       [](ProcessingOptions& o) {
         o.resizeEnabled = 1;
         o.resizeWidth = 720;
         o.resizeHeight = 576;
       },
       30000, 1001, FourCC("dvcp"), {silentFrames}},
      {"a resize with user compression keeps the clip's codec", 720, 240, 30000, 1001, 120000,
       [](ProcessingOptions& o) {
         o.resizeEnabled = 1;
         o.resizeWidth = 720;
         o.resizeHeight = 576;
         o.userSelectsCompression = 1;
       },
       30000, 1001, FourCC("dvc "), {silentFrames}},
      {"DVCPRO HD 1080 at 29.97", 1920, 540, 30000, 1001, 480000, [](ProcessingOptions&) {},
       30000, 1001, FourCC("AVd1"), {silentFrames}},
      {"DVCPRO HD 720 at 59.94 keeps its sound in its frames", 1280, 720, 60000, 1001, 240000,
       [](ProcessingOptions& o) { o.remove32 = 1; }, 60000, 1001, FourCC("AVd1"),
       {kTextMxfNon60i, silentFrames}},
      {"DVCPRO HD 720 at 50 looks for its audio files", 1280, 720, 50, 1, 288000,
       [](ProcessingOptions&) {}, 5000, 100, FourCC("AVd1"), {silent720}},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path =
        craftedClip(dir, c.width, c.storedHeight, c.rateNum, c.rateDen, c.frameBytes);
    ProcessingOptions options;
    c.set(options);
    JobState job;
    job.outputIsAvi = 1;
    StandardCompressionSettings compression;
    MxfMovieReader reader;
    MxfEntryPlan plan;
    Messages messages;
    ASSERT_EQ(prepareMxfSource(reader, path, options, job, compression, {}, plan), 1);
    EXPECT_EQ(job.outputTimeScale, c.timeScale);
    EXPECT_EQ(job.outputFrameDuration, c.frameDuration);
    EXPECT_EQ(job.outputCodecType, c.codec);
    const auto texts = messages.texts();
    ASSERT_EQ(texts.size(), c.notices.size());
    for (size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(texts[i].rfind(c.notices[i], 0), 0u) << texts[i];
    EXPECT_EQ(job.stopRequest, 0);
  }
}

// The start timecode of the clip's first frame, its frame number scaled to 24 for 24P output.
TEST(MxfPrepareSource, StartTimecode) {
  TempDir dir;
  const std::string path =
      craftedClip(dir, 720, 240, 30000, 1001, 120000, std::string("\x13\x15\x30\x45\x01", 5));
  for (int remove2332 : {0, 1}) {
    SCOPED_TRACE(remove2332);
    ProcessingOptions options;
    options.remove2332 = remove2332;
    JobState job;
    StandardCompressionSettings compression;
    MxfMovieReader reader;
    MxfEntryPlan plan;
    ASSERT_EQ(prepareMxfSource(reader, path, options, job, compression, {}, plan), 1);
    ASSERT_TRUE(plan.startTimecode.found);
    EXPECT_EQ(plan.startTimecode.hours, 1);
    EXPECT_EQ(plan.startTimecode.minutes, 45);
    EXPECT_EQ(plan.startTimecode.seconds, 30);
    EXPECT_EQ(plan.startTimecode.frames, remove2332 ? 12 : 15);
  }
}

TEST(MxfPrepareSource, CompressionSettingsOnTheFirstMovieEntryOnly) {
  TempDir dir;
  const std::string path = craftedClip(dir, 720, 240, 30000, 1001, 120000);
  ProcessingOptions options;
  options.userSelectsCompression = 1;
  StandardCompressionSettings compression;
  int asked = 0;
  MxfDriverHooks hooks;
  hooks.chooseCompression = [&](StandardCompressionSettings& s) {
    ++asked;
    s.codecType = FourCC("jpeg");
    return asked == 1;
  };
  MxfMovieReader reader;
  MxfEntryPlan plan;
  for (int index : {1, 2}) {
    JobState job;
    job.batchIndex = index;
    ASSERT_EQ(prepareMxfSource(reader, path, options, job, compression, hooks, plan), 1) << index;
  }
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(compression.codecType, FourCC("jpeg"));

  // Cancelled: the job stops, nothing stays open.
  JobState job;
  job.batchIndex = 0;
  EXPECT_EQ(prepareMxfSource(reader, path, options, job, compression, hooks, plan), 0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(job.stopRequest, 1);
  EXPECT_FALSE(reader.source().videoFile.isOpen());
}

// A DVCPRO50 clip with its audio files in the AUDIO folder, beside the video file, or nowhere.
TEST(MxfPrepareSource, AudioFileSearch) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  const test::P2ClipSpec& spec = test::p2ClipKinds()[3];
  ASSERT_EQ(spec.formatCode, kMxfFormatDv50Ntsc);
  struct Case {
    const char* name;
    test::P2AudioPlace place;
    bool found;
  };
  for (const Case& c : {Case{"AUDIO folder", test::P2AudioPlace::AudioFolder, true},
                        Case{"beside the video file", test::P2AudioPlace::BesideVideo, true},
                        Case{"missing", test::P2AudioPlace::Missing, false}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::P2Clip clip;
    std::string why;
    ASSERT_TRUE(test::makeP2Clip(spec, dir.path().string(), "0003CD", c.place, clip, why)) << why;
    ProcessingOptions options;
    JobState job;
    job.outputIsAvi = 1;
    StandardCompressionSettings compression;
    MxfMovieReader reader;
    MxfEntryPlan plan;
    Messages messages;
    ASSERT_EQ(prepareMxfSource(reader, clip.videoPath, options, job, compression, {}, plan), 1);
    EXPECT_TRUE(plan.soundFromAudioFiles);
    EXPECT_EQ(plan.audioFilesFound, c.found);
    EXPECT_EQ(reader.source().audioFileCount, c.found ? 2 : 0);
    EXPECT_EQ(reader.format().sound.channels, c.found ? 2 : 0);
    EXPECT_EQ(plan.hasSound, c.found);
    EXPECT_EQ(plan.sound.channels, 2);
    EXPECT_EQ(job.outputCodecType, FourCC("dv50"));
    if (c.found) {
      EXPECT_TRUE(messages.texts().empty());
    } else {
      const std::string beside = (dir.path() / "CONTENTS" / "VIDEO" / "0003CD00.MXF").string();
      EXPECT_EQ(messages.texts(),
                std::vector<std::string>{"WARNING: could not find the Audio MXF files, for "
                                         "example\n" +
                                         beside +
                                         "\nfor this clip-- Output Movie will be silent.\n\nPress OK to continue."});
    }
    finishMxfSource(reader);
    EXPECT_EQ(reader.source().audioFileCount, 0);
    EXPECT_FALSE(reader.source().videoFile.isOpen());
  }
}

// The audio files are tried as a pair: one of them alone is not the clip's sound, and a video
// file in the AUDIO folder is not taken for one.
TEST(MxfAudioFileSearch, BothFilesMustBeAudio) {
  TempDir dir;
  const std::string video = craftedClip(dir, 720, 240, 30000, 1001, 240000);
  const std::string sound =
      test::p2AudioFile(test::soundDescriptorValue(30000, 1001, 10, 16), std::string(32032, '\1'));
  std::filesystem::create_directories(dir.path() / "CONTENTS" / "AUDIO");
  const std::string audio00 = (dir.path() / "CONTENTS" / "AUDIO" / "0001AB00.MXF").string();
  const std::string audio01 = (dir.path() / "CONTENTS" / "AUDIO" / "0001AB01.MXF").string();
  const std::string beside00 = (dir.path() / "CONTENTS" / "VIDEO" / "0001AB00.MXF").string();
  const std::string beside01 = (dir.path() / "CONTENTS" / "VIDEO" / "0001AB01.MXF").string();
  Messages messages;
  MxfSource src;
  std::string tried;

  test::writeFile(audio00, sound);
  EXPECT_FALSE(findMxfAudioFiles(src, video, tried));
  EXPECT_EQ(src.audioFileCount, 0);
  EXPECT_EQ(tried, beside00);

  test::writeFile(audio01, test::readFile(video));
  EXPECT_FALSE(findMxfAudioFiles(src, video, tried));
  EXPECT_EQ(src.audioFileCount, 0);

  test::writeFile(beside00, sound);
  test::writeFile(beside01, sound);
  EXPECT_TRUE(findMxfAudioFiles(src, video, tried));
  EXPECT_EQ(src.audioFileCount, 2);
  EXPECT_TRUE(messages.texts().empty());
}

TEST(MxfDvcpro50AviOutput, OnlyFiftyMegabitClipsWithoutUserCompression) {
  struct Case {
    const char* name;
    int formatCode;
    int outputIsAvi;
    int userCompression;
    bool taken;
    int height;
    uint32_t imageSize;
  };
  const Case cases[] = {
      {"NTSC DVCPRO50", kMxfFormatDv50Ntsc, 1, 0, true, 480, 240000},
      {"PAL DVCPRO50", kMxfFormatDv50Pal, 1, 0, true, 576, 288000},
      {"user compression comes first", kMxfFormatDv50Ntsc, 1, 1, false, 0, 0},
      {"movie output", kMxfFormatDv50Pal, 0, 0, false, 0, 0},
      {"DV25", kMxfFormatDvNtsc, 1, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MxfEntryPlan plan;
    plan.formatCode = c.formatCode;
    ProcessingOptions options;
    options.userSelectsCompression = c.userCompression;
    JobState job;
    job.outputIsAvi = c.outputIsAvi;
    job.defaultDvAvi = 1;
    MovieOutputSpec spec;
    AviOutputSetup output;
    EXPECT_EQ(mxfDvcpro50AviOutput(plan, options, job, spec, output), c.taken);
    EXPECT_EQ(job.defaultDvAvi, c.taken ? 0 : 1);
    if (!c.taken) continue;
    EXPECT_EQ(spec.form, MovieOutputForm::Compressed);
    EXPECT_EQ(spec.compression, FourCC("dv50"));
    EXPECT_EQ(spec.width, 720);
    EXPECT_EQ(spec.height, c.height);
    EXPECT_EQ(spec.imageSize, c.imageSize);
    EXPECT_EQ(output.form, AviOutputForm::DvAvi);
    EXPECT_EQ(output.codecType, FourCC("dv50"));
  }
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// The driver's steps around the loop for an MXF clip into an AVI output: the source prepared,
// the output begun with the clip's timing and sound, the progressive loop run, the output
// finished. The output holds every frame and the clip's sound as it was made.
struct LoopCase {
  size_t kind;  // index into the clip kinds
  AviOutputForm form;
  FourCC codecType;
};

class MxfThroughTheLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(MxfThroughTheLoop, EveryFrameAndTheSoundReachTheAvi) {
  if (!test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  const LoopCase& c = GetParam();
  const test::P2ClipSpec& spec = test::p2ClipKinds()[c.kind];
  TempDir dir;
  test::P2Clip clip;
  std::string why;
  ASSERT_TRUE(test::makeP2Clip(spec, dir.path().string(), "0004EF",
                               test::P2AudioPlace::AudioFolder, clip, why))
      << why;

  Messages messages;
  ProcessingOptions options;
  JobState job;
  job.outputIsAvi = 1;
  job.defaultDvAvi = 1;
  SourceKind source;
  source.sourceIsMxf = source.sourceExternalDecode = 1;
  FrameStore frames;
  ASSERT_TRUE(allocateFrameStores(frames));
  MxfMovieReader reader;
  AviWriter writer;
  AviMovieWriter movieWriter{writer};
  StandardCompressionSettings compression;
  MxfEntryPlan plan;
  ASSERT_EQ(prepareMxfSource(reader, clip.videoPath, options, job, compression, {}, plan), 1);

  MovieOutputSpec out;
  AviOutputSetup avi;
  if (!mxfDvcpro50AviOutput(plan, options, job, out, avi)) {
    avi.form = c.form;
    avi.codecType = c.codecType;
    avi.width = spec.width;
    avi.height = spec.height;
    out.form = c.form == AviOutputForm::DvAvi ? MovieOutputForm::Dv : MovieOutputForm::Uncompressed;
    out.width = spec.width;
    out.height = spec.height;
  }
  EXPECT_EQ(avi.form, c.form);
  out.rate = static_cast<uint32_t>(job.outputTimeScale);
  out.scale = static_cast<uint32_t>(job.outputFrameDuration);
  out.frameCount = static_cast<uint32_t>(reader.frameCount());
  out.sound = plan.sound;
  EXPECT_TRUE(plan.hasSound);
  const std::string output = dir.file("newmovie.avi");
  ASSERT_TRUE(movieWriter.begin(output, out));
  ModeContext ctx{options, job, source, frames, reader, movieWriter, clip.videoPath,
                  dir.path().string() + "/", output, output, {}, compression, avi, {}, {}};
  ctx.sound.readerPasses = true;
  ctx.sound.outputAudioRate = 48000;
  EXPECT_EQ(makeVideoTrack(ctx, spec.height, spec.width), 1);
  EXPECT_TRUE(movieWriter.finish());
  finishMxfSource(reader);
  EXPECT_TRUE(messages.texts().empty()) << messages.texts().front();

  struct Collect : AviAudioSink {
    std::string bytes;
    bool audioChunk(FourCC, const uint8_t* data, size_t size) override {
      bytes.append(reinterpret_cast<const char*>(data), size);
      return true;
    }
  } sound;
  AviSource result;
  uint32_t count = 0;
  int continuation = 0;
  ASSERT_EQ(result.openAviSource(output, count, continuation), 0);
  EXPECT_EQ(count, static_cast<uint32_t>(spec.frames));
  EXPECT_EQ(static_cast<int>(result.width()), spec.width);
  EXPECT_EQ(static_cast<int>(result.height()), spec.height);
  std::vector<uint8_t> frame(kFrameBytes);
  for (uint32_t i = 0; i < count; ++i)
    EXPECT_GT(result.readAviFrame(frame.data(), frame.size(), &sound), 0) << "frame " << i;
  result.transferAviAudio(sound);
  EXPECT_EQ(sound.bytes.size(), clip.sound.size());
  EXPECT_TRUE(sound.bytes == clip.sound);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, MxfThroughTheLoop,
    ::testing::Values(LoopCase{0, AviOutputForm::DvAvi, FourCC("dvc ")},
                      LoopCase{3, AviOutputForm::DvAvi, FourCC("dv50")},
                      LoopCase{5, AviOutputForm::UncompressedRgb, FourCC()}),
    [](const auto& info) { return std::string(test::p2ClipKinds()[info.param.kind].name); });

}  // namespace
}  // namespace kelvo
