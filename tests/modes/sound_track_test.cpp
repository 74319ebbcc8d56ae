// The sound track of a run, set up, copied in steps and ended as a mode loop drives it, from a
// source whose every sample frame carries its own number: the output's rate, the delay's silence
// or drop, the byte order, two mono tracks into stereo, the refusals of a 24P edit, and the
// formats that leave the output silent. Movie outputs are read back from the file.
#include "modes/sound_track.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/messages.h"
#include "modes/media_sound_source.h"
#include "modes/mov_movie_reader.h"
#include "modes/mov_movie_writer.h"
#include "modes/sound_messages.h"
#include "modes/sound_steps.h"
#include "platform/movie/movie_file.h"
#include "tests/modes/modes_fixtures.h"
#include "tests/modes/sound_fakes.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

using test::NumberedSound;

constexpr int64_t kSourceFrames = 24000;  // half a second at 48 kHz
constexpr int64_t kDelayFrames = 4000;    // "Delay Audio" of 2 frames: 2 x 2,000 sample frames
constexpr uint64_t kRightSalt = 0x5000;   // tells the right mono track's numbers from the left's

// A source that only says what sound its reader passes with the samples.
class PassingReader : public MovieReader {
 public:
  std::string open(const std::string&) override { return {}; }
  std::string check(bool) override { return {}; }
  void close() override {}
  int64_t frameCount() const override { return 0; }
  const MovieFormat& format() const override { return format_; }
  SampleRead readSample(int64_t, uint8_t*, size_t, MovieSoundSink*) override { return {}; }
  bool transferRemainingSound(MovieSoundSink&) override { return true; }
  MovieFormat format_;
};

// A four-character code from a test's text (shorter texts padded with zeros).
FourCC codeOf(const char* text) {
  uint8_t b[4] = {};
  for (int i = 0; i < 4 && text[i]; ++i) b[i] = static_cast<uint8_t>(text[i]);
  return FourCC::fromBytes(b);
}

enum class Mode { None, Remove24, Remove23976, Add32 };
enum class Feed {
  Copied,   // a movie source's sound media, copied by amount through ctx.sound.copy
  TwoMono,  // the same from two mono tracks
  Passed,   // an AVI source's chunks, which the loop writes with writer.writeSound
  NoSound,  // a movie without a sound track
};

struct SoundCase {
  const char* name;
  Feed feed;
  const char* format;  // the source's sound
  int channels, bits;
  uint32_t rate;
  Mode mode;
  int delay;  // "Delay Audio" frames
  bool aviOutput;
  // What happens.
  int begun;             // begin's result
  const char* message;   // the one message shown, or null
  uint32_t outRate;      // ctx.sound.outputAudioRate (and a movie's track rate)
  int64_t silence;       // sample frames of silence before the sound
  int64_t firstFrame;    // the source frame the output's sound starts with
  const char* stored;    // movie output: the track's format ("" for no track)
  bool swapped = false;  // AVI output: every 16-bit sample byte-swapped
};

ProcessingOptions optionsFor(Mode mode, int delay) {
  ProcessingOptions o;
  o.remove32 = mode == Mode::Remove24 || mode == Mode::Remove23976;
  o.output23976 = mode == Mode::Remove23976;
  o.add32 = mode == Mode::Add32;
  o.audioDelayFrames = delay;
  return o;
}

// The bytes source frame k has at the output.
std::vector<uint8_t> frameAtOutput(const SoundCase& c, int64_t k) {
  std::vector<uint8_t> f;
  const int sampleBytes = c.bits / 8;
  if (c.feed == Feed::TwoMono) {
    for (uint64_t v : {static_cast<uint64_t>(k), static_cast<uint64_t>(k) + kRightSalt})
      for (int b = 0; b < sampleBytes; ++b) f.push_back(static_cast<uint8_t>(v >> (8 * b)));
    return f;
  }
  const int bpf = c.channels * sampleBytes;
  for (int b = 0; b < bpf; ++b)
    f.push_back(static_cast<uint8_t>(static_cast<uint64_t>(k) >> (8 * b)));
  if (c.swapped)
    for (size_t i = 0; i + 1 < f.size(); i += 2) std::swap(f[i], f[i + 1]);
  return f;
}

