// The per-file driver end to end: movies and DV streams through the batch loop into AVI and
// QuickTime outputs, read back by ffprobe and by our own movie reader; the sources it refuses
// and the messages it gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/driver_texts.h"
#include "app/engine.h"
#include "app/job_control.h"
#include "app/job_texts.h"
#include "containers/avi/avi_reader.h"
#include "core/messages.h"
#include "modes/mov_movie_reader.h"
#include "modes/sound_messages.h"
#include "tests/app/driver_fixtures.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct DriverTest : ::testing::Test {
  TempDir dir;
  RecordingSink sink;
  CQuickTime engine;

  void SetUp() override {
    if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
      GTEST_SKIP() << "ffmpeg and ffprobe are needed to make and read the movies";
    installMessageSink(&sink);
  }
  void TearDown() override { installMessageSink(nullptr); }

  void runBatch(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& p : paths) list += p + "\r\n";
    engine.batchList() = list;
    engine.job().batchMode = 1;
    runJob(engine);
  }
  bool saw(std::string_view text, bool error) const {
    for (const auto& e : sink.entries)
      if (e.text == text && e.isError == error) return true;
    return false;
  }
  std::string messages() const {
    std::string all;
    for (const auto& e : sink.entries) all += (e.isError ? "error: " : "notice: ") + e.text + "\n";
    return all;
  }
};

// What one whole run makes of a DV source.
// The container the DV frames come in.
enum class Container { Movie, RawDv, DvAvi };

struct EndToEndCase {
  const char* label;
  Container source;  // the .dv stream itself, or a movie or DV-AVI made of it
  bool quickTime;    // alwaysMakeQuickTime
  bool pal;
  const char* timecode;
};

struct DriverEndToEnd : DriverTest, ::testing::WithParamInterface<EndToEndCase> {};

