// The QuickTime side of the movie seam: DV frames and PCM sound written through MovMovieWriter
// come out of the file as ffprobe and MovMovieReader see them, byte for byte, at the output
// timings; an AVI read through AviMovieReader becomes a movie holding its frames and sound.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/messages.h"
#include "modes/mov_messages.h"
#include "modes/mov_movie_reader.h"
#include "modes/mov_movie_writer.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

constexpr size_t kNtscDvFrame = 120000;
constexpr size_t kCapacity = 288000;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The frames of a raw DV stream made by ffmpeg (empty when it cannot be made): 525-line DV25
// by default, 625-line with pal, DVCPRO50 with a 4:2:2 pixel format.
std::vector<std::string> makeDvFrames(const std::string& path, int frames, bool pal = false,
                                      bool dv50 = false) {
  std::vector<std::string> out;
  const std::string source = pal ? "testsrc2=size=720x576:rate=25"
                                 : "testsrc2=size=720x480:rate=30000/1001";
  const std::string pixels = dv50 ? "yuv422p" : (pal ? "yuv420p" : "yuv411p");
  if (!test::runFfmpeg({"-f", "lavfi", "-i", source, "-frames:v", std::to_string(frames), "-c:v",
                        "dvvideo", "-pix_fmt", pixels, "-f", "dv", path}))
    return out;
  const size_t frameBytes = (pal ? 144000 : kNtscDvFrame) * (dv50 ? 2 : 1);
  const std::string all = readFile(path);
  for (size_t at = 0; at + frameBytes <= all.size(); at += frameBytes)
    out.push_back(all.substr(at, frameBytes));
  return out;
}

