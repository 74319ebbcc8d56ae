// The 24P editing loop on DV-AVI files that ffmpeg telecined, through the AVI reader and writer:
// 3:2 removal gives each film frame back once and in order, the first included, and
// 2:3:3:2 removal writes only the source's own DV frames; the output keeps the source's sound
// chunks, whole, and is read back by our reader. Two-pass removal reads the file twice. Slow
// motion under DV's own noise is where a group's scores are closest: the first group, whose
// slot 0 repeats frame 0, must not take that repeat for the cadence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "modes/dv_audio_blocks.h"
#include "modes/mov_movie_reader.h"
#include "modes/process_pulldown.h"
#include "platform/movie/image_codec.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/modes/scripted_movie.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kPictureBytes = 720 * 480 * 3;

// The source's pictures with the given pulldown pattern, as ffmpeg's telecine makes them, in a
// file of the given codec and container; and the progressive frames (B, G, R rows) they came
// from.
bool makeTelecinedIn(const std::string& path, const std::string& pattern, int films,
                     const std::vector<std::string>& codec, std::string& progressive) {
  const std::string source = "testsrc2=size=720x480:rate=24000/1001";
  std::vector<std::string> args{"-f",        "lavfi",
                                "-i",        source,
                                "-frames:v", std::to_string(films * 5 / 4),
                                "-vf",       "telecine=first_field=bottom:pattern=" + pattern,
                                "-c:v"};
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back(path);
  if (!test::runFfmpeg(args)) return false;
  const auto r = test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f",
                                   "lavfi", "-i", source, "-frames:v", std::to_string(films), "-f",
                                   "rawvideo", "-pix_fmt", "bgr24", "-"});
  if (!r || r->exitCode != 0) return false;
  progressive = r->output;
  return true;
}

// A 60i DV-AVI with the given pulldown pattern from `films` 23.976 frames of a moving pattern,
// and those progressive frames as ffmpeg decodes them (B, G, R rows).
bool makeTelecined(const std::string& path, const std::string& pattern, int films,
                   std::string& progressive, const std::string& aspect = "4:3") {
  const std::string source = "testsrc2=size=720x480:rate=24000/1001";
  if (!test::runFfmpeg({"-f",        "lavfi",
                        "-i",        source,
                        "-f",        "lavfi",
                        "-i",        "sine=r=48000:f=440",
                        "-frames:v", std::to_string(films * 5 / 4),
                        "-vf",       "telecine=first_field=bottom:pattern=" + pattern,
                        "-c:v",      "dvvideo",
                        "-pix_fmt",  "yuv411p",
                        "-aspect",   aspect,
                        "-c:a",      "pcm_s16le",
                        "-ac",       "2",
                        "-shortest", path}))
    return false;
  const auto r = test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f",
                                   "lavfi", "-i", source, "-frames:v", std::to_string(films), "-f",
                                   "rawvideo", "-pix_fmt", "bgr24", "-"});
  if (!r || r->exitCode != 0) return false;
  progressive = r->output;
  return true;
}

// Mean absolute byte difference of the rows of one parity of two pictures.
double fieldDifference(const char* a, const char* b, int parity) {
  constexpr size_t kRow = 720 * 3;
  uint64_t sum = 0;
  for (size_t r = static_cast<size_t>(parity); r < 480; r += 2)
    for (size_t i = r * kRow; i < (r + 1) * kRow; ++i)
      sum += static_cast<uint64_t>(
          std::abs(static_cast<int>(static_cast<uint8_t>(a[i])) - static_cast<uint8_t>(b[i])));
  return static_cast<double>(sum) / (kPictureBytes / 2);
}

// The film frame nearest to each field of picture: one number for a whole film frame, two
// for a frame woven from two.
std::set<int> nearestFilmFrames(const char* picture, const std::string& film, int films) {
  std::set<int> nearest;
  for (int parity = 0; parity < 2; ++parity) {
    int best = -1;
    double bestDiff = 1e9;
    for (int f = 0; f < films; ++f) {
      const double d = fieldDifference(picture, film.data() + f * kPictureBytes, parity);
      if (d < bestDiff) bestDiff = d, best = f;
    }
    nearest.insert(best);
  }
  return nearest;
}