// True when out is the case's silence followed by every source frame from its first one, once
// and in order.
::testing::AssertionResult holdsTheSound(const SoundCase& c, const std::vector<uint8_t>& out) {
  const size_t bpf = frameAtOutput(c, 0).size();
  const int64_t frames = c.silence + kSourceFrames - c.firstFrame;
  if (out.size() != static_cast<size_t>(frames) * bpf)
    return ::testing::AssertionFailure()
           << out.size() / bpf << " sample frames, expected " << frames;
  for (int64_t i = 0; i < c.silence; ++i)
    for (size_t b = 0; b < bpf; ++b)
      if (out[i * bpf + b] != 0)
        return ::testing::AssertionFailure() << "frame " << i << " not silent";
  for (int64_t i = c.silence; i < frames; ++i) {
    const std::vector<uint8_t> want = frameAtOutput(c, i - c.silence + c.firstFrame);
    if (!std::equal(want.begin(), want.end(), out.begin() + i * bpf))
      return ::testing::AssertionFailure()
             << "output frame " << i << " is not source frame " << i - c.silence + c.firstFrame;
  }
  return ::testing::AssertionSuccess();
}

// The sound track of a movie file as our own reader finds it.
struct StoredSound {
  bool present = false;
  SoundDescription description;
  int64_t timeScale = 0;
  int64_t frames = 0;
  std::vector<uint8_t> bytes;
};

StoredSound readStoredSound(const std::string& path) {
  StoredSound s;
  std::unique_ptr<Movie> movie;
  if (Movie::OpenMovie(path, movie) != 0) return s;
  Media* sound = movie->GetMovieIndTrackType(MediaType::Sound);
  if (!sound) return s;
  s.present = true;
  s.description = sound->soundDescription();
  s.timeScale = sound->timeScale();
  s.frames = sound->sampleCount();
  std::vector<uint8_t> buffer;
  for (int64_t t = 0; t < s.frames;) {
    MediaSample got;
    if (sound->GetMediaSample(t, 48000, buffer, got) != 0 || got.numSamples <= 0) break;
    s.bytes.insert(s.bytes.end(), buffer.begin(), buffer.begin() + got.size);
    t += got.numSamples;
  }
  return s;
}

// ffprobe's view of a file's first sound stream (empty without one): the samples stored, not
// the movie-time edit, which rounds to the movie's time scale.
std::map<std::string, std::string> probeSound(const std::string& path) {
  std::map<std::string, std::string> values;
  std::istringstream lines(
      test::runFfprobe({"-ignore_editlist", "1", "-select_streams", "a:0", "-show_entries",
                        "stream=codec_name,codec_tag_string,sample_rate,channels,duration_ts",
                        "-of", "default=noprint_wrappers=1", path}));
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// One 525-line DV frame made by ffmpeg, so that the movies have pictures players accept.
const std::string& dvFrame() {
  static const std::string frame = [] {
    test::TempDir dir;
    const std::string path = dir.file("one.dv");
    if (!test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001", "-frames:v",
                          "1", "-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-f", "dv", path}))
      return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return frame;
}

// One run: the job's records, the sound track, and the output the case asks for.
struct SoundRun {
  SoundRun(const SoundCase& c, const std::string& moviePath)
      : SoundRun(c.mode, c.delay, c.aviOutput, c.feed == Feed::Passed, moviePath) {}
  SoundRun(Mode mode, int delay, bool aviOutput, bool aviSource, const std::string& moviePath)
      : options(optionsFor(mode, delay)) {
    job.outputIsAvi = aviOutput ? 1 : 0;
    source.sourceIsAvi = aviSource;
    source.sourceViaQuickTime = !aviSource;
    MovieWriter& w = aviOutput ? static_cast<MovieWriter&>(aviWriter) : movWriter;
    ctx = std::make_unique<ModeContext>(ModeContext{
        options, job, source, frames, reader, w, moviePath, {}, {}, {}, {}, {}, {}, {}, {}});
    installMessageSink(&sink);
    bindMessageJobState(&job);
  }
  ~SoundRun() {
    installMessageSink(nullptr);
    bindMessageJobState(nullptr);
  }

  ProcessingOptions options;
  JobState job;
  SourceKind source;
  FrameStore frames;
  PassingReader reader;
  test::SoundRecordingWriter aviWriter;
  MovMovieWriter movWriter;
  std::unique_ptr<ModeContext> ctx;
  RecordingSink sink;
  SoundTrack track;
};

// Begins a 24 fps DV movie output as the driver does: with a 'sowt' track planned at the
// output's rate, which the sound track describes anew.
bool beginMovieOutput(MovMovieWriter& writer, const std::string& path, uint32_t soundRate) {
  MovieOutputSpec plan;
  plan.width = 720;
  plan.height = 480;
  plan.rate = 24;
  plan.scale = 1;
  plan.sound = AviAudioFormat(2, 48000, 16);
  plan.soundRate = soundRate;
  return writer.begin(path, plan);
}

// A few pictures, then the movie is stored.
bool finishMovieOutput(MovMovieWriter& writer) {
  const std::string& frame = dvFrame();
  for (int k = 0; k < 4; ++k)
    if (!writer.writeSourceSample(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()))
      return false;
  return writer.finish();
}

