// Movie sources through the progressive loop (makeVideoTrack without any 24P option): the
// pictures of every codec the movie reader takes reach AVI and movie outputs in order, DV frames
// whose picture nothing changes go through unchanged, the platform's compressors make readable
// movies, and sound copied by amount moves at the loop's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "containers/avi/avi_writer.h"
#include "core/messages.h"
#include "modes/avi_movie_writer.h"
#include "modes/avid_description.h"
#include "modes/make_video_track.h"
#include "modes/mov_movie_reader.h"
#include "modes/mov_movie_writer.h"
#include "modes/mode_context.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the loop writes, and in which form.
enum class Container { Avi, Mov };
struct Output {
  Container container = Container::Avi;
  AviOutputForm form = AviOutputForm::DvAvi;
  FourCC codecType;  // DvAvi / Standard: the codec; Mov: also the description's type
};

// What one run of the loop left behind.
struct RunResult {
  int result = -1;
  std::string messages;
  int previews = 0;  // finished frames shown
  int previewWidth = 0, previewHeight = 0;
  std::vector<int64_t> soundSteps;  // what the sound copy was asked for, in order
};

// The engine's records around a movie reader; begins the output as the driver does, runs
// makeVideoTrack and finishes the output.
struct MovieFramesJob {
  ProcessingOptions options;
  JobState job;
  SourceKind source;
  FrameStore frames;
  MovMovieReader movReader;
  AviSource aviSource;
  AviMovieReader aviReader{aviSource};
  AviWriter avi;
  AviMovieWriter aviWriter{avi};
  MovMovieWriter movWriter;
  RecordingSink sink;
  StandardCompressionSettings userCompression;
  // Sound copied by amount: whether there is a copy at all (none: no sound to move) and the
  // answer it gives.
  bool copySound = true;
  int copyAnswer = 1;
  bool stopAtFirstCopy = false;  // the user presses Stop while the first sound step is copied
  // An AVI source: read by the AVI reader, its sound passed with the samples and written into
  // the output (a movie's sound track at the source's rate).
  bool aviInput = false;

  MovieFramesJob() {
    installMessageSink(&sink);
    bindMessageJobState(&job);
    source.sourceViaQuickTime = 1;
  }
  ~MovieFramesJob() {
    installMessageSink(nullptr);
    bindMessageJobState(nullptr);
  }

  RunResult run(const std::string& input, const std::string& output, const Output& out) {
    RunResult r;
    MovieReader& reader = aviInput ? static_cast<MovieReader&>(aviReader)
                                   : static_cast<MovieReader&>(movReader);
    if (aviInput) {
      source.sourceIsAvi = 1;
      source.sourceViaQuickTime = 0;
    }
    std::string refusal = reader.open(input);
    if (refusal.empty()) refusal = reader.check(false);
    if (!refusal.empty()) {
      r.messages = "open: " + refusal;
      return r;
    }
    const MovieFormat& format = reader.format();
    int32_t timeScale = 0, frameDuration = 0;
    EXPECT_TRUE(quickTimeTiming(format.rate, format.scale, timeScale, frameDuration));
    job.outputTimeScale = timeScale;
    job.outputFrameDuration = frameDuration;

    MovieWriter& writer = out.container == Container::Avi
                              ? static_cast<MovieWriter&>(aviWriter)
                              : static_cast<MovieWriter&>(movWriter);
    ModeContext ctx{options, job, source, frames, reader, writer, input, {}, output, "Quorvid",
                    {}, userCompression, {}, {}, {}};
    ctx.aviOutput.form = out.form;
    ctx.aviOutput.codecType = out.codecType;
    ctx.aviOutput.width = format.width;
    ctx.aviOutput.height = format.height;
    ctx.hooks.showFrame = [&r](int width, int height, const uint8_t*) {
      ++r.previews;
      r.previewWidth = width;
      r.previewHeight = height;
    };
    ctx.sound.readerPasses = aviInput;
    ctx.sound.outputAudioRate = 48000;
    if (copySound && !aviInput) {
      ctx.sound.copy = [this, &r](int64_t sampleFrames) {
        r.soundSteps.push_back(sampleFrames);
        if (stopAtFirstCopy) job.stopRequest = 1;
        return copyAnswer;
      };
    }

    MovieOutputSpec plan;
    plan.width = format.width;
    plan.height = format.height;
    plan.rate = format.rate;
    plan.scale = format.scale;
    plan.timeScale = timeScale;
    plan.frameDuration = frameDuration;
    plan.frameCount = static_cast<uint32_t>(reader.frameCount());
    plan.tapeName = "Quorvid";
    plan.sound.channels = 0;
    if (aviInput) {
      plan.sound = format.sound;
      plan.soundRate = static_cast<uint32_t>(format.sound.sampleRate);
    }
    plan.codecType = out.container == Container::Mov ? out.codecType : FourCC();
    plan.fieldOrder = format.fieldOrder;
    switch (out.form) {
      case AviOutputForm::DvAvi:
        plan.form = MovieOutputForm::Dv;
        break;
      case AviOutputForm::UncompressedRgb:
        plan.form = MovieOutputForm::Uncompressed;
        break;
      case AviOutputForm::Compressor:
      case AviOutputForm::Standard:
        plan.form = MovieOutputForm::Compressed;
        plan.compression = out.codecType;
        break;
    }
    EXPECT_TRUE(writer.begin(output, plan));
    EXPECT_TRUE(allocateFrameStores(frames));
    r.result = makeVideoTrack(ctx, format.height, format.width);
    writer.finish();
    reader.close();
    for (const auto& e : sink.entries) r.messages += (e.isError ? "error: " : "notice: ") + e.text + "\n";
    return r;
  }
};