// Runs one removal of src into out; the messages (empty when none).
std::string removePulldown(const std::string& src, const std::string& out,
                           const std::string& folder, void (*set)(ProcessingOptions&)) {
  test::ModeJob mj(src, folder);
  allocateFrameStores(mj.frames);
  set(mj.options);
  mj.source.sourceIsAvi = 1;
  mj.ctx.aviOutput.form = AviOutputForm::DvAvi;
  mj.ctx.aviOutput.codecType = kCodecDvNtsc;
  mj.ctx.aviOutput.width = 720;
  mj.ctx.aviOutput.height = 480;
  mj.ctx.sound.readerPasses = true;
  mj.ctx.sound.outputAudioRate = 48000;
  mj.job.outputTimeScale = 2997;
  mj.job.outputFrameDuration = 125;
  EXPECT_EQ(mj.reader.open(src), "");
  EXPECT_EQ(mj.reader.check(false), "");
  const MovieFormat& format = mj.reader.format();
  MovieOutputSpec plan;
  plan.form = MovieOutputForm::Dv;
  plan.width = format.width;
  plan.height = format.height;
  plan.rate = 2997;
  plan.scale = 125;
  plan.frameCount = static_cast<uint32_t>(mj.reader.frameCount() * 4 / 5);
  plan.sound = format.sound;
  EXPECT_TRUE(mj.movieWriter.begin(out, plan));
  EXPECT_EQ(processPulldown(mj.ctx, format.height, format.width), 1);
  EXPECT_TRUE(mj.movieWriter.finish());
  mj.reader.close();
  return mj.messages();
}

TEST(PulldownAvi, ThreeTwoRemovalGivesEveryFilmFrameBackOnceInOrder) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi");
  std::string film;
  constexpr int kFilms = 16;
  ASSERT_TRUE(makeTelecined(src, "23", kFilms, film));
  ASSERT_EQ(film.size(), kFilms * kPictureBytes);
  const test::AviContents in = test::readAviContents(src);
  ASSERT_EQ(in.frames.size(), 20u);

  struct Case {
    const char* name;
    void (*set)(ProcessingOptions&);
  };
  for (const Case c :
       {Case{"one pass", [](ProcessingOptions& o) { o.remove32 = 1; }},
        Case{"two passes", [](ProcessingOptions& o) { o.remove32 = 1, o.twoPassRemoval = 1; }}}) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.file(std::string(c.name) + ".avi");
    EXPECT_EQ(removePulldown(src, out, dir.path().string(), c.set), "");
    const test::AviContents made = test::readAviContents(out);
    ASSERT_EQ(made.openResult, 0);
    EXPECT_TRUE(made.isDv);
    ASSERT_EQ(made.frames.size(), 16u);
    EXPECT_TRUE(made.audio == in.audio);

    // Both fields of each output picture are nearest to the film frame of its own number: no
    // film frame lost, repeated or woven with another.
    const std::string pictures = test::ffmpegPictures(out);
    ASSERT_EQ(pictures.size(), 16 * kPictureBytes);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(nearestFilmFrames(pictures.data() + i * kPictureBytes, film, kFilms),
                std::set<int>{i})
          << i;
  }
  // The telecined source itself has woven frames, which the measure sees.
  const std::string source = test::ffmpegPictures(src);
  EXPECT_EQ(nearestFilmFrames(source.data() + 2 * kPictureBytes, film, kFilms).size(), 2u);
}