// The sound blocks an AVI source's reader would pass: sizes that split sample frames.
void passChunks(SoundRun& run, const SoundCase& c) {
  NumberedSound numbered(kSourceFrames, FourCC("sowt"), c.channels, c.bits, c.rate);
  std::vector<uint8_t> all(static_cast<size_t>(kSourceFrames) * c.channels * c.bits / 8);
  SoundRead read;
  ASSERT_EQ(numbered.readSound(0, kSourceFrames, all.data(), all.size(), read), 0);
  for (size_t at = 0; at < all.size();) {
    const size_t n = std::min<size_t>(6406, all.size() - at);  // 1601.5 frames of 16-bit stereo
    ASSERT_TRUE(run.ctx->writer.writeSound(all.data() + at, n));
    at += n;
  }
}

TEST(SoundTrack, EachCaseThroughBeginCopyAndEnd) {
  const bool ffmpeg = test::haveFfmpeg();
  const SoundCase cases[] = {
      // The output rate: relabelled for a 24P edit, the source's own otherwise.
      {"removal to 24.000", Feed::Copied, "sowt", 2, 16, 48000, Mode::Remove24, 0, false, 1,
       nullptr, 48048, 0, 0, "sowt"},
      {"removal to 23.976", Feed::Copied, "sowt", 2, 16, 48000, Mode::Remove23976, 0, false, 1,
       nullptr, 48000, 0, 0, "sowt"},
      {"48048 Hz sound into added pulldown", Feed::Copied, "sowt", 2, 16, 48048, Mode::Add32, 0,
       false, 1, nullptr, 48000, 0, 0, "sowt"},
      {"no 24P edit keeps 22,050 Hz", Feed::Copied, "sowt", 2, 16, 22050, Mode::None, 0, false, 1,
       nullptr, 22050, 0, 0, "sowt"},
      {"AVI output steps at the source's rate", Feed::Copied, "sowt", 2, 16, 44100, Mode::None, 0,
       true, 1, nullptr, 44100, 0, 0, ""},
      // "Delay Audio": silence first, or the start dropped.
      {"delay +2 into a movie", Feed::Copied, "sowt", 2, 16, 48000, Mode::Remove24, 2, false, 1,
       nullptr, 48048, kDelayFrames, 0, "sowt"},
      {"delay -2 into a movie", Feed::Copied, "sowt", 2, 16, 48000, Mode::Remove24, -2, false, 1,
       nullptr, 48048, 0, kDelayFrames, "sowt"},
      {"delay +2 into an AVI", Feed::Copied, "sowt", 2, 16, 48000, Mode::Remove24, 2, true, 1,
       nullptr, 48048, kDelayFrames, 0, ""},
      {"delay -2 into an AVI", Feed::Copied, "sowt", 2, 16, 48000, Mode::Remove24, -2, true, 1,
       nullptr, 48048, 0, kDelayFrames, ""},
      {"a drop longer than the sound", Feed::Copied, "sowt", 2, 16, 48000, Mode::Remove24, -20,
       false, 1, nullptr, 48048, 0, kSourceFrames, ""},
      {"a movie's delay waits for a removal", Feed::Copied, "sowt", 2, 16, 48000, Mode::None, 2,
       false, 1, nullptr, 48000, 0, 0, "sowt"},
      // Byte order and layouts: kept in a movie, little-endian 16-bit in an AVI.
      {"'twos' into an AVI", Feed::Copied, "twos", 2, 16, 48000, Mode::Remove24, 0, true, 1,
       nullptr, 48048, 0, 0, "", true},
      {"'twos' into a movie", Feed::Copied, "twos", 2, 16, 48000, Mode::Remove24, 0, false, 1,
       nullptr, 48048, 0, 0, "twos"},
      {"8-bit 'raw ' into a movie", Feed::Copied, "raw ", 1, 8, 44100, Mode::None, 0, false, 1,
       nullptr, 44100, 0, 0, "raw "},
      {"24-bit 'lpcm' into a movie", Feed::Copied, "lpcm", 2, 24, 48000, Mode::None, 0, false, 1,
       nullptr, 48000, 0, 0, "lpcm"},
      {"32-bit float 'fl32' into a movie", Feed::Copied, "fl32", 2, 32, 48000, Mode::None, 0, false,
       1, nullptr, 48000, 0, 0, "lpcm"},
      {"two mono tracks into a movie", Feed::TwoMono, "sowt", 1, 16, 48000, Mode::Remove24, 0,
       false, 1, nullptr, 48048, 0, 0, "sowt"},
      {"two mono tracks into an AVI", Feed::TwoMono, "sowt", 1, 16, 48000, Mode::Remove24, 0, true,
       1, nullptr, 48048, 0, 0, ""},
      // A 24P edit refuses sound it cannot relabel, before anything is written.
      {"44.1 kHz in a 24P mode, movie", Feed::Copied, "sowt", 2, 16, 44100, Mode::Remove24, 0,
       false, 0, kMsgQuickTimeSound24p, 0, 0, 0, ""},
      {"44.1 kHz in a 24P mode, AVI", Feed::Copied, "sowt", 2, 16, 44100, Mode::Remove24, 0, true,
       0, kMsgCopiedSound24p, 0, 0, 0, ""},
      {"mono in a 24P mode", Feed::Copied, "sowt", 1, 16, 48000, Mode::Add32, 0, false, 0,
       kMsgQuickTimeSound24p, 0, 0, 0, ""},
      // Formats the output cannot hold: a warning, and the pictures go on without sound.
      {"'dvca' into an AVI", Feed::Copied, "dvca", 2, 16, 48000, Mode::None, 0, true, 1,
       kMsgDvAudioSilent, 0, 0, 0, ""},
      {"'dvca' into a movie", Feed::Copied, "dvca", 2, 16, 48000, Mode::None, 0, false, 1,
       kMsgDvAudioSilent, 0, 0, 0, ""},
      {"compressed into a movie", Feed::Copied, "ima4", 2, 16, 48000, Mode::None, 0, false, 1,
       kMsgUnknownAudioSilent, 0, 0, 0, ""},
      // (8- and 24-bit PCM is made 16-bit stereo on its way into an AVI; 32 bits is not.)
      {"32-bit 'twos' into an AVI", Feed::Copied, "twos", 1, 32, 44100, Mode::None, 0, true, 1,
       kMsgUnknownAudioSilent, 0, 0, 0, ""},
      // An AVI source's chunks, as its reader passes them.
      {"AVI chunks into a 24.000 movie", Feed::Passed, "sowt", 2, 16, 48000, Mode::Remove24, 0,
       false, 1, nullptr, 48048, 0, 0, "sowt"},
      {"AVI chunks, delay -2", Feed::Passed, "sowt", 2, 16, 48000, Mode::Remove23976, -2, false, 1,
       nullptr, 48000, 0, kDelayFrames, "sowt"},
      {"DV-AVI chunks, delay +2 without a 24P edit", Feed::Passed, "sowt", 2, 16, 48000, Mode::None,
       2, false, 1, nullptr, 48000, kDelayFrames, 0, "sowt"},
      {"32 kHz DV-AVI chunks keep their rate", Feed::Passed, "sowt", 2, 16, 32000, Mode::None, 0,
       false, 1, nullptr, 32000, 0, 0, "sowt"},
      {"AVI chunks into an AVI", Feed::Passed, "sowt", 2, 16, 48000, Mode::Remove24, 0, true, 1,
       nullptr, 48048, 0, 0, ""},
      {"44.1 kHz AVI in a 24P mode", Feed::Passed, "sowt", 2, 16, 44100, Mode::Remove24, 0, false,
       0, kMsgAviSound24p, 0, 0, 0, ""},
      // No sound at all.
      {"a movie without sound", Feed::NoSound, "", 0, 16, 0, Mode::Remove24, 0, false, 1, nullptr,
       0, 0, 0, ""},
  };
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.aviOutput && !ffmpeg) continue;  // the movies get their pictures from ffmpeg
    test::TempDir dir;
    const std::string out = dir.file("newmovie.mov");
    SoundRun run(c, dir.file("clip.mov"));

    if (!c.aviOutput) ASSERT_TRUE(beginMovieOutput(run.movWriter, out, c.outRate));

    const std::string format = c.format;
    NumberedSound left(kSourceFrames, codeOf(c.format), c.channels, c.bits, c.rate);
    NumberedSound right = left;
    right.salt = kRightSalt;
    left.description().bigEndian = format == "twos";
    left.description().compressed = format == "ima4" || format == "dvca";
    left.description().isSigned = format != "raw ";
    left.description().isFloat = format == "fl32";

    SoundTrackSetup setup;
    if (c.feed == Feed::Copied || c.feed == Feed::TwoMono) setup.source = &left;
    if (c.feed == Feed::TwoMono) setup.secondSource = &right;
    if (c.feed == Feed::Passed) {
      setup.origin = SoundOrigin::Avi;
      run.reader.format_.sound = AviAudioFormat(c.channels, static_cast<int>(c.rate), c.bits);
    } else {
      run.reader.format_.sound.channels = 0;  // a movie source's reader passes none
    }

    ASSERT_EQ(run.track.begin(*run.ctx, setup), c.begun);
    if (c.message) {
      ASSERT_EQ(run.sink.entries.size(), 1u);
      // A notice carries the helper's "Press OK" line after the text.
      EXPECT_EQ(run.sink.entries[0].text.rfind(c.message, 0), 0u) << run.sink.entries[0].text;
      EXPECT_EQ(run.sink.entries[0].isError, c.begun == 0);
    } else {
      EXPECT_TRUE(run.sink.entries.empty()) << run.sink.entries[0].text;
    }
    if (c.begun == 0) continue;  // the job ends here

    const bool copied = c.feed == Feed::Copied || c.feed == Feed::TwoMono;
    EXPECT_EQ(run.ctx->sound.readerPasses, !copied);
    EXPECT_EQ(run.ctx->sound.outputAudioRate, c.outRate);
    const bool sounding = c.outRate != 0;
    EXPECT_EQ(static_cast<bool>(run.ctx->sound.copy), copied && sounding);

    // The loop's steps, then the final call that moves the rest.
    if (run.ctx->sound.copy) {
      for (int i = 0; i < 3; ++i) ASSERT_EQ(run.ctx->sound.copy(removalSoundStep(c.outRate)), 1);
      ASSERT_EQ(run.ctx->sound.copy(pulldownSoundFinal(c.outRate, 100, 2400)), 1);
      ASSERT_EQ(run.ctx->sound.copy(8008), 1);  // nothing is left; still a success
    }
    if (c.feed == Feed::Passed) passChunks(run, c);
    ASSERT_EQ(run.track.end(*run.ctx), 1);
    EXPECT_FALSE(run.ctx->sound.copy);

    if (c.aviOutput) {
      if (sounding) {
        EXPECT_TRUE(holdsTheSound(c, run.aviWriter.all()));
      } else {
        EXPECT_TRUE(run.aviWriter.chunks.empty());
      }
      continue;
    }
    ASSERT_TRUE(finishMovieOutput(run.movWriter));

    const StoredSound stored = readStoredSound(out);
    const std::map<std::string, std::string> probed = probeSound(out);
    if (!*c.stored) {
      EXPECT_FALSE(stored.present);
      EXPECT_TRUE(probed.empty());
      continue;
    }
    ASSERT_TRUE(stored.present);
    EXPECT_EQ(stored.description.format, codeOf(c.stored));
    EXPECT_EQ(stored.timeScale, c.outRate);
    EXPECT_EQ(stored.description.rateHz, c.outRate);
    EXPECT_EQ(stored.description.channels, c.feed == Feed::TwoMono ? 2 : c.channels);
    EXPECT_EQ(stored.description.sampleSize, c.bits);
    EXPECT_TRUE(holdsTheSound(c, stored.bytes));
    // Another reader agrees on the rate, the length and the layout.
    EXPECT_EQ(probed.at("sample_rate"), std::to_string(c.outRate));
    EXPECT_EQ(probed.at("duration_ts"), std::to_string(stored.frames));
    EXPECT_EQ(probed.at("codec_tag_string"), c.stored);
    if (std::string(c.stored) == "lpcm") {
      // The description states the layout in full: float or signed integer, little-endian.
      EXPECT_EQ(probed.at("codec_name"),
                (format == "fl32" ? "pcm_f" : "pcm_s") + std::to_string(c.bits) + "le");
    }
    EXPECT_EQ(probed.at("channels"), std::to_string(stored.description.channels));
  }
}