TEST_P(DriverEndToEnd, WritesEveryFrameTheSoundAndTheTimecode) {
  const EndToEndCase& c = GetParam();
  const std::string dv = dir.file("clip.dv"), mov = dir.file("clip.mov");
  ASSERT_TRUE(test::makeDvMovie(mov, dv, c.pal, true, c.timecode));
  const auto source = test::probeStreams(mov);
  const auto srcVideo = test::streamOf(source, "video"), srcAudio = test::streamOf(source, "audio");
  ASSERT_FALSE(srcVideo.empty());
  ASSERT_FALSE(srcAudio.empty());

  engine.options().alwaysMakeQuickTime = c.quickTime ? 1 : 0;
  std::string input = mov;
  if (c.source == Container::RawDv) {
    input = dv;
  } else if (c.source == Container::DvAvi) {
    // The same DV frames (their subcode too) and sound in a Type 2 DV-AVI.
    input = dir.file("clip.avi");
    ASSERT_TRUE(test::ffmpegMakes({"-i", dv, "-c", "copy", input}));
  }
  if (c.source != Container::RawDv) fs::remove(dv);
  if (c.source == Container::DvAvi) fs::remove(mov);
  runBatch({input});
  const std::string output = dir.file(std::string("NEWclip.") + (c.quickTime ? "mov" : "avi"));
  ASSERT_TRUE(fs::exists(output)) << messages();
  EXPECT_FALSE(engine.job().jobFailed) << messages();
  ASSERT_EQ(engine.outcomes().size(), 1u);
  EXPECT_EQ(engine.outcomes()[0].status, EntryStatus::Done);

  const auto out = test::probeStreams(output);
  const auto video = test::streamOf(out, "video"), audio = test::streamOf(out, "audio");
  EXPECT_EQ(video.at("codec_name"), "dvvideo");
  EXPECT_EQ(video.at("codec_tag_string"), c.quickTime ? (c.pal ? "dvcp" : "dvc ") : "dvsd");
  EXPECT_EQ(video.at("r_frame_rate"), c.pal ? "25/1" : "30000/1001");
  EXPECT_EQ(video.at("nb_read_frames"), srcVideo.at("nb_read_frames"));
  EXPECT_EQ(std::to_string(engine.outcomes()[0].framesWritten), srcVideo.at("nb_read_frames"));
  ASSERT_FALSE(audio.empty()) << messages();
  EXPECT_EQ(audio.at("sample_rate"), "48000");
  EXPECT_EQ(audio.at("channels"), "2");
  EXPECT_EQ(audio.at("nb_frames"), srcAudio.at("nb_frames"));  // sample frames, none lost
  if (c.quickTime) {
    // The video media keeps the source's time scale (29.97 from a DV stream or AVI: 30000).
    EXPECT_EQ(video.at("time_base"),
              c.source == Container::Movie ? srcVideo.at("time_base") : std::string("1/30000"));
    // The recording timecode, its drop-frame flag shown by ffprobe as ';'.
    EXPECT_EQ(video.count("tag:timecode") ? video.at("tag:timecode") : "", c.timecode);
    const auto tmcd = test::streamOf(out, "data");
    ASSERT_FALSE(tmcd.empty());
    EXPECT_EQ(tmcd.at("codec_tag_string"), "tmcd");

    // Our own reader sees the same movie.
    MovMovieReader back;
    ASSERT_EQ(back.open(output), "");
    EXPECT_EQ(std::to_string(back.frameCount()), srcVideo.at("nb_read_frames"));
    EXPECT_EQ(back.format().width, 720);
    EXPECT_EQ(back.format().height, c.pal ? 576 : 480);
    EXPECT_EQ(back.format().rate * (c.pal ? 1u : 1001u),
              back.format().scale * (c.pal ? 25u : 30000u));
    ASSERT_EQ(back.soundMediaCount(), 1);
    EXPECT_EQ(back.soundMedia(1)->soundDescription().rateHz, 48000u);
    EXPECT_EQ(std::to_string(back.soundMedia(1)->sampleCount()), srcAudio.at("nb_frames"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DriverEndToEnd,
    ::testing::Values(
        EndToEndCase{"ntsc_movie_to_avi", Container::Movie, false, false, "01:02:03;29"},
        EndToEndCase{"ntsc_movie_to_quicktime", Container::Movie, true, false, "01:02:03;29"},
        EndToEndCase{"raw_dv_to_quicktime", Container::RawDv, true, false, "10:59:58;02"},
        EndToEndCase{"dv_avi_to_quicktime", Container::DvAvi, true, false, "23:59:59;29"},
        EndToEndCase{"pal_movie_to_quicktime", Container::Movie, true, true, "00:10:20:24"}),
    [](const auto& info) { return std::string(info.param.label); });

// A single job on the open movie writes "newmovie.mov" beside it and names it as the result.
TEST_F(DriverTest, ASingleJobWritesNewmovieMovAsItsResult) {
  const std::string mov = dir.file("clip.mov");
  ASSERT_TRUE(test::makeDvMovie(mov, dir.file("clip.dv"), false, true, "01:00:00;00"));
  engine.options().alwaysMakeQuickTime = 1;
  ASSERT_EQ(engine.openMovie(mov), 1);
  engine.job().batchMode = 0;
  runJob(engine);
  EXPECT_TRUE(saw(kTextProcessingCompletedOk, false)) << messages();
  EXPECT_EQ(engine.job().resultPath, dir.file("newmovie.mov"));
  const auto video = test::streamOf(test::probeStreams(dir.file("newmovie.mov")), "video");
  ASSERT_FALSE(video.empty());
  EXPECT_EQ(video.at("tag:timecode"), "01:00:00;00");
}

// Pulldown removal counts a drop-frame 29.97 source's recording timecode at 24 frames per
// second: the frame digits recounted (29 gives 23) and non-drop, the only counting there is at
// 23.976, so readers take the track.
TEST_F(DriverTest, A24pRemovalWritesTheTimecodeNonDrop) {
  const std::string mov = dir.file("clip.mov");
  ASSERT_TRUE(test::makeDvMovie(mov, dir.file("clip.dv"), false, true, "01:02:03;29"));
  engine.options().alwaysMakeQuickTime = 1;
  engine.options().remove32 = 1;
  runBatch({mov});
  const auto out = test::probeStreams(dir.file("NEWclip.mov"));
  const auto video = test::streamOf(out, "video");
  ASSERT_FALSE(video.empty()) << messages();
  EXPECT_EQ(video.at("r_frame_rate"), "2997/125");
  EXPECT_EQ(video.count("tag:timecode") ? video.at("tag:timecode") : "", "01:02:03:23");
  EXPECT_EQ(test::streamOf(out, "data").at("codec_tag_string"), "tmcd");
}

// ffprobe's "timecode" tag of the file as a whole (an AVI's INFO list); empty when none.
std::string formatTimecode(const std::string& path) {
  auto r = test::runProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags=timecode",
                             "-of", "default=nw=1:nk=1", path});
  if (!r || r->exitCode != 0) return "";
  std::string text = r->output;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A DV-AVI output names the recording timecode of its source where AVI readers look for it,
// whether its frames are the source's, re-encoded, or from a movie, and counted at the output's
// rate after pulldown removal. The source's first frame names it, or, where the DV frames carry
// no timecode pack (coded straight into an AVI by the ffmpeg command line), its INFO list does.
TEST_F(DriverTest, ADvAviOutputNamesTheSourcesTimecode) {
  const std::string dv = dir.file("clip.dv");
  ASSERT_TRUE(test::makeDvStream(dv, false, true, "01:02:03;29"));
  enum class Source { AviCopy, MovieCopy, AviInfoOnly };
  const struct {
    const char* name;
    Source source;
    void (*set)(ProcessingOptions&);
    const char* timecode;
  } cases[] = {
      {"avi", Source::AviCopy, [](ProcessingOptions&) {}, "01:02:03;29"},
      {"avi_reencoded", Source::AviCopy, [](ProcessingOptions& o) { o.deinterlace = 1; },
       "01:02:03;29"},
      {"movie", Source::MovieCopy, [](ProcessingOptions&) {}, "01:02:03;29"},
      {"avi_24p", Source::AviCopy, [](ProcessingOptions& o) { o.remove32 = 1; }, "01:02:03:23"},
      {"info_reencoded", Source::AviInfoOnly, [](ProcessingOptions& o) { o.deinterlace = 1; },
       "01:02:03;29"},
      {"info_24p", Source::AviInfoOnly, [](ProcessingOptions& o) { o.remove32 = 1; },
       "01:02:03:23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src =
        dir.file(std::string(c.name) + (c.source == Source::MovieCopy ? ".mov" : ".avi"));
    if (c.source == Source::AviInfoOnly) {
      ASSERT_TRUE(test::ffmpegMakes({"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001",
                                     "-f", "lavfi", "-i", "sine=r=48000:f=440", "-ac", "2", "-t",
                                     "0.5", "-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-c:a",
                                     "pcm_s16le", "-timecode", "01:02:03;29", src}));
    } else {
      ASSERT_TRUE(test::ffmpegMakes({"-i", dv, "-c", "copy", src}));
    }
    engine.options() = ProcessingOptions{};
    c.set(engine.options());
    sink.entries.clear();
    runBatch({src});
    const std::string out = dir.file("NEW" + std::string(c.name) + ".avi");
    ASSERT_TRUE(fs::exists(out)) << messages();
    EXPECT_EQ(formatTimecode(out), c.timecode);
  }
}

// The recording timecode in a DV frame's subcode ("hh:mm:ss:ff", ';' when drop-frame).
std::string subcodeTimecode(const std::vector<uint8_t>& frame) {
  if (frame.size() < 115 || frame[110] != 0x13) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x%c%02x", frame[114] & 0x3F, frame[113] & 0x7F,
                frame[112] & 0x7F, (frame[111] & 0x40) ? ';' : ':', frame[111] & 0x3F);
  return text;
}

// Pulldown removed or added: the DV-AVI output's frames are not its source's frames one for
// one, so each carries its own time, counted on from the start at the output's rate (24
// non-drop after removal; drop-frame at 29.97 skips ;00 and ;01 at the minute).
TEST_F(DriverTest, EveryDvFrameOfAPulldownOutputCountsOnFromTheStart) {
  const struct {
    const char* name;
    const char* timecode;  // the source's
    void (*set)(ProcessingOptions&);
    int fps;
    bool dropFrame;
    int hours, minutes, seconds, frames;  // the output's first frame
  } cases[] = {
      {"removed", "01:02:03;29", [](ProcessingOptions& o) { o.remove32 = 1; }, 24, false, 1, 2, 3,
       23},
      {"added", "01:02:59;25", [](ProcessingOptions& o) { o.add32 = 1; }, 30, true, 1, 2, 59, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dv = dir.file(std::string(c.name) + ".dv");
    const std::string src = dir.file(std::string(c.name) + ".avi");
    ASSERT_TRUE(test::makeDvStream(dv, false, true, c.timecode));
    ASSERT_TRUE(test::ffmpegMakes({"-i", dv, "-c", "copy", src}));
    engine.options() = ProcessingOptions{};
    c.set(engine.options());
    runBatch({src});
    const std::string out = dir.file("NEW" + std::string(c.name) + ".avi");
    ASSERT_TRUE(fs::exists(out)) << messages();
    AviSource reader;
    uint32_t frames = 0;
    int continuation = 0;
    ASSERT_EQ(reader.openAviSource(out, frames, continuation), kAviOpenOk);
    ASSERT_GT(frames, 10u);
    int h = c.hours, m = c.minutes, sec = c.seconds, f = c.frames;
    std::vector<uint8_t> frame(120000);
    for (uint32_t k = 0; k < frames; ++k) {
      ASSERT_EQ(reader.readAviFrame(frame.data(), frame.size()), 120000) << k;
      char want[16];
      std::snprintf(want, sizeof want, "%02d:%02d:%02d%c%02d", h, m, sec, c.dropFrame ? ';' : ':',
                    f);
      EXPECT_EQ(subcodeTimecode(frame), want) << "frame " << k;
      if (++f == c.fps) {
        f = 0;
        if (++sec == 60) {
          sec = 0;
          ++m;
          if (c.dropFrame && m % 10 != 0) f = 2;
        }
      }
    }
    reader.closeAviSource();
  }
}

// A resize to the 525-line DV raster makes NTSC DV frames of a PAL source, at the source's rate.
TEST_F(DriverTest, AResizeToADvRasterChoosesThatRastersCodec) {
  const std::string mov = dir.file("pal.mov");
  ASSERT_TRUE(test::makeDvMovie(mov, dir.file("pal.dv"), true, true, ""));
  ProcessingOptions& o = engine.options();
  o.alwaysMakeQuickTime = 1;
  o.resizeEnabled = 1;
  o.resizeWidth = 720;
  o.resizeHeight = 480;
  runBatch({mov});
  const auto video = test::streamOf(test::probeStreams(dir.file("NEWpal.mov")), "video");
  ASSERT_FALSE(video.empty()) << messages();
  EXPECT_EQ(video.at("codec_tag_string"), "dvc ");
  EXPECT_EQ(video.at("r_frame_rate"), "25/1");
  EXPECT_EQ(engine.job().outputCodecType, FourCC("dvc "));
}

TEST_F(DriverTest, AMovieWithoutSoundIsConvertedSilentWithItsWarning) {
  const std::string mov = dir.file("mute.mov"), dv = dir.file("mute.dv");
  ASSERT_TRUE(test::makeDvStream(dv, false, false, ""));
  // Frames without the subcode's timecode pack (the DV muxer writes one of its own).
  std::string frames = test::readFile(dv);
  for (size_t at = 110; at < frames.size(); at += 120000) frames[at] = '\xFF';
  test::writeFile(dv, frames);
  ASSERT_TRUE(test::ffmpegMakes({"-i", dv, "-c", "copy", mov}));
  fs::remove(dv);
  for (const bool quickTime : {false, true}) {
    SCOPED_TRACE(quickTime ? "QuickTime output" : "AVI output");
    sink.entries.clear();
    engine.options().alwaysMakeQuickTime = quickTime ? 1 : 0;
    runBatch({mov});
    const std::string output = dir.file(quickTime ? "NEWmute.mov" : "NEWmute.avi");
    ASSERT_TRUE(fs::exists(output)) << messages();
    // A batch drops notices; the warning was raised all the same.
    bool warned = false;
    for (const auto& e : sink.entries)
      warned = warned || (e.text == std::string(kTextNoAudioInMovie) + "\nPress OK to continue." &&
                          e.dropped);
    EXPECT_TRUE(warned) << messages();
    const auto out = test::probeStreams(output);
    EXPECT_FALSE(test::streamOf(out, "video").empty());
    // No sound: a movie has no sound track; an AVI's sound stream (every AVI output has one)
    // holds nothing.
    const auto audio = test::streamOf(out, "audio");
    if (quickTime) {
      EXPECT_TRUE(audio.empty());
    } else if (!audio.empty()) {
      EXPECT_TRUE(audio.at("nb_read_frames") == "N/A" || audio.at("nb_read_frames") == "0");
    }
    // No timecode pack in the frames: no timecode track.
    EXPECT_TRUE(test::streamOf(out, "data").empty());
  }
}

// The settings dialog of a front end with one: asked on the first entry only, its settings
// reused by the next; cancelling stops the job with nothing written.
TEST_F(DriverTest, TheCompressionSettingsAreAskedOnceAndCancelStops) {
  const std::string a = dir.file("a.mov"), b = dir.file("b.mov");
  ASSERT_TRUE(test::makeDvMovie(a, dir.file("a.dv"), false, true, ""));
  fs::copy_file(a, b);
  ProcessingOptions& o = engine.options();
  o.alwaysMakeQuickTime = 1;
  o.userSelectsCompression = 1;
  int asked = 0;
  FourCC proposed;
  engine.hooks().chooseStandardCompression = [&](StandardCompressionSettings& s) {
    ++asked;
    proposed = s.codecType;
    return true;
  };
  runBatch({a, b});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(proposed, FourCC("dvc "));  // the output's own codec is what the dialog proposes
  EXPECT_TRUE(fs::exists(dir.file("NEWa.mov"))) << messages();
  EXPECT_TRUE(fs::exists(dir.file("NEWb.mov"))) << messages();

  fs::remove(dir.file("NEWa.mov"));
  fs::remove(dir.file("NEWb.mov"));
  sink.entries.clear();
  engine.hooks().chooseStandardCompression = [&](StandardCompressionSettings&) { return false; };
  runBatch({a, b});
  EXPECT_FALSE(fs::exists(dir.file("NEWa.mov")));
  EXPECT_FALSE(fs::exists(dir.file("NEWb.mov")));
  EXPECT_TRUE(saw(kTextProcessingAborted, false)) << messages();
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string().rfind("newmovie", 0), 0u) << entry.path();
}

// The AVI compressor chooser of a front end with one, on both AVI paths (a movie through the
// driver, a DV-AVI through the AVI-to-AVI conversion): asked on the first entry only, the
// choice written by both entries; a cancel ends the job with its message and no output.
struct AviCompressorChooser : DriverTest, ::testing::WithParamInterface<bool> {};

TEST_P(AviCompressorChooser, AskedOnceAndCancelEndsTheJob) {
  const bool aviSource = GetParam();
  const std::string ext = aviSource ? "avi" : "mov";
  const std::string a = dir.file("a." + ext), b = dir.file("b." + ext);
  ASSERT_TRUE(test::makeDvStream(dir.file("a.dv"), false, true, ""));
  ASSERT_TRUE(test::ffmpegMakes({"-i", dir.file("a.dv"), "-c", "copy", a}));
  fs::copy_file(a, b);
  ProcessingOptions& o = engine.options();
  o.alwaysMakeQuickTime = 0;
  o.userSelectsCompression = 1;
  int asked = 0;
  engine.hooks().chooseAviCompressor = [&](UserCompressor& c) {
    ++asked;
    c.handler = FourCC("FFV1");
    return true;
  };
  runBatch({a, b});
  EXPECT_EQ(asked, 1);
  for (const char* out : {"NEWa.avi", "NEWb.avi"}) {
    ASSERT_TRUE(fs::exists(dir.file(out))) << out << "\n" << messages();
    EXPECT_EQ(test::streamOf(test::probeStreams(dir.file(out)), "video")["codec_name"], "ffv1")
        << out;
  }

  fs::remove(dir.file("NEWa.avi"));
  fs::remove(dir.file("NEWb.avi"));
  sink.entries.clear();
  asked = 0;
  engine.records().compressor = UserCompressor{};
  engine.hooks().chooseAviCompressor = [&](UserCompressor&) {
    ++asked;
    return false;
  };
  runBatch({a, b});
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(saw(kTextUserAborted, true)) << messages();
  EXPECT_FALSE(fs::exists(dir.file("NEWa.avi")));
  EXPECT_FALSE(fs::exists(dir.file("NEWb.avi")));
}

INSTANTIATE_TEST_SUITE_P(Paths, AviCompressorChooser, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "DvAvi" : "Movie"; });

// The sound is checked before any picture is made: a 24P edit of 44.1 kHz sound is refused
// with the sound's own message, and the output is not kept.
TEST_F(DriverTest, A24pEditOf441kHzSoundIsRefusedBeforeTheLoop) {
  KELVO_SKIP_WITHOUT_SAMPLE("filescraper_video_quicktime_valid__dv_lpcm8.mov");
  const std::string src = dir.file("pal.mov");
  fs::copy_file(test::samplePath("filescraper_video_quicktime_valid__dv_lpcm8.mov"), src);
  engine.options().alwaysMakeQuickTime = 1;
  engine.options().remove32 = 1;
  runBatch({src});
  ASSERT_FALSE(sink.entries.empty());
  EXPECT_TRUE(sink.entries[0].isError) << messages();
  EXPECT_EQ(sink.entries[0].text, kMsgQuickTimeSound24p) << messages();
  EXPECT_FALSE(fs::exists(dir.file("NEWpal.mov")));
  EXPECT_EQ(engine.outcomes().at(0).status, EntryStatus::Failed);
}

// Sources the driver refuses with an error; the next file of the batch still gets its output.
struct RefusedCase {
  const char* label;
  std::vector<std::string> ffmpegArgs;  // makes the refused movie (output path appended)
  std::string_view message;
};

struct DriverRefuses : DriverTest, ::testing::WithParamInterface<RefusedCase> {};

TEST_P(DriverRefuses, WithItsMessageAndTheBatchGoesOn) {
  const std::string bad = dir.file("bad.mov");
  std::vector<std::string> args = GetParam().ffmpegArgs;
  args.push_back(bad);
  ASSERT_TRUE(test::ffmpegMakes(args));
  const std::string good = dir.file("good.mov");
  ASSERT_TRUE(test::makeDvMovie(good, dir.file("good.dv"), false, true, ""));
  engine.options().alwaysMakeQuickTime = 1;
  runBatch({bad, good});
  EXPECT_TRUE(saw(GetParam().message, true)) << messages();
  EXPECT_FALSE(fs::exists(dir.file("NEWbad.mov")));
  EXPECT_TRUE(fs::exists(dir.file("NEWgood.mov"))) << messages();
  ASSERT_EQ(engine.outcomes().size(), 2u);
  EXPECT_EQ(engine.outcomes()[0].status, EntryStatus::Failed);
  EXPECT_EQ(engine.outcomes()[1].status, EntryStatus::Done);
  // No work file is left behind.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string().rfind("newmovie", 0), 0u) << entry.path();
  EXPECT_EQ(sink.entries.back().text, kTextBatchWithErrors);
}

INSTANTIATE_TEST_SUITE_P(Sources, DriverRefuses,
                         ::testing::Values(RefusedCase{"no_video",
                                                       {"-f", "lavfi", "-i", "sine=r=48000", "-t",
                                                        "0.2", "-c:a", "pcm_s16be"},
                                                       kTextNoVideoInMovie},
                                           RefusedCase{"depth_above_24",
                                                       {"-f", "lavfi", "-i",
                                                        "testsrc2=size=64x48:rate=25", "-frames:v",
                                                        "3", "-c:v", "png", "-pix_fmt", "rgba"},
                                                       kTextDepthAbove24}),
                         [](const auto& info) { return std::string(info.param.label); });

// An unsaved result is never the source of another run: the driver refuses it before it
// writes anything, and the file stays as it was.
TEST_F(DriverTest, AnUnsavedResultIsRefused) {
  const std::string made = dir.file("newmovie.mov");
  ASSERT_TRUE(test::makeDvMovie(made, dir.file("x.dv"), false, true, ""));
  const std::string bytes = test::readFile(made);
  ASSERT_EQ(engine.openMovie(made), 1);
  engine.setWorkPath(dir.file("out.mov"));
  EXPECT_EQ(engine.processMovie(), 0);
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].text, kTextNewmovieMustBeRenamed);
  EXPECT_TRUE(test::readFile(made) == bytes);
  EXPECT_FALSE(fs::exists(dir.file("out.mov")));
}