// A test pattern moving every frame, in a movie of the given codec (ffmpeg's options after -c:v).
bool makeMovie(const std::string& path, const std::string& size, const std::string& rate,
               int frames, const std::vector<std::string>& codec) {
  std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=" + rate,
                                "-frames:v", std::to_string(frames), "-c:v"};
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back(path);
  return test::runFfmpeg(args);
}

// Mean absolute difference of two equally sized pictures.
double meanDifference(const std::string& a, size_t aAt, const std::string& b, size_t bAt, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i)
    sum += static_cast<uint64_t>(std::abs(static_cast<int>(static_cast<uint8_t>(a[aAt + i])) -
                                          static_cast<int>(static_cast<uint8_t>(b[bAt + i]))));
  return static_cast<double>(sum) / static_cast<double>(n);
}

// Every picture of out is picture k of ref: close to it, and closer to it than to its
// neighbours (a picture out of place, or a repeated one, is not).
void expectSamePictures(const std::string& out, const std::string& ref, size_t pictureBytes,
                        double tolerance) {
  ASSERT_GT(pictureBytes, 0u);
  ASSERT_EQ(out.size(), ref.size());
  const size_t count = ref.size() / pictureBytes;
  for (size_t k = 0; k < count; ++k) {
    const double own = meanDifference(out, k * pictureBytes, ref, k * pictureBytes, pictureBytes);
    EXPECT_LT(own, tolerance) << "picture " << k;
    for (size_t j : {k - 1, k + 1}) {
      if (j >= count) continue;
      EXPECT_LT(own, meanDifference(out, k * pictureBytes, ref, j * pictureBytes, pictureBytes))
          << "picture " << k << " looks like picture " << j;
    }
  }
}

// ffprobe's key=value lines for the first video stream, frames counted.
std::map<std::string, std::string> probeVideo(const std::string& path) {
  std::map<std::string, std::string> values;
  std::istringstream lines(test::runFfprobe(
      {"-count_frames", "-select_streams", "v:0", "-show_entries",
       "stream=codec_name,codec_tag_string,nb_read_frames,width,height", "-of",
       "default=noprint_wrappers=1", path}));
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// The samples of a movie's video track as our reader hands them out.
std::vector<std::string> movieSamples(const std::string& path) {
  std::vector<std::string> out;
  MovMovieReader reader;
  if (!reader.open(path).empty()) return out;
  std::vector<uint8_t> buffer(kFrameBytes);
  for (int64_t k = 0; k < reader.frameCount(); ++k) {
    const SampleRead r = reader.readSample(k, buffer.data(), buffer.size(), nullptr);
    if (!r.delivered || r.size <= 0) break;
    out.emplace_back(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(r.size));
  }
  return out;
}

// The sound of a movie as our reader hands it out (16-bit little-endian PCM).
std::string movieSound(const std::string& path) {
  struct Collect : MovieSoundSink {
    std::string all;
    bool soundBlock(const uint8_t* data, size_t size) override {
      all.append(reinterpret_cast<const char*>(data), size);
      return true;
    }
  } sink;
  MovMovieReader reader;
  if (!reader.open(path).empty()) return {};
  std::vector<uint8_t> buffer(kFrameBytes);
  for (int64_t k = 0; k <= reader.frameCount(); ++k)
    reader.readSample(k, buffer.data(), buffer.size(), &sink);
  reader.transferRemainingSound(sink);
  return sink.all;
}

std::vector<std::string> aviFrames(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& f : test::readAviContents(path).frames) out.emplace_back(f.begin(), f.end());
  return out;
}