// A 29.97 fps DV movie with the given sound tracks, each a run of PCM in format's layout.
bool writeSourceMovie(const std::string& path, const std::vector<MovSoundFormat>& formats,
                      const std::vector<std::vector<uint8_t>>& sounds) {
  int r = 0;
  auto movie = MovWriter::createMovieFile(path, 2997, &r);
  if (!movie) return false;
  MovVideoFormat video;
  MovWriter::TrackId v = -1;
  if (movie->newVideoTrack(video, 2997, &v) != 0) return false;
  for (size_t i = 0; i < formats.size(); ++i) {
    MovWriter::TrackId t = -1;
    const uint32_t frameBytes = formats[i].channels * formats[i].bitsPerSample / 8;
    if (movie->newSoundTrack(formats[i], &t) != 0 ||
        movie->addMediaSample(t, sounds[i].data(), sounds[i].size(), 1,
                              static_cast<uint32_t>(sounds[i].size() / frameBytes)) != 0)
      return false;
  }
  const std::string& frame = dvFrame();
  for (int k = 0; k < 15; ++k)
    if (movie->addMediaSample(v, frame.data(), frame.size(), 100) != 0) return false;
  return movie->addMovieResource() == 0;
}

// A movie of 15 DV frames and half a second of a tone in the ffmpeg PCM codec (pcm_s24be is
// stored as 'in24', pcm_s8 as 8-bit 'sowt'), at 48 kHz.
bool writeFfmpegPcmMovie(const std::string& path, const char* codec, int channels) {
  auto r = test::runProgram({"ffmpeg",
                             "-nostdin",
                             "-v",
                             "error",
                             "-y",
                             "-f",
                             "lavfi",
                             "-i",
                             "testsrc=size=720x480:rate=30000/1001",
                             "-f",
                             "lavfi",
                             "-i",
                             "sine=frequency=440:sample_rate=48000",
                             "-frames:v",
                             "15",
                             "-t",
                             "0.5",
                             "-c:v",
                             "dvvideo",
                             "-pix_fmt",
                             "yuv411p",
                             "-c:a",
                             codec,
                             "-ac",
                             std::to_string(channels),
                             "-f",
                             "mov",
                             path});
  return r && r->exitCode == 0;
}