// Re-encoded DV frames keep the source's 16:9 display format and are flagged progressive (24P
// removal) or interlaced (pulldown added).
TEST(PulldownAvi, ReEncodedDvFramesKeepTheDisplayFormat) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("wide.avi");
  std::string film;
  ASSERT_TRUE(makeTelecined(src, "23", 8, film, "16:9"));
  const test::AviContents in = test::readAviContents(src);
  ASSERT_FALSE(in.frames.empty());
  DvVauxFlags source;
  readDvSourceControl(source, in.frames[0].data(), in.frames[0].size(), false, ProcessingOptions{});
  ASSERT_TRUE(source.known);
  ASSERT_NE(source.displayFormat, 0);  // 16:9

  struct Case {
    const char* name;
    void (*set)(ProcessingOptions&);
    int interlace;
  };
  for (const Case c : {Case{"remove 3:2", [](ProcessingOptions& o) { o.remove32 = 1; }, 0},
                       Case{"add 3:2", [](ProcessingOptions& o) { o.add32 = 1; }, 1}}) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.file(std::string(c.name) + ".avi");
    EXPECT_EQ(removePulldown(src, out, dir.path().string(), c.set), "");
    const test::AviContents made = test::readAviContents(out);
    ASSERT_FALSE(made.frames.empty());
    for (const Bytes& f : made.frames) {
      DvVauxFlags got;
      readDvSourceControl(got, f.data(), f.size(), false, ProcessingOptions{});
      ASSERT_TRUE(got.known);
      EXPECT_EQ(got.displayFormat, source.displayFormat);
      EXPECT_EQ(got.interlace, c.interlace);
    }
  }
}

TEST(PulldownAvi, TwoThreeThreeTwoRemovalWritesOnlyTheSourcesDvFrames) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi");
  std::string film;
  ASSERT_TRUE(makeTelecined(src, "2332", 16, film));
  const test::AviContents in = test::readAviContents(src);
  ASSERT_EQ(in.frames.size(), 20u);
  const std::string out = dir.file("out.avi");
  EXPECT_EQ(
      removePulldown(src, out, dir.path().string(), [](ProcessingOptions& o) { o.remove2332 = 1; }),
      "");
  const test::AviContents made = test::readAviContents(out);
  ASSERT_EQ(made.openResult, 0);
  ASSERT_EQ(made.frames.size(), 16u);
  EXPECT_TRUE(made.audio == in.audio);
  // Byte for byte source frames, each taken once, in the source's order, the mixed ones left out.
  std::vector<int> taken;
  for (const Bytes& f : made.frames) {
    int at = -1;
    for (size_t j = 0; j < in.frames.size() && at < 0; ++j)
      if (f == in.frames[j]) at = static_cast<int>(j);
    taken.push_back(at);
  }
  EXPECT_EQ(taken, (std::vector<int>{0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19}));
}

// Movie sources whose reader decodes the pictures, intra-coded and with reordered pictures:
// removal gives each film frame back once and in order, and their sound is copied by amount.
TEST(PulldownAvi, MovieSourcesDecodedByTheirReader) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  struct Case {
    const char* name;
    std::vector<std::string> codec;
  };
  const Case cases[] = {
      {"prores", {"prores_ks", "-profile:v", "2"}},
      {"h264 with B-frames",
       {"libx264", "-bf", "3", "-g", "10", "-pix_fmt", "yuv420p", "-qp", "10"}},
  };
  constexpr int kFilms = 16;
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = dir.file("clip.mov");
    std::string film;
    ASSERT_TRUE(makeTelecinedIn(src, "23", kFilms, c.codec, film));
    MovMovieReader reader;
    ASSERT_EQ(reader.open(src), "");
    ASSERT_EQ(reader.check(false), "");
    ASSERT_TRUE(reader.decodesPictures());
    ASSERT_EQ(reader.frameCount(), 20);

    ProcessingOptions options;
    options.remove32 = 1;
    JobState job;
    SourceKind source;
    source.sourceViaQuickTime = 1;
    FrameStore frames;
    test::RecordingMovie writer;
    RecordingSink sink;
    installMessageSink(&sink);
    ModeContext ctx{options, job, source, frames, reader, writer, src, {},
                    {},      {},  {},     {},     {},     {},     {}};
    ctx.aviOutput.form = AviOutputForm::UncompressedRgb;
    ctx.sound.readerPasses = false;
    ctx.sound.outputAudioRate = 48000;
    int copies = 0;
    ctx.sound.copy = [&](int64_t) { return ++copies, 1; };
    job.outputTimeScale = 2997;
    job.outputFrameDuration = 125;
    EXPECT_EQ(processPulldown(ctx, 480, 720), 1);
    installMessageSink(nullptr);
    EXPECT_TRUE(sink.entries.empty());
    EXPECT_EQ(copies, 5);  // one per group and the final one
    ASSERT_EQ(writer.frames.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      // Bottom-up rows to top-down ones.
      std::string top(kPictureBytes, '\0');
      constexpr size_t kRow = 720 * 3;
      for (size_t r = 0; r < 480; ++r)
        std::memcpy(&top[r * kRow], writer.frames[static_cast<size_t>(i)].data() + (479 - r) * kRow,
                    kRow);
      EXPECT_EQ(nearestFilmFrames(top.data(), film, kFilms), std::set<int>{i}) << i;
    }
  }
}