// ffprobe's key=value lines for one stream, frames counted.
std::map<std::string, std::string> probe(const std::string& path, const std::string& stream) {
  std::map<std::string, std::string> values;
  std::istringstream lines(test::runFfprobe(
      {"-ignore_editlist", "1", "-count_frames", "-select_streams", stream, "-show_entries",
       "stream=codec_name,codec_tag_string,r_frame_rate,nb_read_frames,sample_rate,channels,"
       "duration_ts,width,height:stream_tags=timecode",
       "-of", "default=noprint_wrappers=1", path}));
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// A stream's packets as ffmpeg copies them out ("rawvideo"), or its sound as 16-bit PCM.
std::string streamBytes(const std::string& path, const std::string& stream,
                        const std::vector<std::string>& how) {
  std::vector<std::string> argv{"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", stream};
  argv.insert(argv.end(), how.begin(), how.end());
  argv.push_back("-");
  const auto r = test::runProgram(argv);
  return r && r->exitCode == 0 ? r->output : std::string("ffmpeg failed");
}

// Every picture and every sound byte a MovieReader hands on, and where the sound fell.
struct ReadBack {
  std::string openMessage;
  MovieFormat format;
  std::vector<std::string> frames;
  std::string sound;
  std::vector<size_t> soundBeforeFrame;  // bytes handed with each read, k = 0 .. frameCount
  bool ok = true;
};

struct Collect : MovieSoundSink {
  std::string* into = nullptr;
  bool soundBlock(const uint8_t* data, size_t size) override {
    into->append(reinterpret_cast<const char*>(data), size);
    return true;
  }
};

ReadBack readAll(MovieReader& reader, const std::string& path) {
  ReadBack back;
  back.openMessage = reader.open(path);
  if (!back.openMessage.empty()) return back;
  back.ok = reader.check(false).empty();
  back.format = reader.format();
  std::vector<uint8_t> buffer(kCapacity);
  Collect sink;
  sink.into = &back.sound;
  for (int64_t k = 0; k <= reader.frameCount(); ++k) {
    const size_t before = back.sound.size();
    const SampleRead r = reader.readSample(k, buffer.data(), buffer.size(), &sink);
    back.soundBeforeFrame.push_back(back.sound.size() - before);
    if (r.size < 0) back.ok = false;
    if (r.delivered)
      back.frames.emplace_back(reinterpret_cast<const char*>(buffer.data()),
                               static_cast<size_t>(r.size));
  }
  back.ok = reader.transferRemainingSound(sink) && back.ok;
  reader.close();
  return back;
}

// 16-bit stereo sound whose every sample differs from its neighbours.
std::string soundPattern(size_t frames) {
  std::string s(frames * 4, '\0');
  for (size_t i = 0; i < frames * 2; ++i) {
    const uint16_t v = static_cast<uint16_t>(i * 7919u + 13u);
    s[2 * i] = static_cast<char>(v & 0xFF);
    s[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return s;
}

class MovSeam : public ::testing::Test {
 protected:
  void SetUp() override { installMessageSink(&sink_); }
  void TearDown() override { installMessageSink(nullptr); }
  std::string messages() const {
    std::string all;
    for (const auto& e : sink_.entries) all += e.text + "\n";
    return all;
  }
  RecordingSink sink_;
};

TEST(QuickTimeTiming, TheOutputRatesTakeTheirTimeScales) {
  struct Case {
    uint32_t rate, scale;
    int32_t timeScale, frameDuration;
  } cases[] = {{24, 1, 2400, 100},        {2400, 100, 2400, 100},    {24000, 1001, 2997, 125},
               {30000, 1001, 2997, 100},  {2997, 100, 2997, 100},    {25, 1, 2500, 100},
               {50, 2, 2500, 100},        {60000, 1001, 60000, 1001}, {12800, 512, 2500, 100},
               {600, 7, 600, 7}};
  for (const Case& c : cases) {
    int32_t ts = 0, fd = 0;
    ASSERT_TRUE(quickTimeTiming(c.rate, c.scale, ts, fd)) << c.rate << "/" << c.scale;
    EXPECT_EQ(ts, c.timeScale) << c.rate << "/" << c.scale;
    EXPECT_EQ(fd, c.frameDuration) << c.rate << "/" << c.scale;
  }
  int32_t ts = 0, fd = 0;
  EXPECT_FALSE(quickTimeTiming(0, 1, ts, fd));
  EXPECT_FALSE(quickTimeTiming(30, 0, ts, fd));
  EXPECT_FALSE(quickTimeTiming(0x80000001u, 3, ts, fd));
}

// DV frames with 16-bit stereo sound at each output timing and codec type; the sound arrives
// in blocks that split sample frames, as an AVI's chunks may.
TEST_F(MovSeam, DvWrittenAtEachOutputRateReadsBackWholeAndExact) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::vector<std::string> ntsc = makeDvFrames(dir.file("ntsc.dv"), 10);
  const std::vector<std::string> pal = makeDvFrames(dir.file("pal.dv"), 10, true);
  const std::vector<std::string> dv50 = makeDvFrames(dir.file("dv50.dv"), 4, false, true);
  ASSERT_EQ(ntsc.size(), 10u);
  ASSERT_EQ(pal.size(), 10u);
  ASSERT_EQ(dv50.size(), 4u);

  struct Case {
    uint32_t rate, scale, soundRate;
    const char* frameRate;  // ffprobe's r_frame_rate
    int32_t timeScale, frameDuration;
    const std::vector<std::string>* frames;
    const char* codecType;  // asked for; empty: the form's own
    const char* storedTag;  // what the file names
  } cases[] = {
      {24, 1, 48048, "24/1", 2400, 100, &ntsc, "", "dvc "},
      {24000, 1001, 48000, "2997/125", 2997, 125, &ntsc, "", "dvc "},
      {30000, 1001, 48000, "2997/100", 2997, 100, &ntsc, "", "dvc "},
      {25, 1, 48000, "25/1", 2500, 100, &pal, "", "dvcp"},
      {30000, 1001, 48000, "2997/100", 2997, 100, &dv50, "dv50", "dv5n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.frameRate) + " " + c.storedTag);
    const std::vector<std::string>& frames = *c.frames;
    const bool dv25 = std::string(c.storedTag) != "dv5n";
    const std::string out = dir.file("out.mov");
    // Less than one picture's share each (1601.6 sample frames at 29.97), and a rest.
    const size_t soundFrames = 1601 * frames.size() + 7;
    const std::string sound = soundPattern(soundFrames);

    MovMovieWriter writer;
    MovieOutputSpec plan;
    plan.form = MovieOutputForm::Dv;
    plan.width = 720;
    plan.height = c.frames == &pal ? 576 : 480;
    plan.rate = c.rate;
    plan.scale = c.scale;
    plan.frameCount = static_cast<uint32_t>(frames.size());
    plan.sound = AviAudioFormat(2, 48000, 16);
    plan.soundRate = c.soundRate;
    plan.fieldOrder = FieldOrder::LowerFirst;
    if (*c.codecType)
      plan.codecType = FourCC::fromBytes(reinterpret_cast<const uint8_t*>(c.codecType));
    ASSERT_TRUE(writer.begin(out, plan)) << messages();
    EXPECT_EQ(writer.timeScale(), c.timeScale);
    EXPECT_EQ(writer.frameDuration(), c.frameDuration);
    const size_t block = sound.size() / frames.size() + 3;  // never a whole number of frames
    size_t at = 0;
    for (const std::string& f : frames) {
      const size_t n = std::min(block, sound.size() - at);
      ASSERT_TRUE(writer.writeSound(reinterpret_cast<const uint8_t*>(sound.data()) + at, n));
      at += n;
      ASSERT_TRUE(writer.writeSourceSample(reinterpret_cast<const uint8_t*>(f.data()), f.size()));
    }
    ASSERT_TRUE(writer.writeSound(reinterpret_cast<const uint8_t*>(sound.data()) + at,
                                  sound.size() - at));
    ASSERT_TRUE(writer.finish()) << messages();
    EXPECT_FALSE(writer.finish());  // nothing is open any more

    auto v = probe(out, "v:0");
    EXPECT_EQ(v["codec_name"], "dvvideo");
    EXPECT_EQ(v["codec_tag_string"], c.storedTag);
    EXPECT_EQ(v["r_frame_rate"], c.frameRate);
    EXPECT_EQ(v["nb_read_frames"], std::to_string(frames.size()));
    auto a = probe(out, "a:0");
    EXPECT_EQ(a["codec_tag_string"], "sowt");
    EXPECT_EQ(a["sample_rate"], std::to_string(c.soundRate));
    EXPECT_EQ(a["channels"], "2");
    EXPECT_EQ(a["duration_ts"], std::to_string(soundFrames));
    std::string allFrames;
    for (const std::string& f : frames) allFrames += f;
    EXPECT_TRUE(streamBytes(out, "0:v", {"-c", "copy", "-f", "rawvideo"}) == allFrames);
    EXPECT_TRUE(streamBytes(out, "0:a", {"-c", "copy", "-f", "s16le"}) == sound);

    MovMovieReader reader;
    const ReadBack back = readAll(reader, out);
    ASSERT_EQ(back.openMessage, "");
    EXPECT_TRUE(back.ok);
    // DVCPRO50 is not DV25: it reaches the loops as a compressed codec named by its type.
    EXPECT_EQ(back.format.codec, dv25 ? MovieCodec::Dv : MovieCodec::Compressed);
    if (!dv25) {
      EXPECT_EQ(back.format.handler, FourCC("dv5n"));
    }
    EXPECT_EQ(back.format.width, 720);
    EXPECT_EQ(back.format.height, plan.height);
    EXPECT_EQ(static_cast<int32_t>(back.format.rate), c.timeScale);
    EXPECT_EQ(static_cast<int32_t>(back.format.scale), c.frameDuration);
    EXPECT_EQ(back.format.sound.sampleRate, static_cast<int>(c.soundRate));
    ASSERT_EQ(back.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) ASSERT_TRUE(back.frames[i] == frames[i]) << i;
    EXPECT_TRUE(back.sound == sound);
    // Nothing plays before the first picture; each later read hands one picture's share.
    EXPECT_EQ(back.soundBeforeFrame[0], 0u);
    const size_t share =
        static_cast<size_t>(int64_t{c.frameDuration} * c.soundRate / c.timeScale) * 4;
    EXPECT_NEAR(static_cast<double>(back.soundBeforeFrame[1]), static_cast<double>(share), 4.0);
  }
}

// The DV of an AVI made by ffmpeg, with its PCM, passed through to a movie.
TEST_F(MovSeam, AnAviPassedThroughBecomesAMovieWithItsFramesAndSound) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string src = dir.file("clip.avi"), out = dir.file("out.mov");
  ASSERT_TRUE(test::makeDvAvi(src, 0.5));

  AviSource source;
  AviMovieReader reader(source);
  ASSERT_EQ(reader.open(src), "");
  ASSERT_EQ(reader.check(false), "");
  const MovieFormat& format = reader.format();
  MovMovieWriter writer;
  MovieOutputSpec plan;
  plan.form = MovieOutputForm::Dv;
  plan.width = format.width;
  plan.height = format.height;
  plan.rate = format.rate;
  plan.scale = format.scale;
  plan.sound = format.sound;
  plan.soundRate = static_cast<uint32_t>(format.sound.sampleRate);
  plan.writeTimecode = true;
  plan.startTimecode = {1, 2, 3, 4, true};
  ASSERT_TRUE(writer.begin(out, plan)) << messages();

  struct ToWriter : MovieSoundSink {
    MovieWriter* w = nullptr;
    bool soundBlock(const uint8_t* data, size_t size) override { return w->writeSound(data, size); }
  } toWriter;
  toWriter.w = &writer;
  std::vector<uint8_t> buffer(kCapacity);
  for (int64_t k = 0; k <= reader.frameCount(); ++k) {
    const SampleRead r = reader.readSample(k, buffer.data(), buffer.size(), &toWriter);
    ASSERT_GE(r.size, 0);
    if (r.delivered) {
      ASSERT_TRUE(writer.writeSourceSample(buffer.data(), static_cast<size_t>(r.size)));
    }
  }
  ASSERT_TRUE(reader.transferRemainingSound(toWriter));
  ASSERT_TRUE(writer.finish()) << messages();
  reader.close();

  const test::AviContents in = test::readAviContents(src);
  ASSERT_FALSE(in.audio.empty());
  auto v = probe(out, "v:0");
  EXPECT_EQ(v["r_frame_rate"], "2997/100");
  EXPECT_EQ(v["nb_read_frames"], std::to_string(in.frames.size()));
  EXPECT_EQ(v["TAG:timecode"], "01:02:03;04");

  MovMovieReader back;
  const ReadBack made = readAll(back, out);
  ASSERT_EQ(made.openMessage, "");
  ASSERT_EQ(made.frames.size(), in.frames.size());
  for (size_t i = 0; i < in.frames.size(); ++i)
    ASSERT_TRUE(made.frames[i].size() == in.frames[i].size() &&
                std::memcmp(made.frames[i].data(), in.frames[i].data(), in.frames[i].size()) == 0)
        << "frame " << i;
  ASSERT_EQ(made.sound.size(), in.audio.size());
  EXPECT_TRUE(std::memcmp(made.sound.data(), in.audio.data(), in.audio.size()) == 0);
}

// Uncompressed output: the bottom-up BGR frames the loops make are stored as the top-down RGB
// rows of a 'raw ' sample, so a player sees the picture the right way up.
TEST_F(MovSeam, UncompressedFramesAreStoredTopDownRgb) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string out = dir.file("raw.mov");
  constexpr int kW = 8, kH = 4;
  std::vector<uint8_t> bottomUp(kW * kH * 3);
  for (size_t i = 0; i < bottomUp.size(); ++i) bottomUp[i] = static_cast<uint8_t>(i * 5 + 1);
  MovMovieWriter writer;
  MovieOutputSpec plan;
  plan.form = MovieOutputForm::Uncompressed;
  plan.width = kW;
  plan.height = kH;
  plan.rate = 25;
  plan.scale = 1;
  ASSERT_TRUE(writer.begin(out, plan)) << messages();
  ASSERT_TRUE(writer.writeEncodedFrame(bottomUp.data(), bottomUp.size()));
  EXPECT_FALSE(writer.writeEncodedFrame(bottomUp.data(), bottomUp.size() - 3));
  ASSERT_TRUE(writer.finish());
  // ffmpeg's top-down BGR rows are the written rows in the opposite order.
  std::string expected;
  for (int y = kH - 1; y >= 0; --y)
    expected.append(reinterpret_cast<const char*>(bottomUp.data()) + y * kW * 3, kW * 3);
  EXPECT_TRUE(test::ffmpegPictures(out) == expected);
}

TEST_F(MovSeam, FailuresAreReportedAndLeaveNothingOpen) {
  test::TempDir dir;
  MovMovieWriter writer;
  MovieOutputSpec plan;
  plan.width = 720;
  plan.height = 480;
  plan.rate = 30000;
  plan.scale = 1001;
  EXPECT_FALSE(writer.begin(dir.file("missing/out.mov"), plan));
  EXPECT_NE(messages().find(kMsgCreateMovieFile), std::string::npos) << messages();
  uint8_t byte = 0;
  EXPECT_FALSE(writer.writeSourceSample(&byte, 1));
  EXPECT_FALSE(writer.writeSound(&byte, 1));
  EXPECT_FALSE(writer.finish());

  plan.rate = 0;
  EXPECT_FALSE(writer.begin(dir.file("out.mov"), plan));

  // Sound the movie cannot store is left out with a notice; the pictures still go in.
  plan.rate = 30000;
  plan.sound = AviAudioFormat(2, 48000, 16);
  plan.sound.formatTag = 0x55;
  plan.soundRate = 48000;
  sink_.entries.clear();
  ASSERT_TRUE(writer.begin(dir.file("out.mov"), plan));
  EXPECT_NE(messages().find(kMsgUnknownSoundFormat), std::string::npos) << messages();
  EXPECT_TRUE(writer.writeSound(&byte, 1));
  EXPECT_TRUE(writer.finish());

  MovMovieReader reader;
  EXPECT_NE(reader.open(dir.file("none.mov")), "");
  std::ofstream(dir.file("junk.mov"), std::ios::binary) << "not a movie at all";
  EXPECT_NE(reader.open(dir.file("junk.mov")), "");
  std::vector<uint8_t> buffer(16);
  EXPECT_LT(reader.readSample(0, buffer.data(), buffer.size(), nullptr).size, 0);
}

// A raw DV stream: its frames are the file's, its sound the DV audio ffmpeg put in them.
TEST_F(MovSeam, ARawDvStreamReadsItsFramesAndSound) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string path = dir.file("tone.dv");
  ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001",
                               "-f", "lavfi", "-i", "sine=r=48000:f=440", "-frames:v", "9",
                               "-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le",
                               "-ac", "2", "-f", "dv", path}));
  const std::string all = readFile(path);
  MovMovieReader reader;
  const ReadBack back = readAll(reader, path);
  ASSERT_EQ(back.openMessage, "");
  EXPECT_TRUE(back.ok);
  EXPECT_EQ(back.format.codec, MovieCodec::Dv);
  ASSERT_EQ(back.frames.size(), all.size() / kNtscDvFrame);
  for (size_t i = 0; i < back.frames.size(); ++i)
    ASSERT_TRUE(back.frames[i] == all.substr(i * kNtscDvFrame, kNtscDvFrame)) << i;
  EXPECT_EQ(back.format.sound.channels, 2);
  EXPECT_EQ(back.format.sound.sampleRate, 48000);
  EXPECT_TRUE(back.sound == streamBytes(path, "0:a", {"-f", "s16le", "-c:a", "pcm_s16le"}));
}