// kSourceFrames numbered sample frames as NumberedSound lays them out.
std::vector<uint8_t> numberedBytes(int channels, int bits, uint64_t salt = 0) {
  NumberedSound sound(kSourceFrames, FourCC("sowt"), channels, bits, 48000);
  sound.salt = salt;
  std::vector<uint8_t> bytes(static_cast<size_t>(kSourceFrames) * channels * bits / 8);
  SoundRead read;
  sound.readSound(0, kSourceFrames, bytes.data(), bytes.size(), read);
  return bytes;
}

// Movie sources through the reader's sound media, as the driver hands them over: the layouts
// a movie stores, read from the file and copied into either output.
TEST(SoundTrack, MovieSourcesThroughTheirSoundMedia) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string twos = dir.file("twos.mov"), mono = dir.file("mono.mov");
  const std::vector<uint8_t> stereo = numberedBytes(2, 16);
  const std::vector<uint8_t> left = numberedBytes(1, 16), right = numberedBytes(1, 16, kRightSalt);
  ASSERT_TRUE(writeSourceMovie(twos, {{FourCC("twos"), 2, 16, 48000}}, {stereo}));
  ASSERT_TRUE(writeSourceMovie(
      mono, {{FourCC("sowt"), 1, 16, 48000}, {FourCC("sowt"), 1, 16, 48000}}, {left, right}));

  // 'twos' into an AVI: the same samples, each byte-swapped.
  std::vector<uint8_t> swapped = stereo;
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  // Two mono tracks: one stereo track, the first on the left.
  std::vector<uint8_t> interleaved;
  for (size_t i = 0; i + 1 < left.size(); i += 2)
    interleaved.insert(interleaved.end(), {left[i], left[i + 1], right[i], right[i + 1]});

  // 8- and 24-bit sound as ffmpeg stores it in a movie, and what an AVI gets of it: each sample
  // widened to 16 bits (8-bit 'raw ' is unsigned) or cut to its top 16, mono in both channels.
  const std::string in24 = dir.file("in24.mov"), sowt8 = dir.file("sowt8.mov");
  ASSERT_TRUE(writeFfmpegPcmMovie(in24, "pcm_s24be", 1));
  ASSERT_TRUE(writeFfmpegPcmMovie(sowt8, "pcm_s8", 2));
  auto as16 = [](const std::string& path, int bytes, int channels, bool isUnsigned) {
    const std::vector<uint8_t> in = readStoredSound(path).bytes;
    std::vector<uint8_t> out;
    for (size_t at = 0; at + bytes * channels <= in.size(); at += bytes * channels)
      for (int c = 0; c < 2; ++c) {
        const uint8_t* p = in.data() + at + (channels == 2 ? c * bytes : 0);
        const uint8_t hi = static_cast<uint8_t>(isUnsigned ? p[0] ^ 0x80 : p[0]);
        out.push_back(bytes == 3 ? p[1] : 0);
        out.push_back(hi);
      }
    return out;
  };
  const std::vector<uint8_t> in24As16 = as16(in24, 3, 1, false);
  const std::vector<uint8_t> sowt8As16 = as16(sowt8, 1, 2, false);
  const std::string lpcm8 = test::samplePath("filescraper_video_quicktime_valid__dv_lpcm8.mov");
  const std::vector<uint8_t> lpcm8As16 =
      test::missingSample("filescraper_video_quicktime_valid__dv_lpcm8.mov").empty()
          ? as16(lpcm8, 1, 2, true)
          : std::vector<uint8_t>{};

  struct Case {
    const char* name;
    std::string path;
    Mode mode;
    bool aviOutput;
    int soundMedia;  // the reader's sound media count
    int begun;
    const char* message;                // the one message, or null
    const char* stored;                 // movie output: the track's format
    uint32_t rate;                      // movie output: the track's rate
    const std::vector<uint8_t>* sound;  // the output's sound; null: as the source stores it
  } cases[] = {
      {"8-bit 'raw ' 44.1 kHz sample kept",
       test::samplePath("filescraper_video_quicktime_valid__dv_lpcm8.mov"), Mode::None, false, 1, 1,
       nullptr, "raw ", 44100, nullptr},
      {"8-bit 'raw ' 44.1 kHz sample in a 24P mode",
       test::samplePath("filescraper_video_quicktime_valid__dv_lpcm8.mov"), Mode::Remove24, false,
       1, 0, kMsgQuickTimeSound24p, "", 0, nullptr},
      {"8-bit 'raw ' sample into an AVI: 16-bit stereo",
       test::samplePath("filescraper_video_quicktime_valid__dv_lpcm8.mov"), Mode::None, true, 1, 1,
       nullptr, "", 0, &lpcm8As16},
      {"24-bit 'in24' mono into an AVI: its top 16 bits in both channels", in24, Mode::None, true,
       1, 1, nullptr, "", 0, &in24As16},
      {"8-bit signed 'sowt' into an AVI: widened", sowt8, Mode::None, true, 1, 1, nullptr, "", 0,
       &sowt8As16},
      {"'twos' into an AVI", twos, Mode::Remove24, true, 1, 1, nullptr, "", 0, &swapped},
      {"'twos' into a 24.000 movie", twos, Mode::Remove24, false, 1, 1, nullptr, "twos", 48048,
       &stereo},
      {"two mono tracks into a movie", mono, Mode::Remove23976, false, 2, 1, nullptr, "sowt", 48000,
       &interleaved},
      {"two mono tracks into an AVI", mono, Mode::Remove24, true, 2, 1, nullptr, "", 0,
       &interleaved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path.find("filescraper") != std::string::npos &&
        !test::missingSample("filescraper_video_quicktime_valid__dv_lpcm8.mov").empty())
      continue;
    MovMovieReader reader;
    ASSERT_EQ(reader.open(c.path), "");
    ASSERT_EQ(reader.soundMediaCount(), c.soundMedia);
    EXPECT_EQ(reader.soundMedia(c.soundMedia + 1), nullptr);
    MediaSoundSource first(*reader.soundMedia(1));
    std::unique_ptr<MediaSoundSource> second;
    EXPECT_EQ(reader.rightChannelMedia() != nullptr, c.soundMedia == 2);
    if (Media* right = reader.rightChannelMedia())
      second = std::make_unique<MediaSoundSource>(*right);
    const StoredSound source = readStoredSound(c.path);

    const std::string out = dir.file("newmovie.mov");
    SoundRun run(c.mode, 0, c.aviOutput, false, c.path);
    if (!c.aviOutput) ASSERT_TRUE(beginMovieOutput(run.movWriter, out, c.rate));
    SoundTrackSetup setup;
    setup.source = &first;
    setup.secondSource = second.get();
    ASSERT_EQ(run.track.begin(*run.ctx, setup), c.begun);
    if (c.message) {
      ASSERT_EQ(run.sink.entries.size(), 1u);
      EXPECT_EQ(run.sink.entries[0].text.rfind(c.message, 0), 0u) << run.sink.entries[0].text;
    } else {
      EXPECT_TRUE(run.sink.entries.empty()) << run.sink.entries[0].text;
    }
    if (c.begun == 0) continue;
    if (run.ctx->sound.copy) {
      const uint32_t r = run.ctx->sound.outputAudioRate;
      for (int i = 0; i < 2; ++i) ASSERT_EQ(run.ctx->sound.copy(removalSoundStep(r)), 1);
      ASSERT_EQ(run.ctx->sound.copy(pulldownSoundFinal(r, 125, 2997)), 1);
    }
    ASSERT_EQ(run.track.end(*run.ctx), 1);
    const std::vector<uint8_t>& want = c.sound ? *c.sound : source.bytes;
    ASSERT_FALSE(want.empty());

    if (c.aviOutput) {
      EXPECT_TRUE(run.aviWriter.all() == (c.message ? std::vector<uint8_t>{} : want));
      // The header the driver begins the AVI with describes what the copy writes.
      const AviAudioFormat header =
          aviCopiedSoundFormat(reader.soundMedia(1)->soundDescription(), c.soundMedia == 2);
      EXPECT_EQ(header.channels, c.message ? 0 : 2);
      if (!c.message) {
        EXPECT_EQ(header.bitsPerSample, 16);
        EXPECT_EQ(header.sampleRate, static_cast<int>(source.description.rateHz));
      }
      continue;
    }
    ASSERT_TRUE(finishMovieOutput(run.movWriter));
    const StoredSound stored = readStoredSound(out);
    ASSERT_TRUE(stored.present);
    EXPECT_EQ(stored.description.format, codeOf(c.stored));
    EXPECT_EQ(stored.timeScale, c.rate);
    EXPECT_TRUE(stored.bytes == want) << stored.bytes.size() << " bytes, expected " << want.size();
    const std::map<std::string, std::string> probed = probeSound(out);
    EXPECT_EQ(probed.at("sample_rate"), std::to_string(c.rate));
    EXPECT_EQ(probed.at("codec_tag_string"), c.stored);
    EXPECT_EQ(probed.at("duration_ts"),
              std::to_string(want.size() / stored.description.bytesPerFrame));
  }
}

