// The MPEG audio front end on streams the ffmpeg CLI encoded: the AIFF it writes must be one
// ffprobe reads with the stream's rate, channels and length, and its PCM must be ffmpeg's own
// decode of the same stream up to rounding (the two decoders round the synthesis differently).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "containers/mpeg2/mp2_aiff_decode.h"
#include "containers/mpeg2/mpeg2_messages.h"
#include "containers/mpeg2/mpeg2_work_file.h"
#include "containers/mpeg2/ts_audio_extract.h"
#include "core/byte_order.h"
#include "tests/containers/mpeg2/mpeg2_test_util.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

bool ffmpeg(std::vector<std::string> args) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = runProgram(argv);
  return r && r->exitCode == 0;
}

std::string makeMp2(const TempDir& dir, int rate, int channels, double seconds) {
  const std::string path = dir.file("in.mp2");
  EXPECT_TRUE(ffmpeg({"-f", "lavfi", "-i",
                      "sine=f=440:r=" + std::to_string(rate) + ":d=" + std::to_string(seconds),
                      "-ac", std::to_string(channels), "-c:a", "mp2", "-b:a",
                      rate < 32000    ? "128k"
                      : channels == 1 ? "96k"
                                      : "192k",
                      "-f", "mp2", path}));
  return path;
}

// The SSND samples of an AIFF written by the front end (its fixed 54-byte header).
std::string aiffSamples(const std::string& aiff) {
  const std::string bytes = readFile(aiff);
  if (bytes.size() < 54 || bytes.compare(38, 4, "SSND") != 0) return {};
  return bytes.substr(54);
}

struct Diff {
  int maxAbs = 0;
  double meanAbs = 0;
};

Diff compareS16be(const std::string& a, const std::string& b) {
  Diff d;
  const size_t n = std::min(a.size(), b.size()) / 2;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a.data()) + 2 * i;
    const auto* pb = reinterpret_cast<const uint8_t*>(b.data()) + 2 * i;
    const int va = static_cast<int16_t>(readBE16(pa));
    const int vb = static_cast<int16_t>(readBE16(pb));
    d.maxAbs = std::max(d.maxAbs, std::abs(va - vb));
    sum += std::abs(va - vb);
  }
  d.meanAbs = n > 0 ? sum / static_cast<double>(n) : 0;
  return d;
}

class Mp2Decode : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!programOnPath("ffmpeg") || !programOnPath("ffprobe")) GTEST_SKIP() << "no ffmpeg";
  }
  TempDir dir;
};

struct Mp2Case {
  int rate;
  int channels;
};