// Replaces the one sample entry type of a small movie (ffmpeg writes DVCPRO HD as 'dvhp'; an
// Avid DV movie names the same frames 'AVd1').
bool renameSampleEntry(const std::string& path, const std::string& from, const std::string& to) {
  std::string bytes = readFile(path);
  const size_t at = bytes.find(from);
  if (at == std::string::npos || bytes.find(from, at + 1) != std::string::npos) return false;
  bytes.replace(at, from.size(), to);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return true;
}

// The codecs the movie reader decodes, each into an uncompressed AVI or movie whose every
// picture is the source's picture of the same number as ffmpeg decodes it (H.264 with B-frames
// stores its pictures out of order).
TEST(MovieFrames, EveryCodecReachesTheOutputPictureForPicture) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  struct Case {
    const char* name;
    const char* size;
    const char* rate;
    int frames;
    std::vector<std::string> codec;
    Container container;
    double tolerance;  // mean difference allowed against ffmpeg's own decode
  } cases[] = {
      {"prores", "720x480", "30000/1001", 13, {"prores_ks", "-profile:v", "2"}, Container::Mov, 4.0},
      {"h264_bframes", "720x480", "30000/1001", 13,
       {"libx264", "-bf", "3", "-g", "8", "-pix_fmt", "yuv420p"}, Container::Mov, 4.0},
      {"h264_one_frame", "720x480", "30000/1001", 1,
       {"libx264", "-bf", "3", "-pix_fmt", "yuv420p"}, Container::Avi, 4.0},
      {"mjpeg", "720x480", "30000/1001", 13, {"mjpeg", "-q:v", "3"}, Container::Avi, 4.0},
      {"dnxhd", "1920x1080", "30000/1001", 4, {"dnxhd", "-b:v", "145M", "-pix_fmt", "yuv422p"}, Container::Avi, 4.0},
      {"dv50", "720x480", "30000/1001", 13, {"dvvideo", "-pix_fmt", "yuv422p"}, Container::Avi, 4.0},
      {"dvcprohd", "960x720", "60000/1001", 13, {"dvvideo", "-pix_fmt", "yuv422p"}, Container::Mov, 4.0},
      {"raw", "720x480", "30000/1001", 13, {"rawvideo", "-pix_fmt", "rgb24", "-tag:v", "raw "}, Container::Avi, 1.0},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = dir.file(std::string(c.name) + ".mov");
    ASSERT_TRUE(makeMovie(src, c.size, c.rate, c.frames, c.codec));
    const std::string out =
        dir.file(std::string(c.name) + (c.container == Container::Avi ? ".avi" : "-out.mov"));
    MovieFramesJob job;
    job.job.decodeNeeded = 1;
    const RunResult r = job.run(src, out, {c.container, AviOutputForm::UncompressedRgb, {}});
    ASSERT_EQ(r.result, 1) << r.messages;
    std::map<std::string, std::string> probe = probeVideo(src);
    const int width = std::stoi(probe.at("width")), height = std::stoi(probe.at("height"));
    EXPECT_EQ(r.previews, c.frames);
    EXPECT_EQ(r.previewWidth, width);
    EXPECT_EQ(r.previewHeight, height);
    expectSamePictures(test::ffmpegPictures(out), test::ffmpegPictures(src),
                       static_cast<size_t>(width) * height * 3, c.tolerance);
  }
}