// A camera-style movie of two PAL DV frames with 8-bit unsigned sound.
TEST_F(MovSeam, TheSharedDvMovieSampleReads) {
  const std::string name = "filescraper_video_quicktime_valid__dv_lpcm8.mov";
  KELVO_SKIP_WITHOUT_SAMPLE(name);
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const std::string path = test::samplePath(name);
  MovMovieReader reader;
  const ReadBack back = readAll(reader, path);
  ASSERT_EQ(back.openMessage, "");
  EXPECT_TRUE(back.ok);
  EXPECT_EQ(back.format.codec, MovieCodec::Dv);
  EXPECT_EQ(back.format.width, 720);
  EXPECT_EQ(back.format.height, 576);
  EXPECT_EQ(back.format.rate / back.format.scale, 25u);
  EXPECT_EQ(back.format.rate % back.format.scale, 0u);
  ASSERT_EQ(back.frames.size(), 2u);
  EXPECT_TRUE(back.frames[0] + back.frames[1] ==
              streamBytes(path, "0:v", {"-c", "copy", "-f", "rawvideo"}));
  EXPECT_EQ(back.format.sound.channels, 2);
  EXPECT_EQ(back.format.sound.sampleRate, 44100);
  EXPECT_EQ(back.format.sound.bitsPerSample, 16);
  // The 8-bit samples widened as ffmpeg widens them; the second read hands the first
  // picture's 1/25 s.
  EXPECT_TRUE(back.sound == streamBytes(path, "0:a", {"-f", "s16le", "-c:a", "pcm_s16le"}));
  EXPECT_EQ(back.sound.size(), 37888u * 4);
  EXPECT_EQ(back.soundBeforeFrame[1], 1764u * 4);
}