TEST_F(Mp2Decode, MatchesFfmpegsDecode) {
  // MPEG-1 layer II as the camera writes it, mono at 44100 Hz, and the half-rate MPEG-2 form.
  for (const Mp2Case c : {Mp2Case{48000, 2}, Mp2Case{44100, 1}, Mp2Case{24000, 2}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch");
    const std::string mp2 = makeMp2(dir, c.rate, c.channels, 1.0);
    auto want = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", mp2, "-f", "s16be", "-"});
    ASSERT_TRUE(want && want->exitCode == 0);
    ASSERT_GT(want->output.size(), 1000u);

    const std::string aiff = dir.file("out.aiff");
    writeFile(aiff, "left from before, longer than nothing");
    DebugCapture debug;
    const Mp2DecodeResult r = decodeMp2ToAiff(mp2, aiff);
    EXPECT_EQ(r.status, Mp2DecodeStatus::kDone);
    EXPECT_EQ(mp2DecodeWarning(r), nullptr);
    EXPECT_EQ(r.sampleRate, static_cast<unsigned>(c.rate));
    EXPECT_EQ(r.channels, c.channels);
    EXPECT_EQ(r.damagedFrames, 0u);
    const uint64_t wantFrames = want->output.size() / 2 / static_cast<size_t>(c.channels);
    EXPECT_EQ(r.sampleFrames, wantFrames);
    EXPECT_EQ(
        debug.count("mp2decode: " + std::to_string(r.frames) + " frames decoded, 0 damaged\n"), 1);

    // The AIFF is stereo whatever the stream holds: a mono stream fills both channels.
    auto probe = runProgram({"ffprobe", "-v", "error", "-show_entries",
                             "stream=codec_name,sample_rate,channels,duration_ts", "-of",
                             "default=nw=1", aiff});
    ASSERT_TRUE(probe && probe->exitCode == 0);
    EXPECT_EQ(probe->output, "codec_name=pcm_s16be\nsample_rate=" + std::to_string(c.rate) +
                                 "\nchannels=2\nduration_ts=" + std::to_string(wantFrames) + "\n");

    std::string got = aiffSamples(aiff);
    ASSERT_EQ(got.size(), wantFrames * 4);
    if (c.channels == 1) {
      // Both channels the same, and each the mono decode.
      std::string left;
      size_t unequal = 0;
      for (size_t i = 0; i + 4 <= got.size(); i += 4) {
        if (got.compare(i, 2, got, i + 2, 2) != 0) ++unequal;
        left.append(got, i, 2);
      }
      EXPECT_EQ(unequal, 0u);
      got = left;
    }
    ASSERT_EQ(got.size(), want->output.size());
    const Diff d = compareS16be(got, want->output);
    // Measured: at most 1 apart, a quarter on average.
    EXPECT_LE(d.maxAbs, 2);
    EXPECT_LT(d.meanAbs, 0.5);
  }
}

TEST_F(Mp2Decode, DamagedInputIsToldAndPassedOver) {
  const std::string mp2 = makeMp2(dir, 48000, 2, 1.0);
  const std::string whole = readFile(mp2);
  ASSERT_GT(whole.size(), 20000u);
  const unsigned wholeFrames = static_cast<unsigned>(whole.size() / 576);  // 192k at 48 kHz

  struct Damage {
    const char* name;
    std::string bytes;
    Mp2DecodeStatus status;
  };
  std::string garbled = whole;
  for (size_t i = 6000; i < 9000; ++i) garbled[i] = static_cast<char>((i * 7919) >> 3);
  std::string noise(30000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  const Damage cases[] = {
      {"garbled middle", garbled, Mp2DecodeStatus::kDone},
      {"cut in a frame", whole.substr(0, whole.size() / 2 + 100), Mp2DecodeStatus::kDone},
      {"noise", noise, Mp2DecodeStatus::kNoAudio},
      {"empty", "", Mp2DecodeStatus::kNoAudio},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("bad.mp2"), c.bytes);
    const std::string aiff = dir.file("bad.aiff");
    writeFile(aiff, "");
    DebugCapture debug;
    const Mp2DecodeResult r = decodeMp2ToAiff(dir.file("bad.mp2"), aiff);
    EXPECT_EQ(r.status, c.status);
    EXPECT_LT(r.frames, wholeFrames);
    ASSERT_FALSE(debug.lines.empty());
    EXPECT_EQ(debug.lines.back().rfind("mp2decode: ", 0), 0u);
    // Whatever came in, the AIFF states the samples it holds.
    const std::string bytes = readFile(aiff);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(readBE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 22), r.sampleFrames);
    EXPECT_EQ(bytes.size() - 54, r.sampleFrames * 4);
    if (c.status == Mp2DecodeStatus::kNoAudio) {
      EXPECT_STREQ(mp2DecodeWarning(r), kNoAudioInMpegText);
    }
  }
  // The garbled stretch is told and the frames behind it still decode.
  writeFile(dir.file("bad.mp2"), garbled);
  writeFile(dir.file("bad.aiff"), "");
  const Mp2DecodeResult r = decodeMp2ToAiff(dir.file("bad.mp2"), dir.file("bad.aiff"));
  EXPECT_GT(r.damagedFrames, 0u);
  EXPECT_GT(r.frames, wholeFrames - 10);
}

TEST_F(Mp2Decode, WorkFileIsTheJobsOwnAndGoesWithIt) {
  const std::string mp2 = makeMp2(dir, 48000, 2, 0.2);
  std::string path;
  {
    Mpeg2WorkFile aiff;
    ASSERT_EQ(aiff.create(dir.path().string() + "/", "temp", ".aiff"), 0);
    path = aiff.path();
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind(
                  "temp-" + std::to_string(::getpid()) + "-", 0),
              0u);
    const Mp2DecodeResult r = decodeMp2ToAiff(mp2, aiff);
    EXPECT_EQ(r.status, Mp2DecodeStatus::kDone);
    EXPECT_GT(std::filesystem::file_size(path), 54u);

    // An input that cannot be read leaves no AIFF to be taken for this job's sound.
    const Mp2DecodeResult missing = decodeMp2ToAiff(dir.file("absent.mp2"), aiff);
    EXPECT_EQ(missing.status, Mp2DecodeStatus::kInputFailed);
    EXPECT_STREQ(mp2DecodeWarning(missing), kNoAudioTrackText);
    EXPECT_TRUE(aiff.path().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(aiff.create(dir.path().string() + "/", "temp", ".aiff"), 0);
    path = aiff.path();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Mp2Decode, StreamsThatChangeOnTheWay) {
  // Mono frames behind stereo ones are spread to both channels; frames at another rate cannot
  // join the file's rate and are passed over as damaged.
  auto encode = [&](const std::string& name, int rate, int channels) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(
        ffmpeg({"-f", "lavfi", "-i", "sine=f=440:r=" + std::to_string(rate) + ":d=0.24", "-ac",
                std::to_string(channels), "-c:a", "mp2", "-b:a", "128k", "-f", "mp2", path}));
    return readFile(path);
  };
  const std::string stereo = encode("s.mp2", 48000, 2);
  const std::string mono = encode("m.mp2", 48000, 1);
  const std::string other = encode("o.mp2", 32000, 2);
  const unsigned framesEach = static_cast<unsigned>(0.24 * 48000 / 1152 + 0.999);
  struct Change {
    const char* name;
    std::string bytes;
    unsigned frames;
    unsigned damaged;
  };
  const unsigned otherFrames = static_cast<unsigned>(0.24 * 32000 / 1152 + 0.999);
  for (const Change& c : {Change{"stereo then mono", stereo + mono, 2 * framesEach, 0},
                          Change{"48 then 32 kHz", stereo + other, framesEach, otherFrames}}) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("mix.mp2"), c.bytes);
    writeFile(dir.file("mix.aiff"), "");
    const Mp2DecodeResult r = decodeMp2ToAiff(dir.file("mix.mp2"), dir.file("mix.aiff"));
    EXPECT_EQ(r.status, Mp2DecodeStatus::kDone);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.sampleRate, 48000u);
    EXPECT_EQ(r.frames, c.frames);
    EXPECT_EQ(r.damagedFrames, c.damaged);
    EXPECT_EQ(r.sampleFrames, c.frames * 1152ull);
    EXPECT_EQ(std::filesystem::file_size(dir.file("mix.aiff")), 54 + r.sampleFrames * 4);
  }
}