// DV frames whose picture nothing changes are the source's own frames, byte for byte, in AVI and
// movie outputs alike; a picture option, or a look effect the driver does not count as decoding,
// re-encodes them.
TEST(MovieFrames, UnchangedDvFramesPassThroughAndChangedOnesAreEncoded) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string rawDv = dir.file("clip.dv");
  const std::string movDv = dir.file("clip.mov");
  ASSERT_TRUE(makeMovie(rawDv, "720x480", "30000/1001", 7, {"dvvideo", "-pix_fmt", "yuv411p", "-f", "dv"}));
  ASSERT_TRUE(makeMovie(movDv, "720x576", "25", 7, {"dvvideo", "-pix_fmt", "yuv420p"}));
  struct Case {
    const char* name;
    const std::string* source;
    Container container;
    FourCC codecType;
    int decodeNeeded;
    bool grain;
    bool identical;
  } cases[] = {
      {"raw dv to avi", &rawDv, Container::Avi, kCodecDvNtsc, 0, false, true},
      {"raw dv to movie", &rawDv, Container::Mov, kCodecDvNtsc, 0, false, true},
      {"dv movie to avi", &movDv, Container::Avi, kCodecDvPal, 0, false, true},
      {"dv movie to movie", &movDv, Container::Mov, kCodecDvPal, 0, false, true},
      {"deinterlaced", &rawDv, Container::Mov, kCodecDvNtsc, 1, false, false},
      {"grain only", &movDv, Container::Avi, kCodecDvPal, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.file(c.container == Container::Avi ? "out.avi" : "out.mov");
    MovieFramesJob job;
    job.job.decodeNeeded = c.decodeNeeded;
    job.options.deinterlace = c.decodeNeeded;
    job.options.addGrain = c.grain ? 1 : 0;
    const RunResult r = job.run(*c.source, out, {c.container, AviOutputForm::DvAvi, c.codecType});
    ASSERT_EQ(r.result, 1) << r.messages;
    const std::vector<std::string> in = movieSamples(*c.source);
    const std::vector<std::string> written =
        c.container == Container::Avi ? aviFrames(out) : movieSamples(out);
    ASSERT_EQ(in.size(), 7u);
    ASSERT_EQ(written.size(), in.size());
    for (size_t k = 0; k < in.size(); ++k) {
      EXPECT_EQ(written[k].size(), in[k].size()) << "frame " << k;
      EXPECT_EQ(written[k] == in[k], c.identical) << "frame " << k;
    }
    // A frame passed through is not decoded, so there is nothing to show.
    EXPECT_EQ(r.previews, c.identical ? 0 : 7);
  }
}

// A DV-AVI into a movie: the loop writes its DV frames unchanged and the sound the AVI reader
// passes, every byte in order, into the movie's sound track.
TEST(MovieFrames, DvAviIntoAMovieKeepsItsFramesAndItsSound) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi");
  ASSERT_TRUE(test::makeDvAvi(src, 1.0));
  const test::AviContents in = test::readAviContents(src);
  ASSERT_GT(in.frames.size(), 20u);
  ASSERT_FALSE(in.audio.empty());
  for (int decodeNeeded : {0, 1}) {
    SCOPED_TRACE(decodeNeeded);
    MovieFramesJob job;
    job.aviInput = true;
    job.job.decodeNeeded = decodeNeeded;
    job.options.deinterlace = decodeNeeded;
    const std::string out = dir.file("out.mov");
    const RunResult r = job.run(src, out, {Container::Mov, AviOutputForm::DvAvi, kCodecDvNtsc});
    ASSERT_EQ(r.result, 1) << r.messages;
    const std::vector<std::string> written = movieSamples(out);
    ASSERT_EQ(written.size(), in.frames.size());
    size_t same = 0;
    for (size_t k = 0; k < written.size(); ++k)
      same += written[k] == std::string(in.frames[k].begin(), in.frames[k].end()) ? 1 : 0;
    EXPECT_EQ(same, decodeNeeded ? 0u : written.size());
    EXPECT_TRUE(movieSound(out) == std::string(in.audio.begin(), in.audio.end()));
  }
}