// A compressed sound read as a movie's media reads it: one whole packet per read, refused when
// the caller's buffer cannot hold it.
class PacketSound : public SoundSource {
 public:
  explicit PacketSound(FourCC format) {
    d_.format = format;
    d_.compressed = true;
    d_.channels = 2;
    d_.sampleSize = 16;
    d_.rateHz = 48000;
    d_.sampleRate = 48000u << 16;
  }
  int readSound(int64_t time, int64_t, uint8_t* buffer, size_t capacity, SoundRead& read) override {
    read = SoundRead{};
    if (time >= 10 * kPacketFrames) return kErrEndOfData;
    if (capacity < kPacketBytes) return kErrBadParam;
    std::fill(buffer, buffer + kPacketBytes, uint8_t{0x5A});
    read.bytes = kPacketBytes;
    read.frames = kPacketFrames;
    read.description = d_;
    return kNoErr;
  }
  static constexpr size_t kPacketBytes = 7200;  // the audio blocks of one 525-line DV frame
  static constexpr int64_t kPacketFrames = 1602;

 private:
  SoundDescription d_;
};

// Sound the output cannot hold leaves it silent with its warning, however large the source's
// packets are; the job goes on.
TEST(SoundTrack, LargeCompressedPacketsGoSilentWithTheirWarning) {
  struct Case {
    const char* format;
    bool aviOutput;
    const char* warning;
  } cases[] = {{"dvca", true, kMsgDvAudioSilent},
               {"dvca", false, kMsgDvAudioSilent},
               {"aac ", true, kMsgUnknownAudioSilent},
               {"aac ", false, kMsgUnknownAudioSilent}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + (c.aviOutput ? " into an AVI" : " into a movie"));
    test::TempDir dir;
    SoundRun run(Mode::Remove24, 0, c.aviOutput, false, dir.file("clip.mov"));
    PacketSound source(codeOf(c.format));
    SoundTrackSetup setup;
    setup.source = &source;
    ASSERT_EQ(run.track.begin(*run.ctx, setup), 1);
    ASSERT_EQ(run.sink.entries.size(), 1u);
    EXPECT_FALSE(run.sink.entries[0].isError);
    EXPECT_EQ(run.sink.entries[0].text.rfind(c.warning, 0), 0u) << run.sink.entries[0].text;
    EXPECT_FALSE(run.ctx->sound.copy);
    EXPECT_EQ(run.track.end(*run.ctx), 1);
    EXPECT_TRUE(run.aviWriter.chunks.empty());
  }
}