TEST_F(Mp2Decode, TransportStreamSoundThroughBothWorkFiles) {
  // The road of an HDV source's sound: its audio PID into the .mp2 work file, that into the
  // .aiff one, as many samples as ffmpeg decodes from the transport stream itself.
  const std::string ts = dir.file("hdv.ts");
  ASSERT_TRUE(ffmpeg({"-f",        "lavfi",   "-i",        "testsrc=size=1440x1080:rate=25",
                      "-f",        "lavfi",   "-i",        "sine=r=48000:f=440",
                      "-t",        "0.4",     "-c:v",      "mpeg2video",
                      "-g",        "5",       "-c:a",      "mp2",
                      "-b:a",      "192k",    "-ac",       "2",
                      "-f",        "mpegts",  "-streamid", "0:0x810",
                      "-streamid", "1:0x814", ts}));
  auto want = runProgram(
      {"ffmpeg", "-nostdin", "-v", "error", "-i", ts, "-map", "0:a", "-f", "s16be", "-"});
  ASSERT_TRUE(want && want->exitCode == 0);
  const std::string folder = dir.path().string() + "/";
  Mpeg2WorkFile mp2;
  Mpeg2WorkFile aiff;
  ASSERT_EQ(mp2.create(folder, "temp", ".mp2"), 0);
  ASSERT_EQ(aiff.create(folder, "temp", ".aiff"), 0);
  ASSERT_EQ(extractTsAudio(ts, mp2.path()).status, TsAudioStatus::kDone);
  const Mp2DecodeResult r = runMp2Decode({"mp2decode", mp2.path(), "-Q", "-o", aiff.path()});
  EXPECT_EQ(r.status, Mp2DecodeStatus::kDone);
  EXPECT_EQ(r.damagedFrames, 0u);
  const std::string got = aiffSamples(aiff.path());
  ASSERT_EQ(got.size(), want->output.size());
  EXPECT_LE(compareS16be(got, want->output).maxAbs, 2);
}

TEST_F(Mp2Decode, CommandLineForm) {
  const std::string mp2 = makeMp2(dir, 48000, 2, 0.2);
  const std::string aiff = dir.file("temp.aiff");
  writeFile(aiff, "");
  const Mp2DecodeResult r = runMp2Decode({"mp2decode", mp2, "-Q", "-o", aiff});
  EXPECT_EQ(r.status, Mp2DecodeStatus::kDone);
  EXPECT_EQ(r.sampleFrames * 4 + 54, std::filesystem::file_size(aiff));
  using Args = std::vector<std::string>;
  for (const Args& bad :
       {Args{}, Args{"mp2decode", mp2}, Args{"mp2decode", "-o", aiff}, Args{"mp2decode", mp2, "-o"},
        Args{"mp2decode", mp2, "-x", "-o", aiff}, Args{"mp2decode", mp2, mp2, "-o", aiff}}) {
    DebugCapture debug;
    const Mp2DecodeResult b = runMp2Decode(bad);
    EXPECT_EQ(b.status, Mp2DecodeStatus::kInputFailed);
    EXPECT_EQ(b.error, EINVAL);
    EXPECT_EQ(debug.count("mp2decode: usage: mp2decode INPUT -Q -o OUTPUT.aiff\n"), 1);
  }
}

TEST_F(Mp2Decode, FullDiskIsAFailure) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string mp2 = makeMp2(dir, 48000, 2, 0.5);
  const Mp2DecodeResult r = decodeMp2ToAiff(mp2, "/dev/full");
  EXPECT_EQ(r.status, Mp2DecodeStatus::kOutputFailed);
  EXPECT_EQ(r.error, ENOSPC);
  EXPECT_STREQ(mp2DecodeWarning(r), kNoAudioTrackText);
}

}  // namespace
}  // namespace kelvo::test