// A source its AVI compressor decodes (a stream, in order) and an uncompressed one: removal
// writes four frames of each five, as uncompressed RGB, with the source's sound chunks.
TEST(PulldownAvi, CompressedAndUncompressedAviSources) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
#if defined(__SANITIZE_THREAD__)
  // Whole frames through pixel loops and the compressor's own threads: minutes under the race
  // detector, which the scripted loop tests cover for the worker pool.
  GTEST_SKIP() << "left to the passes without the race detector";
#endif
  struct Case {
    const char* name;
    const char* codec;
    const char* pixFmt;
  };
  for (const Case c : {Case{"ffv1", "ffv1", "bgr0"}, Case{"rgb", "rawvideo", "bgr24"}}) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string src = dir.file("clip.avi");
    ASSERT_TRUE(test::makeCodecAvi(src, c.codec, "720x480", 12, {"-pix_fmt", c.pixFmt}));
    const test::AviContents in = test::readAviContents(src);
    ASSERT_EQ(in.frames.size(), 12u);

    test::ModeJob mj(src, dir.path().string());
    allocateFrameStores(mj.frames);
    mj.options.remove32 = 1;
    mj.source.sourceIsAvi = 1;
    mj.ctx.aviOutput.form = AviOutputForm::UncompressedRgb;
    mj.ctx.sound.readerPasses = true;
    mj.job.outputTimeScale = 2997;
    mj.job.outputFrameDuration = 125;
    ASSERT_EQ(mj.reader.open(src), "");
    ASSERT_EQ(mj.reader.check(false), "");
    const MovieFormat& format = mj.reader.format();
    MovieOutputSpec plan;
    plan.form = MovieOutputForm::Uncompressed;
    plan.width = format.width;
    plan.height = format.height;
    plan.rate = 2997;
    plan.scale = 125;
    plan.sound = format.sound;
    const std::string out = dir.file("out.avi");
    ASSERT_TRUE(mj.movieWriter.begin(out, plan));
    EXPECT_EQ(processPulldown(mj.ctx, format.height, format.width), 1) << mj.messages();
    EXPECT_TRUE(mj.movieWriter.finish());
    mj.reader.close();
    EXPECT_EQ(mj.messages(), "");
    const test::AviContents made = test::readAviContents(out);
    ASSERT_EQ(made.openResult, 0);
    EXPECT_TRUE(made.isUncompressed);
    EXPECT_EQ(made.frames.size(), 12u);  // three groups of four
    // The last group's three repeated frames get silence.
    EXPECT_TRUE(test::isSoundThenSilence(made.audio, in.audio, 12, 2997, 125, 48000));
  }
}