// The shared samples: a real camera recording (NTSC, 32 kHz sound, its recording timecode) and
// a PAL DV movie; each becomes a movie with its frames, codec, rate and timecode.
struct SampleCase {
  const char* label;
  const char* sample;
  const char* copyAs;  // the name the source is copied to
  const char* frames;
  const char* tag;
  const char* rate;
  const char* timecode;
};

struct DriverOnSamples : DriverTest, ::testing::WithParamInterface<SampleCase> {};

TEST_P(DriverOnSamples, MakeAMovieWithTheirFramesAndTimecode) {
  const SampleCase& c = GetParam();
  KELVO_SKIP_WITHOUT_SAMPLE(c.sample);
  const std::string src = dir.file(c.copyAs);
  fs::copy_file(test::samplePath(c.sample), src);
  engine.options().alwaysMakeQuickTime = 1;
  runBatch({src});
  const std::string output =
      (fs::path(dir.path()) / ("NEW" + fs::path(c.copyAs).stem().string() + ".mov")).string();
  const auto video = test::streamOf(test::probeStreams(output), "video");
  ASSERT_FALSE(video.empty()) << messages();
  EXPECT_EQ(video.at("nb_read_frames"), c.frames);
  EXPECT_EQ(video.at("codec_tag_string"), c.tag);
  EXPECT_EQ(video.at("r_frame_rate"), c.rate);
  EXPECT_EQ(video.at("tag:timecode"), c.timecode);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, DriverOnSamples,
    ::testing::Values(SampleCase{"camera_dv", "dvtoolbox_sony_good_quality.dv", "camera.dv", "5",
                                 "dvc ", "30000/1001", "00:00:02;17"},
                      SampleCase{"pal_dv_movie", "filescraper_video_quicktime_valid__dv_lpcm8.mov",
                                 "pal.mov", "2", "dvcp", "25/1", "00:00:00:00"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kelvo