// The platform's compressors: DVCPRO50 from DV25, Avid DV at the DVCPRO HD raster and the
// user's codecs; each output is a movie ffprobe reads with every frame. Avid DV frames whose
// picture nothing changes go into Avid DV output unchanged.
TEST(MovieFrames, StandardCompressionMakesReadableMovies) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string dv = dir.file("dv.mov");
  const std::string avid = dir.file("avid.mov");
  ASSERT_TRUE(makeMovie(dv, "720x480", "30000/1001", 6, {"dvvideo", "-pix_fmt", "yuv411p"}));
  ASSERT_TRUE(makeMovie(avid, "960x720", "60000/1001", 6, {"dvvideo", "-pix_fmt", "yuv422p"}));
  ASSERT_TRUE(renameSampleEntry(avid, "dvhp", "AVd1"));
  struct Case {
    const char* name;
    const std::string* source;
    FourCC codecType;
    bool user;             // the user's settings choose the codec
    int decodeNeeded;
    const char* codecName;  // what ffprobe names
    const char* tag;
    bool sourceSamples;     // the output holds the source's samples unchanged
  } cases[] = {
      {"dv50", &dv, kCodecDv50, false, 1, "dvvideo", "dv5n", false},
      {"avid re-encoded", &avid, kCodecAvidDv, false, 1, "dvvideo", "AVd1", false},
      {"avid unchanged", &avid, kCodecAvidDv, false, 0, "dvvideo", "AVd1", true},
      {"prores", &dv, FourCC("apcn"), true, 1, "prores", "apcn", false},
      {"h264", &dv, FourCC("avc1"), true, 1, "h264", "avc1", false},
      {"mjpeg", &dv, FourCC("mjpa"), true, 1, "mjpeg", "mjpa", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.file(std::string(c.name) + ".mov");
    MovieFramesJob job;
    job.job.decodeNeeded = c.decodeNeeded;
    job.options.deinterlace = c.decodeNeeded;
    job.options.userSelectsCompression = c.user ? 1 : 0;
    job.userCompression.codecType = c.codecType;
    const RunResult r = job.run(*c.source, out, {Container::Mov, AviOutputForm::Standard, c.codecType});
    ASSERT_EQ(r.result, 1) << r.messages;
    std::map<std::string, std::string> probe = probeVideo(out);
    std::map<std::string, std::string> in = probeVideo(*c.source);
    EXPECT_EQ(probe["codec_name"], c.codecName);
    EXPECT_EQ(probe["codec_tag_string"], c.tag);
    EXPECT_EQ(probe["nb_read_frames"], "6");
    EXPECT_EQ(probe["width"], in["width"]);
    EXPECT_EQ(probe["height"], in["height"]);
    const std::vector<std::string> source = movieSamples(*c.source);
    const std::vector<std::string> written = movieSamples(out);
    ASSERT_EQ(written.size(), source.size());
    EXPECT_EQ(written == source, c.sourceSamples);
  }
}

// The Avid description fix-up and the raster Avid DV frames are encoded at.
TEST(AvidDescription, A1280WideFrameNamesThe720LineRaster) {
  struct Case {
    VideoDescription in;
    int frameWidth;
    VideoDescription out;
  } cases[] = {
      {{FourCC("AVd1"), 1920, 1080, 480000}, 1280, {FourCC("AVd1"), 1280, 720, 240000}},
      {{FourCC("AVd1"), 1920, 1080, 480000}, 1920, {FourCC("AVd1"), 1920, 1080, 480000}},
      {{FourCC("AVd1"), 1440, 1080, 576000}, 1280, {FourCC("AVd1"), 1440, 1080, 576000}},
      {{FourCC("dvh6"), 1920, 1080, 480000}, 1280, {FourCC("dvh6"), 1920, 1080, 480000}},
  };
  for (const Case& c : cases) {
    VideoDescription d = c.in;
    fixAvidDescription(d, c.frameWidth);
    EXPECT_EQ(d.codecType, c.out.codecType);
    EXPECT_EQ(d.width, c.out.width);
    EXPECT_EQ(d.height, c.out.height);
    EXPECT_EQ(d.dataSize, c.out.dataSize);
  }
  EXPECT_EQ(avidEncodingType(720, 480, false), FourCC("AVd1"));
  EXPECT_EQ(avidEncodingType(720, 576, true), FourCC("AVd1"));
  EXPECT_EQ(avidEncodingType(1280, 720, false), FourCC("dvhp"));
  EXPECT_EQ(avidEncodingType(960, 720, false), FourCC("dvhp"));
  EXPECT_EQ(avidEncodingType(1920, 1080, false), FourCC("dvh6"));
  EXPECT_EQ(avidEncodingType(1920, 1080, true), FourCC("dvh5"));
}

