// The MPEG-2 branch of the driver on streams made by ffmpeg, through to DV-AVI files that
// ffprobe reads back: frame counts, size, the sound's length against the pictures', the work
// files of a transport stream's sound, and the refusals.
#include "app/process_movie_mpeg2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/engine.h"
#include "app/mpeg2_movie.h"
#include "containers/mpeg2/mpeg2_movie_reader.h"
#include "core/messages.h"
#include "modes/mov_movie_writer.h"
#include "tests/containers/mpeg2/mpeg2_streams.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

std::string probe(const std::string& path, const std::string& stream, const std::string& entries) {
  auto r = runProgram({"ffprobe", "-v", "error", "-select_streams", stream, "-count_frames",
                       "-show_entries", "stream=" + entries, "-of", "default=nw=1:nk=1", path});
  return r && r->exitCode == 0 ? r->output : std::string();
}

// Sample frames of the first sound stream as ffmpeg decodes it.
int64_t soundFrames(const std::string& path) {
  auto r = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-f",
                       "s16le", "-ac", "2", "-"});
  return r && r->exitCode == 0 ? static_cast<int64_t>(r->output.size() / 4) : -1;
}

struct DriverCase {
  const char* label;
  TestStream stream;
  void (*options)(ProcessingOptions&);
  int framesOut;      // frames the output holds
  double outputRate;  // its frames per second
  bool sound;         // the output carries the stream's sound
};

struct Mpeg2Driver : testing::TestWithParam<DriverCase> {
  RecordingSink sink;
  CQuickTime engine;
  TempDir dir;
  void SetUp() override { installMessageSink(&sink); }
  void TearDown() override {
    mpeg2Worker().closeSource();
    installMessageSink(nullptr);
  }
};