// Every PCM layout a movie may store reaches the sink as the 16-bit little-endian samples ffmpeg
// makes of it; a layout that cannot be handed on leaves the source without sound.
TEST_F(MovSeam, StoredPcmLayoutsAreHandedOnAsSixteenBitLittleEndian) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  struct Case {
    const char* codec;
    bool handed;
  } cases[] = {{"pcm_s16le", true}, {"pcm_s16be", true}, {"pcm_u8", true},
               {"pcm_s8", true},    {"pcm_f32be", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    const std::string path = dir.file(std::string(c.codec) + ".mov");
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001",
                                 "-f", "lavfi", "-i", "sine=r=48000:f=440", "-frames:v", "3",
                                 "-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-c:a", c.codec, "-ac",
                                 "2", path}));
    MovMovieReader reader;
    const ReadBack back = readAll(reader, path);
    ASSERT_EQ(back.openMessage, "");
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.frames.size(), 3u);
    if (!c.handed) {
      EXPECT_EQ(back.format.sound.channels, 0);
      EXPECT_TRUE(back.sound.empty());
      continue;
    }
    EXPECT_EQ(back.format.sound.channels, 2);
    EXPECT_EQ(back.format.sound.bitsPerSample, 16);
    const std::string expected = streamBytes(path, "0:a", {"-f", "s16le", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(back.sound == expected) << back.sound.size() << " vs " << expected.size();
  }
}