// Sound copied by amount: 8,008 sample frames after every fifth frame at 29.97 frames per second
// and 48 kHz, then one call that moves the rest (none after a stop); a copy that fails ends the
// run with its message.
TEST(MovieFrames, SoundIsCopiedEveryFiveFramesAndAtTheEnd) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.dv");
  ASSERT_TRUE(makeMovie(src, "720x480", "30000/1001", 12, {"dvvideo", "-pix_fmt", "yuv411p", "-f", "dv"}));
  {
    MovieFramesJob job;
    job.job.decodeNeeded = 1;
    const RunResult r = job.run(src, dir.file("out.avi"), {Container::Avi, AviOutputForm::DvAvi, kCodecDvNtsc});
    ASSERT_EQ(r.result, 1) << r.messages;
    EXPECT_EQ(r.soundSteps, (std::vector<int64_t>{8008, 8008, 160160}));
  }
  {
    MovieFramesJob job;
    job.job.decodeNeeded = 1;
    job.copyAnswer = 0;
    const RunResult r = job.run(src, dir.file("out.avi"), {Container::Avi, AviOutputForm::DvAvi, kCodecDvNtsc});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.soundSteps, (std::vector<int64_t>{8008}));
    EXPECT_NE(r.messages.find("error: CopySound Error, err# 1"), std::string::npos) << r.messages;
  }
  {
    // A stop ends the run without the final step; the frames already on their way are written,
    // each fifth with its sound step.
    const std::string longer = dir.file("longer.dv");
    ASSERT_TRUE(makeMovie(longer, "720x480", "30000/1001", 90, {"dvvideo", "-pix_fmt", "yuv411p", "-f", "dv"}));
    MovieFramesJob job;
    job.job.decodeNeeded = 1;
    job.stopAtFirstCopy = true;
    const RunResult r = job.run(longer, dir.file("out.avi"), {Container::Avi, AviOutputForm::DvAvi, kCodecDvNtsc});
    EXPECT_EQ(r.result, 1) << r.messages;
    const size_t written = aviFrames(dir.file("out.avi")).size();
    EXPECT_GE(written, 5u);
    EXPECT_LT(written, 90u);
    EXPECT_EQ(r.soundSteps, std::vector<int64_t>(written / 5, 8008));
  }
  {
    // Without a copy (no sound to move) the loop runs as before.
    MovieFramesJob job;
    job.copySound = false;
    job.job.decodeNeeded = 1;
    const RunResult r = job.run(src, dir.file("out.avi"), {Container::Avi, AviOutputForm::DvAvi, kCodecDvNtsc});
    EXPECT_EQ(r.result, 1) << r.messages;
  }
}

// What the loop refuses: an uncompressed movie's samples are larger than a YUV working image,
// the HD DV decoder gives no YUV pictures, and an output type without a compressor is found out
// before the first frame.
TEST(MovieFrames, SourcesAndOutputsTheLoopCannotServeEndTheRunWithTheirMessage) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string raw = dir.file("raw.mov");
  const std::string hd = dir.file("hd.mov");
  ASSERT_TRUE(makeMovie(raw, "720x480", "30000/1001", 3, {"rawvideo", "-pix_fmt", "rgb24", "-tag:v", "raw "}));
  ASSERT_TRUE(makeMovie(hd, "960x720", "60000/1001", 3, {"dvvideo", "-pix_fmt", "yuv422p"}));
  const Output rgbAvi{Container::Avi, AviOutputForm::UncompressedRgb, {}};
  struct Case {
    const char* name;
    const std::string* source;
    bool yuv;
    Output output;
    const char* message;
  } cases[] = {
      {"uncompressed in yuv", &raw, true, rgbAvi,
       "error: Sample size exceeds buffer size\nPossible problem: YUV option selected with "
       "uncompressed (RGB) movie\n"},
      {"hd dv in yuv", &hd, true, rgbAvi,
       "error: DecompressImage Error, Possible Problem:\nCodec does not support YUV "
       "option\n(uncheck YUV in Advanced Options)\n, err# -3\n"},
      {"no compressor", &raw, false, {Container::Mov, AviOutputForm::Standard, FourCC("zzzz")},
       "error: GetMaxCompressionSize Error, your codec not found\rPossible problem: full "
       "(\"Recommended\") installation of QuickTime 5 not done\n, err# -2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovieFramesJob job;
    job.job.decodeNeeded = 1;
    job.options.yuvProcessing = c.yuv ? 1 : 0;
    const RunResult r = job.run(*c.source, dir.file(c.output.container == Container::Avi ? "out.avi" : "out.mov"), c.output);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.previews, 0);
    EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
  }
}