TEST_P(Mpeg2Driver, WritesADvAviWithItsSoundInStep) {
  const DriverCase c = GetParam();
  const std::string source = testStream(c.stream);
  if (source.empty() || !programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg could not make the stream";
  // The stream in a folder of its own, so its side files can be counted.
  const std::string path = dir.file(std::filesystem::path(source).filename().string());
  std::filesystem::copy_file(source, path);
  EngineRecords& r = engine.records();
  c.options(r.options);
  ASSERT_EQ(engine.openMovie(path), 1);
  EXPECT_EQ(r.source.sourceIsMpeg2, 1);

  Mpeg2Prepared prepared;
  ASSERT_EQ(prepareMpeg2Source(engine, prepared), 1);
  MovieOutputSpec spec;
  AviOutputSetup output;
  planMpeg2AviOutput(engine, prepared, spec, output);
  EXPECT_EQ(output.form, AviOutputForm::DvAvi);
  const std::string out = dir.file("out.avi");
  ASSERT_TRUE(r.aviWriter.begin(out, spec));
  Mpeg2TsSound ts;
  const auto prepare = prepared.programStream ? prepareMpeg2PsSound : prepareMpeg2TsSound;
  ASSERT_EQ(prepare(engine, path, dir.path().string() + "/", ts), 1);
  // MPEG audio is decoded before the passes; AC-3 and LPCM travel with the frames.
  const bool privateSound = c.stream == TestStream::kDvdAc3 || c.stream == TestStream::kDvdLpcm ||
                            c.stream == TestStream::kDvdAc3Partial ||
                            c.stream == TestStream::kDvdLpcmPartial;
  EXPECT_EQ(ts.extracted, !privateSound && c.stream != TestStream::kElementary);

  Mpeg2MovieReader reader(mpeg2Worker());
  ModeContext ctx{
      r.options, r.job, r.source, r.frames, reader, r.aviWriter, path, dir.path().string() + "/",
      out,       "",    {},       {},       output, {},          {}};
  EXPECT_EQ(runMpeg2Passes(engine, ctx, prepared, &ts), 1);
  ASSERT_TRUE(r.aviWriter.finish());
  for (const auto& e : sink.entries) ADD_FAILURE() << e.text;

  EXPECT_EQ(probe(out, "v:0", "codec_name,width,height,nb_read_frames"),
            "dvvideo\n720\n480\n" + std::to_string(c.framesOut) + "\n");
  const int64_t samples = soundFrames(out);
  if (c.sound) {
    // Within one frame of the pictures' length.
    EXPECT_NEAR(static_cast<double>(samples) / 48000.0, c.framesOut / c.outputRate,
                1.0 / c.outputRate);
  }
  // The work files of the sound are gone; nothing else was left beside the source.
  ts = Mpeg2TsSound{};
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(f.path().string().find("temp-"), std::string::npos) << f.path();
  }
  EXPECT_EQ(files, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Mpeg2Driver,
    testing::Values(
        // The camera's transport stream, deinterlaced and brought down to NTSC DV.
        DriverCase{"hdv_deinterlace_resize", TestStream::kHdvTs,
                   [](ProcessingOptions& o) {
                     o.deinterlace = 1;
                     o.resizeEnabled = 1;
                     o.resizeWidth = 720;
                     o.resizeHeight = 480;
                   },
                   25, 25.0, true},
        // Mono MP2 comes out as stereo, as long as the pictures.
        DriverCase{"sd_ts_mono", TestStream::kSdTsMono, [](ProcessingOptions&) {}, 30,
                   30000.0 / 1001, true},
        DriverCase{"dvd_ac3", TestStream::kDvdAc3, [](ProcessingOptions&) {}, 30, 30000.0 / 1001,
                   true},
        DriverCase{"dvd_lpcm", TestStream::kDvdLpcm, [](ProcessingOptions&) {}, 30, 30000.0 / 1001,
                   true},
        // MPEG audio in program streams of both pack forms (the MPEG-1 one with mono sound).
        DriverCase{"dvd_mp2", TestStream::kDvdMp2, [](ProcessingOptions&) {}, 30, 30000.0 / 1001,
                   true},
        DriverCase{"mpeg1_ps_mp2", TestStream::kMpeg1PsMp2, [](ProcessingOptions&) {}, 30,
                   30000.0 / 1001, true},
        // 60i to 24P with the sound in step: a transport stream's sound moves by five frames'
        // stretches per group, a program stream's travels with the frames.
        DriverCase{"sd_ts_60i_to_24p", TestStream::kSdTs,
                   [](ProcessingOptions& o) { o.convert60iTo24p = 1; }, 24, 2997.0 / 125, true},
        DriverCase{"dvd_ac3_60i_to_24p", TestStream::kDvdAc3,
                   [](ProcessingOptions& o) { o.convert60iTo24p = 1; }, 24, 2997.0 / 125, true},
        DriverCase{"dvd_mp2_60i_to_24p", TestStream::kDvdMp2,
                   [](ProcessingOptions& o) { o.convert60iTo24p = 1; }, 24, 2997.0 / 125, true},
        // 33 pictures: the last three, a partial group, are not output, nor is their AC-3 or
        // LPCM sound.
        DriverCase{"dvd_ac3_remove32_partial_group", TestStream::kDvdAc3Partial,
                   [](ProcessingOptions& o) { o.remove32 = 1; }, 24, 2997.0 / 125, true},
        DriverCase{"dvd_ac3_remove2332_partial_group", TestStream::kDvdAc3Partial,
                   [](ProcessingOptions& o) { o.remove2332 = 1; }, 24, 2997.0 / 125, true},
        DriverCase{"dvd_lpcm_60i_to_24p_partial_group", TestStream::kDvdLpcmPartial,
                   [](ProcessingOptions& o) { o.convert60iTo24p = 1; }, 24, 2997.0 / 125, true},
        // Fifteen 60i frames make three groups of four 24P frames.
        DriverCase{"elementary_60i_to_24p", TestStream::kElementary,
                   [](ProcessingOptions& o) { o.convert60iTo24p = 1; }, 12, 2997.0 / 125, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Opening waits for the worker's first pass through the front end's wait when one is set; the
// stream is known when the open returns.
TEST(Mpeg2Open, WaitsForTheFirstPassThroughTheInstalledWait) {
  const std::string path = testStream(TestStream::kElementary);
  if (path.empty()) GTEST_SKIP() << "ffmpeg could not make the stream";
  RecordingSink sink;
  installMessageSink(&sink);
  int waits = 0;
  setMpeg2OpenWait([&](const std::function<bool()>& done) {
    ++waits;
    while (!done()) std::this_thread::yield();
  });
  CQuickTime engine;
  ASSERT_EQ(engine.openMovie(path), 1);
  setMpeg2OpenWait(nullptr);
  EXPECT_EQ(waits, 1);
  EXPECT_FALSE(mpeg2Worker().running());
  EXPECT_EQ(mpeg2Worker().pictureCount(), 15);
  EXPECT_EQ(engine.job().roundedFrameRate, 30);
  EXPECT_TRUE(sink.entries.empty());
  mpeg2Worker().closeSource();
  installMessageSink(nullptr);
}

TEST(Mpeg2DriverRefusals, FilmMotionIsRefusedBeforeAnyOutput) {
  const std::string path = testStream(TestStream::kElementary);
  if (path.empty()) GTEST_SKIP() << "ffmpeg could not make the stream";
  RecordingSink sink;
  installMessageSink(&sink);
  CQuickTime engine;
  engine.options().filmMotion24 = 1;
  ASSERT_EQ(engine.openMovie(path), 1);
  Mpeg2Prepared prepared;
  EXPECT_EQ(prepareMpeg2Source(engine, prepared), 0);
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].text,
            "24P Film Motion Processing not presently supported for Mpeg-2 movies\n"
            "Use 60i to 24P mode (see 24P Edit Options)");
  // The timing of an accepted mode: 29.97 gives 30000/1001, and 3:2 removal 23.976.
  engine.options().filmMotion24 = 0;
  engine.options().remove32 = 1;
  ASSERT_EQ(prepareMpeg2Source(engine, prepared), 1);
  EXPECT_EQ(prepared.sourceTimeScale, 30000);
  EXPECT_EQ(prepared.sourceFrameDuration, 1001);
  EXPECT_EQ(engine.job().outputTimeScale, 2997);
  EXPECT_EQ(engine.job().outputFrameDuration, 125);
  EXPECT_EQ(engine.job().outputCodecType, FourCC("dvc "));
  mpeg2Worker().closeSource();
  installMessageSink(nullptr);
}

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

struct SampleDriverCase {
  const char* name;
  std::vector<std::string> notices;  // the notices the job shows, in order (without the tail)
  int sound;  // 1: in step with the pictures (within a frame), 0: silent, -1: not checked
  // The sound copied with each picture: the stream's own frame duration.
  double frameSeconds = 1001.0 / 30000;
  // Sound in front of the first picture, dropped to start the two together; the copy moves a
  // picture's sound per picture, so the sound ends that much before the pictures.
  double leadSeconds = 0;
};

class Mpeg2DriverOnSample : public testing::TestWithParam<SampleDriverCase> {};

// The shared program streams brought down to NTSC DV-AVI: the sound the path takes (AC-3 with
// the frames, MPEG audio decoded first), and a damaged stream that still gives its pictures.
TEST_P(Mpeg2DriverOnSample, ConvertsWithItsWarnings) {
  const SampleDriverCase c = GetParam();
  KELVO_SKIP_WITHOUT_SAMPLE(c.name);
  if (!programOnPath("ffprobe")) GTEST_SKIP() << "ffprobe is not available";
  RecordingSink sink;
  installMessageSink(&sink);
  {
    TempDir dir;
    const std::string path = dir.file(c.name);
    std::filesystem::copy_file(samplePath(c.name), path);
    CQuickTime engine;
    EngineRecords& r = engine.records();
    r.options.resizeEnabled = 1;
    r.options.resizeWidth = 720;
    r.options.resizeHeight = 480;
    ASSERT_EQ(engine.openMovie(path), 1);
    Mpeg2Prepared prepared;
    ASSERT_EQ(prepareMpeg2Source(engine, prepared), 1);
    MovieOutputSpec spec;
    AviOutputSetup output;
    planMpeg2AviOutput(engine, prepared, spec, output);
    const std::string out = dir.file("out.avi");
    ASSERT_TRUE(r.aviWriter.begin(out, spec));
    Mpeg2TsSound ts;
    ASSERT_EQ(prepareMpeg2PsSound(engine, path, dir.path().string() + "/", ts), 1);
    Mpeg2MovieReader reader(mpeg2Worker());
    ModeContext ctx{
        r.options, r.job, r.source, r.frames, reader, r.aviWriter, path, dir.path().string() + "/",
        out,       "",    {},       {},       output, {},          {}};
    EXPECT_EQ(runMpeg2Passes(engine, ctx, prepared, &ts), 1);
    ASSERT_TRUE(r.aviWriter.finish());
    std::vector<std::string> notices;
    for (const auto& e : sink.entries) {
      EXPECT_FALSE(e.isError) << e.text;
      notices.push_back(e.text.substr(0, e.text.find("\nPress OK")));
    }
    EXPECT_EQ(notices, c.notices);
    const std::string frames = probe(out, "v:0", "nb_read_frames");
    EXPECT_GT(std::atoi(frames.c_str()), 25);
    const int64_t samples = soundFrames(out);
    if (c.sound == 1) {
      EXPECT_NEAR(static_cast<double>(samples) / 48000.0,
                  std::atoi(frames.c_str()) * c.frameSeconds - c.leadSeconds, c.frameSeconds);
    } else if (c.sound == 0) {
      EXPECT_LE(samples, 0);
    }
    mpeg2Worker().closeSource();
  }
  installMessageSink(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Shared, Mpeg2DriverOnSample,
    testing::Values(
        SampleDriverCase{"gomediainfo_gen_sample_ac3.vob", {}, 1},
        // Mono MP2 on stream 0xC0, and layer III at 30 frames/s whose sound starts 33 ms
        // before its pictures (ffprobe: first time stamps 48000 and 45026): decoded before the
        // passes, in step.
        SampleDriverCase{"gomediainfo_gen_sample.vob", {}, 1},
        SampleDriverCase{"filescraper_video_MP2P_valid__mpeg2_mp3.mpg", {}, 1, 1.0 / 30, 0.033},
        // Its damaged sub-stream headers still carry AC-3 the decoder takes: pictures, no fault.
        SampleDriverCase{"filescraper_video_MP2P_invalid__mpeg2_ac3.mpg", {}, -1}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

// A camera stream and a DVD stream whose sound starts 200 ms after their pictures: the measured
// offset is paid with silence in front, so the tone starts 200 ms in and the sound still ends
// with the pictures.
TEST(Mpeg2DriverSound, TheMeasuredOffsetIsCompensated) {
  if (!programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  struct Case {
    const char* name;
    std::vector<std::string> mux;
  };
  const Case cases[] = {
      {"late.m2t", {"-f", "mpegts", "-streamid", "0:0x810", "-streamid", "1:0x814"}},
      {"late.vob", {"-f", "vob"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file(c.name);
    std::vector<std::string> args = {"-f",         "lavfi",
                                     "-i",         "testsrc=size=720x480:rate=30000/1001",
                                     "-itsoffset", "0.2",
                                     "-f",         "lavfi",
                                     "-i",         "sine=frequency=1000:sample_rate=48000",
                                     "-t",         "1",
                                     "-c:v",       "mpeg2video",
                                     "-b:v",       "4M",
                                     "-c:a",       "mp2",
                                     "-ac",        "2",
                                     "-b:a",       "384k"};
    args.insert(args.end(), c.mux.begin(), c.mux.end());
    args.push_back(path);
    ASSERT_TRUE(runFfmpeg(args));
    RecordingSink sink;
    installMessageSink(&sink);
    {
      CQuickTime engine;
      ASSERT_EQ(engine.openMovie(path), 1);
      const std::string out = dir.file("late.avi");
      EXPECT_EQ(processMpeg2ToAvi(engine, out), 1);
      for (const auto& e : sink.entries) ADD_FAILURE() << e.text;
      auto r = runProgram(
          {"ffmpeg", "-nostdin", "-v", "error", "-i", out, "-map", "0:a:0", "-f", "s16le", "-"});
      ASSERT_TRUE(r && r->exitCode == 0);
      const std::string& pcm = r->output;
      // The first sample frame that is not silent.
      size_t first = 0;
      while (first + 4 <= pcm.size() &&
             std::abs(static_cast<int16_t>(static_cast<uint8_t>(pcm[first]) |
                                           (static_cast<uint8_t>(pcm[first + 1]) << 8))) < 64)
        first += 4;
      EXPECT_NEAR(static_cast<double>(first / 4) / 48000.0, 0.2, 1001.0 / 30000);
      const int frames = std::atoi(probe(out, "v:0", "nb_read_frames").c_str());
      EXPECT_NEAR(static_cast<double>(pcm.size() / 4) / 48000.0, frames * 1001.0 / 30000,
                  1001.0 / 30000);
      engine.closeMovie();
    }
    installMessageSink(nullptr);
  }
}

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

// A stream without an I-picture gives no frame to start from: the job fails with its message
// instead of leaving an empty output that looks done.
TEST(Mpeg2DriverRefusals, NoPictureToStartFromIsAnError) {
  const std::string source = testStream(TestStream::kProgressive);
  if (source.empty()) GTEST_SKIP() << "ffmpeg could not make the stream";
  std::string bytes = readFile(source);
  for (size_t i = 0; i + 6 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0)
      bytes[i + 5] = static_cast<char>((static_cast<uint8_t>(bytes[i + 5]) & ~0x38) | (2 << 3));
  TempDir dir;
  writeFile(dir.file("no_i.m2v"), bytes);
  RecordingSink sink;
  installMessageSink(&sink);
  {
    CQuickTime engine;
    ASSERT_EQ(engine.openMovie(dir.file("no_i.m2v")), 1);
    EXPECT_EQ(processMpeg2ToAvi(engine, dir.file("out.avi")), 0);
    ASSERT_FALSE(sink.entries.empty());
    EXPECT_EQ(sink.entries.back().text, "Error: Zero-length Movie");
    EXPECT_TRUE(sink.entries.back().isError);
    engine.closeMovie();
  }
  installMessageSink(nullptr);
}

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

// Film telecined 3:2 into 60i with either field first, then 3:2 removal: every output frame is
// the film frame of its place, whole (no two film frames' fields mixed in it), whichever field
// the stream shows first.
TEST(Mpeg2DriverRemoval, RemovesHardPulldownForEitherFieldOrder) {
  if (!programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not available";
  struct Case {
    const char* firstField;
    const char* top;
  };
  const Case cases[] = {{"top", "1"}, {"bottom", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstField);
    TempDir dir;
    const std::string film = "testsrc2=size=720x480:rate=24000/1001";
    const std::string path = dir.file("telecined.m2v");
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", film, "-t", "1", "-vf",
                           std::string("telecine=pattern=23:first_field=") + c.firstField, "-c:v",
                           "mpeg2video", "-flags", "+ilme+ildct", "-top", c.top, "-q:v", "2", "-f",
                           "mpeg2video", path}));
    auto want = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", film, "-t",
                            "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_TRUE(want && want->exitCode == 0);
    RecordingSink sink;
    installMessageSink(&sink);
    CQuickTime engine;
    engine.options().remove32 = 1;
    ASSERT_EQ(engine.openMovie(path), 1);
    const std::string out = dir.file("film.avi");
    EXPECT_EQ(processMpeg2ToAvi(engine, out), 1);
    engine.closeMovie();
    installMessageSink(nullptr);
    auto got = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", out, "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "-"});
    ASSERT_TRUE(got && got->exitCode == 0);
    const size_t frame = 720 * 480 * 3;
    const size_t filmFrames = want->output.size() / frame;
    ASSERT_EQ(got->output.size() / frame, filmFrames);
    // Mean squared difference of the luma-like green channel against a film frame. A frame of
    // two film frames' fields differs by far more than DV's own loss.
    auto mse = [&](size_t k, size_t j) {
      double sum = 0;
      for (size_t i = 1; i < frame; i += 3) {
        const double d = static_cast<uint8_t>(got->output[k * frame + i]) -
                         static_cast<double>(static_cast<uint8_t>(want->output[j * frame + i]));
        sum += d * d;
      }
      return sum / (frame / 3);
    };
    for (size_t k = 0; k < filmFrames; ++k) {
      const double own = mse(k, k);
      EXPECT_LT(own, 2 * mse(k, k + 1 < filmFrames ? k + 1 : k - 1)) << "frame " << k;
      EXPECT_GT(10 * std::log10(255.0 * 255.0 / own), 22.0) << "frame " << k;
    }
  }
}

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

// QuickTime output: the camera stream through the platform's compressor into a movie with a
// DV track and its sound, the sound as long as the pictures.
TEST(Mpeg2DriverMovie, WritesAMovieWithItsSound) {
  const std::string source = testStream(TestStream::kSdTs);
  if (source.empty() || !programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg could not make the stream";
  TempDir dir;
  const std::string path = dir.file("sd.m2t");
  std::filesystem::copy_file(source, path);
  RecordingSink sink;
  installMessageSink(&sink);
  {
    CQuickTime engine;
    EngineRecords& r = engine.records();
    ASSERT_EQ(engine.openMovie(path), 1);
    Mpeg2Prepared prepared;
    ASSERT_EQ(prepareMpeg2Source(engine, prepared), 1);
    MovieOutputSpec spec;
    AviOutputSetup output;
    planMpeg2AviOutput(engine, prepared, spec, output);
    spec.soundRate = 48000;
    spec.codecType = r.job.outputCodecType;
    output.form = AviOutputForm::Standard;
    output.codecType = r.job.outputCodecType;
    MovMovieWriter movie;
    const std::string out = dir.file("newmovie.mov");
    ASSERT_TRUE(movie.begin(out, spec));
    Mpeg2TsSound ts;
    ASSERT_EQ(prepareMpeg2TsSound(engine, path, dir.path().string() + "/", ts), 1);
    Mpeg2MovieReader reader(mpeg2Worker());
    ModeContext ctx{
        r.options, r.job, r.source, r.frames, reader, movie, path, dir.path().string() + "/",
        out,       "",    {},       {},       output, {},    {}};
    EXPECT_EQ(runMpeg2Passes(engine, ctx, prepared, &ts), 1);
    ASSERT_TRUE(movie.finish());
    for (const auto& e : sink.entries) ADD_FAILURE() << e.text;
    EXPECT_EQ(probe(out, "v:0", "codec_name,width,height,nb_read_frames"),
              "dvvideo\n720\n480\n30\n");
    EXPECT_NEAR(static_cast<double>(soundFrames(out)) / 48000.0, 30 * 1001.0 / 30000,
                1001.0 / 30000);
    engine.closeMovie();
  }
  installMessageSink(nullptr);
}

}  // namespace
}  // namespace kelvo::test

namespace kelvo::test {
namespace {

// A stop in the middle of a run ends the job without success; after the reset the next job over
// the same source starts afresh and writes every frame.
TEST(Mpeg2DriverStop, AStoppedJobIsResetForTheNext) {
  const std::string path = testStream(TestStream::kElementary);
  if (path.empty() || !programOnPath("ffprobe")) GTEST_SKIP() << "ffmpeg could not make the stream";
  TempDir dir;
  RecordingSink sink;
  installMessageSink(&sink);
  {
    CQuickTime engine;
    ASSERT_EQ(engine.openMovie(path), 1);
    engine.hooks().modes.progressChanged = [&engine] {
      if (engine.job().progress().text == "Processing frame 5...") engine.job().stopRequest = 1;
    };
    EXPECT_EQ(processMpeg2ToAvi(engine, dir.file("stopped.avi")), 0);
    EXPECT_FALSE(mpeg2Worker().running());
    EXPECT_FALSE(mpeg2Worker().headerParsed());  // reset: the next run sets the decoder up again
    engine.job().stopRequest = 0;
    engine.hooks().modes.progressChanged = nullptr;
    EXPECT_EQ(processMpeg2ToAvi(engine, dir.file("whole.avi")), 1);
    EXPECT_EQ(probe(dir.file("whole.avi"), "v:0", "nb_read_frames"), "15\n");
    engine.closeMovie();
  }
  for (const auto& e : sink.entries) ADD_FAILURE() << e.text;
  installMessageSink(nullptr);
}

}  // namespace
}  // namespace kelvo::test