// A movie cut short behind its tables: what the file holds is read, what it lost is a read
// error (or the open refuses), never bytes from beyond its end.
TEST_F(MovSeam, AMovieCutShortBehindItsTablesReadsWhatItHolds) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string whole = dir.file("whole.mov");
  ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001",
                               "-f", "lavfi", "-i", "sine=r=48000:f=440", "-frames:v", "6",
                               "-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le",
                               "-ac", "2", "-movflags", "+faststart", whole}));
  MovMovieReader reader;
  const ReadBack full = readAll(reader, whole);
  ASSERT_EQ(full.openMessage, "");
  ASSERT_TRUE(full.ok);
  ASSERT_EQ(full.frames.size(), 6u);
  const std::string bytes = readFile(whole);
  int opened = 0;  // the tables come first, so most cuts still open
  for (const double keep : {0.9, 0.5, 0.1, 0.01}) {
    SCOPED_TRACE(keep);
    const std::string cut = dir.file("cut.mov");
    std::ofstream(cut, std::ios::binary | std::ios::trunc)
        << bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * keep));
    const ReadBack back = readAll(reader, cut);
    if (!back.openMessage.empty()) continue;
    ++opened;
    EXPECT_FALSE(back.ok);
    ASSERT_LT(back.frames.size(), full.frames.size());
    for (size_t i = 0; i < back.frames.size(); ++i) EXPECT_TRUE(back.frames[i] == full.frames[i]);
    EXPECT_LE(back.sound.size(), full.sound.size());
    EXPECT_TRUE(back.sound == full.sound.substr(0, back.sound.size()));
  }
  EXPECT_GT(opened, 0);
}

// A sink that refuses the sound stops the read with a read error.
TEST_F(MovSeam, ASoundSinkThatRefusesStopsTheRead) {
  const std::string name = "filescraper_video_quicktime_valid__dv_lpcm8.mov";
  KELVO_SKIP_WITHOUT_SAMPLE(name);
  struct Refuse : MovieSoundSink {
    bool soundBlock(const uint8_t*, size_t) override { return false; }
  } refuse;
  MovMovieReader reader;
  ASSERT_EQ(reader.open(test::samplePath(name)), "");
  std::vector<uint8_t> buffer(kCapacity);
  EXPECT_GT(reader.readSample(0, buffer.data(), buffer.size(), &refuse).size, 0);  // no sound yet
  EXPECT_LT(reader.readSample(1, buffer.data(), buffer.size(), &refuse).size, 0);
  EXPECT_FALSE(reader.transferRemainingSound(refuse));
}

}  // namespace
}  // namespace kelvo