// A movie cut short after its tables were written: the read that meets the cut ends the run
// with its message, whether the loop reads the sample or the reader decodes it.
TEST(MovieFrames, AMovieCutShortEndsTheRunAtTheCut) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> codec;
    const char* message;
  } cases[] = {
      {"dv", {"dvvideo", "-pix_fmt", "yuv411p"}, "error: GetMediaSample Error, err# -6\n"},
      {"prores", {"prores_ks"}, "error: GetMediaSample Error, err# -6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> codec = c.codec;
    codec.insert(codec.end(), {"-movflags", "+faststart"});  // the tables before the samples
    const std::string whole = dir.file(std::string(c.name) + ".mov");
    ASSERT_TRUE(makeMovie(whole, "720x480", "30000/1001", 10, codec));
    const std::string bytes = readFile(whole);
    const std::string cut = dir.file(std::string(c.name) + "-cut.mov");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 6 / 10);
    MovieFramesJob job;
    job.job.decodeNeeded = 1;
    const RunResult r = job.run(cut, dir.file("out.avi"), {Container::Avi, AviOutputForm::DvAvi, kCodecDvNtsc});
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
    EXPECT_EQ(readFile(whole).substr(0, bytes.size() * 6 / 10), readFile(cut));  // the source is left as it was
  }
}

// The shared samples: the camera's DV file passes through unchanged; the DV movie with 8-bit
// 44.1 kHz sound is decoded, deinterlaced and encoded into a DV-AVI of its own two frames.
TEST(MovieFrames, SharedSamplesGoThroughTheLoop) {
  KELVO_SKIP_WITHOUT_SAMPLE("dvtoolbox_sony_good_quality.dv");
  KELVO_SKIP_WITHOUT_SAMPLE("filescraper_video_quicktime_valid__dv_lpcm8.mov");
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const std::string camera = test::samplePath("dvtoolbox_sony_good_quality.dv");
  const std::string movie = test::samplePath("filescraper_video_quicktime_valid__dv_lpcm8.mov");
  test::TempDir dir;
  {
    MovieFramesJob job;
    const RunResult r = job.run(camera, dir.file("camera.avi"), {Container::Avi, AviOutputForm::DvAvi, kCodecDvNtsc});
    ASSERT_EQ(r.result, 1) << r.messages;
    const std::vector<std::string> in = movieSamples(camera);
    EXPECT_EQ(in.size(), 5u);
    EXPECT_EQ(aviFrames(dir.file("camera.avi")), in);
  }
  {
    MovieFramesJob job;
    job.job.decodeNeeded = 1;
    job.options.deinterlace = 1;
    const RunResult r = job.run(movie, dir.file("movie.mov"), {Container::Mov, AviOutputForm::DvAvi, kCodecDvPal});
    ASSERT_EQ(r.result, 1) << r.messages;
    std::map<std::string, std::string> probe = probeVideo(dir.file("movie.mov"));
    EXPECT_EQ(probe["codec_tag_string"], "dvcp");
    EXPECT_EQ(probe["nb_read_frames"], "2");
    expectSamePictures(test::ffmpegPictures(dir.file("movie.mov")), test::ffmpegPictures(movie),
                       720 * 576 * 3, 12.0);
  }
}

}  // namespace
}  // namespace kelvo