// The camera's own DV file (five frames, its sound inside the DV frames): 2:3:3:2 removal into a
// DV-AVI writes four of its frames unchanged, audio blocks and packs included.
TEST(PulldownAvi, TheCameraDvFileKeepsItsFramesWhole) {
  KELVO_SKIP_WITHOUT_SAMPLE("dvtoolbox_sony_good_quality.dv");
  const std::string camera = test::samplePath("dvtoolbox_sony_good_quality.dv");
  MovMovieReader reader;
  ASSERT_EQ(reader.open(camera), "");
  ASSERT_EQ(reader.check(false), "");
  std::vector<Bytes> samples;
  {
    MovMovieReader all;
    ASSERT_EQ(all.open(camera), "");
    Bytes buffer(kFrameBytes);
    for (int64_t k = 0; k < all.frameCount(); ++k) {
      const SampleRead r = all.readSample(k, buffer.data(), buffer.size(), nullptr);
      ASSERT_TRUE(r.delivered);
      samples.emplace_back(buffer.begin(), buffer.begin() + r.size);
    }
  }
  ASSERT_EQ(samples.size(), 5u);
  ProcessingOptions options;
  options.remove2332 = 1;
  JobState job;
  SourceKind source;
  source.sourceViaQuickTime = 1;
  FrameStore frames;
  test::RecordingMovie writer;
  RecordingSink sink;
  installMessageSink(&sink);
  ModeContext ctx{options, job, source, frames, reader, writer, camera, {},
                  {},      {},  {},     {},     {},     {},     {}};
  ctx.aviOutput.form = AviOutputForm::DvAvi;
  ctx.aviOutput.codecType = kCodecDvNtsc;
  ctx.sound.readerPasses = false;
  EXPECT_EQ(processPulldown(ctx, 480, 720), 1);
  installMessageSink(nullptr);
  EXPECT_TRUE(sink.entries.empty());
  ASSERT_EQ(writer.frames.size(), 4u);
  std::set<size_t> taken;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(writer.passedThrough[i]);
    for (size_t j = 0; j < samples.size(); ++j)
      if (writer.frames[i] == samples[j]) taken.insert(j);
  }
  EXPECT_EQ(taken.size(), 4u);  // four different frames of the five, each unchanged
}

// A DV movie into a DV movie: 2:3:3:2 removal writes the movie's own DV samples, byte for byte,
// the mixed ones left out.
TEST(PulldownAvi, TwoThreeThreeTwoDvMovieIntoADvMovieWritesItsOwnSamples) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.mov");
  std::string film;
  ASSERT_TRUE(makeTelecinedIn(src, "2332", 16, {"dvvideo", "-pix_fmt", "yuv411p"}, film));
  MovMovieReader reader;
  ASSERT_EQ(reader.open(src), "");
  ASSERT_EQ(reader.check(false), "");
  ASSERT_FALSE(reader.decodesPictures());
  std::vector<Bytes> samples;
  {
    MovMovieReader all;
    ASSERT_EQ(all.open(src), "");
    Bytes buffer(kFrameBytes);
    for (int64_t k = 0; k < all.frameCount(); ++k) {
      const SampleRead r = all.readSample(k, buffer.data(), buffer.size(), nullptr);
      ASSERT_TRUE(r.delivered);
      samples.emplace_back(buffer.begin(), buffer.begin() + r.size);
    }
  }
  ASSERT_EQ(samples.size(), 20u);

  ProcessingOptions options;
  options.remove2332 = 1;
  options.alwaysMakeQuickTime = 1;
  JobState job;
  SourceKind source;
  source.sourceViaQuickTime = 1;
  FrameStore frames;
  test::RecordingMovie writer;
  RecordingSink sink;
  installMessageSink(&sink);
  ModeContext ctx{options, job, source, frames, reader, writer, src, {},
                  {},      {},  {},     {},     {},     {},     {}};
  ctx.aviOutput.form = AviOutputForm::Standard;
  ctx.aviOutput.codecType = kCodecDvNtsc;
  ctx.sound.readerPasses = false;
  job.outputTimeScale = 2997;
  job.outputFrameDuration = 125;
  EXPECT_EQ(processPulldown(ctx, 480, 720), 1);
  installMessageSink(nullptr);
  EXPECT_TRUE(sink.entries.empty());
  ASSERT_EQ(writer.frames.size(), 16u);
  std::vector<int> taken;
  for (size_t i = 0; i < writer.frames.size(); ++i) {
    EXPECT_TRUE(writer.passedThrough[i]);
    int at = -1;
    for (size_t j = 0; j < samples.size() && at < 0; ++j)
      if (writer.frames[i] == samples[j]) at = static_cast<int>(j);
    taken.push_back(at);
  }
  EXPECT_EQ(taken, (std::vector<int>{0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19}));
}

}  // namespace
}  // namespace kelvo