// A movie source whose sound is copied by amount is read with no sink: the reader passes the
// sound over, and a sink given later gets what plays before the picture it reads.
TEST(SoundTrack, AMovieReaderWithoutASinkPassesTheSoundOver) {
  if (!test::haveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  test::TempDir dir;
  const std::string path = dir.file("mono.mov");
  ASSERT_TRUE(writeSourceMovie(path, {{FourCC("sowt"), 1, 16, 48000}}, {numberedBytes(1, 16)}));
  MovMovieReader reader;
  ASSERT_EQ(reader.open(path), "");
  std::vector<uint8_t> picture(200000);
  for (int64_t k = 0; k < 5; ++k)
    ASSERT_TRUE(reader.readSample(k, picture.data(), picture.size(), nullptr).delivered);
  struct Keep : MovieSoundSink {
    std::vector<uint8_t> bytes;
    bool soundBlock(const uint8_t* data, size_t size) override {
      bytes.insert(bytes.end(), data, data + size);
      return true;
    }
  } keep;
  ASSERT_TRUE(reader.readSample(5, picture.data(), picture.size(), &keep).delivered);
  // Pictures 4 and 5 start at sound frames 4 x 1601.6 and 5 x 1601.6, rounded down.
  ASSERT_EQ(keep.bytes.size(), (8008u - 6406u) * 2);
  EXPECT_EQ(NumberedSound::frameNumber(keep.bytes.data(), 2), 6406u);
}

}  // namespace
}  // namespace kelvo
