// Where an output's sound ends, through whole runs of kelvo-cli, read back by ffprobe and ffmpeg
// (and GStreamer where it is installed): a source without sound gives an output without a sound
// stream, and in every mode the pictures and the sound end together, within one output frame,
// under the rate the pictures' speed calls for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/p2_clips.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using test::runCli;
using test::TempDir;

bool ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"});
  auto r = test::runProgram(args);
  return r && r->exitCode == 0;
}

// frames pictures of codec at rate, with a stereo 48 kHz tone exactly as long as they are when
// sampleFrames is above 0 (the picture stream first, then the sound added to it).
bool makeClip(const TempDir& dir, const std::string& path, const std::string& rate, int frames,
              const std::vector<std::string>& codec, int64_t sampleFrames) {
  const std::string pictures =
      sampleFrames > 0 ? dir.file("pictures" + fs::path(path).extension().string()) : path;
  std::vector<std::string> args{"-f",        "lavfi",
                                "-i",        "testsrc2=size=720x480:rate=" + rate,
                                "-frames:v", std::to_string(frames)};
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back(pictures);
  if (!ffmpeg(args)) return false;
  if (sampleFrames <= 0) return fs::exists(path);
  return ffmpeg(
      {"-i", pictures, "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=48000,atrim=end_sample=" + std::to_string(sampleFrames),
       "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "pcm_s16le", "-ac", "2", path});
}

std::string probe(const std::string& path, const std::string& select, const std::string& entry) {
  auto r = test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", select,
                             "-show_entries", "stream=" + entry, "-of", "csv=p=0", path});
  std::string out = r && r->exitCode == 0 ? r->output : std::string();
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  return out;
}

// Sample frames of the file's first sound stream as ffmpeg decodes it, at its own rate.
int64_t soundFrames(const std::string& path, const TempDir& dir) {
  const std::string raw = dir.file("sound.raw");
  if (!ffmpeg({"-i", path, "-map", "0:a:0", "-f", "s16le", "-ac", "2", raw})) return -1;
  std::error_code ec;
  const auto bytes = fs::file_size(raw, ec);
  return ec ? -1 : static_cast<int64_t>(bytes / 4);
}

// "a/b" as a fraction.
bool fraction(const std::string& text, int64_t& num, int64_t& den) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  num = std::atoll(text.c_str());
  den = std::atoll(text.c_str() + slash + 1);
  return num > 0 && den > 0;
}

struct SoundEnds : ::testing::Test {
  TempDir home;
  void SetUp() override {
    if (!test::programOnPath("ffmpeg") || !test::programOnPath("ffprobe"))
      GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  }
  // Runs kelvo-cli on a copy of source named clip.<ext> with sets; the output's path.
  std::string run(const std::string& source, const std::vector<std::string>& sets,
                  std::string& err) {
    const std::string ext = fs::path(source).extension().string();
    const fs::path folder = home.path() / ("run" + std::to_string(runs_++));
    fs::create_directories(folder);
    const std::string clip = (folder / ("clip" + ext)).string();
    fs::copy_file(source, clip);
    return runInPlace(clip, sets, err);
  }
  // Runs kelvo-cli on clip where it lies (a P2 clip's audio files lie beside its folder).
  std::string runInPlace(const std::string& clip, const std::vector<std::string>& sets,
                         std::string& err) {
    std::vector<std::string> args{"--quiet"};
    for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
    args.push_back(clip);
    const test::CliResult r = runCli(args, home);
    err = r.err;
    if (r.exitCode != 0) return {};
    const fs::path at(clip);
    const std::string made = "NEW" + at.stem().string();
    for (const auto& e : fs::directory_iterator(at.parent_path()))
      if (e.path().filename().string().rfind(made, 0) == 0) return e.path().string();
    return {};
  }
  // The sound of out ends within one output frame of its frames pictures at frameRate.
  void expectEndTogether(const std::string& out, int frames, const std::string& frameRate,
                         int soundRate) {
    int64_t num = 0, den = 0;
    ASSERT_TRUE(fraction(frameRate, num, den)) << frameRate;
    const int64_t sound = soundFrames(out, home);
    ASSERT_GT(sound, 0);
    // Durations in units of 1 / (soundRate x num): the pictures' frames x den x soundRate, the
    // sound's sound x num; they may differ by less than one output frame.
    const int64_t pictures = static_cast<int64_t>(frames) * den * soundRate;
    const int64_t heard = sound * num;
    EXPECT_LT(std::llabs(pictures - heard), den * soundRate)
        << sound << " sample frames at " << soundRate << " Hz under " << frames << " pictures at "
        << frameRate;
  }
  int runs_ = 0;
};

// 32 frames: the last removal and film-motion group takes three repeated frames, the last
// insertion group (26 frames) two.
constexpr int kFrames60i = 32;
constexpr int64_t kSound60i = 51251;  // 32 x 1601.6 sample frames
constexpr int kFrames24p = 26;
constexpr int64_t kSound24p = 52052;  // 26 x 2002

// Whole runs of every mode, FFV1 pictures among them, take minutes each under the race
// detector; what they check is the files, which the other passes read.
#if defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_RACE_DETECTOR() GTEST_SKIP() << "left to the passes without the race detector"
#else
#define SKIP_UNDER_RACE_DETECTOR() (void)0
#endif

TEST_F(SoundEnds, PicturesAndSoundEndTogetherInEveryMode) {
  SKIP_UNDER_RACE_DETECTOR();
  const std::string avi60 = home.file("src60.avi"), mov60 = home.file("src60.mov");
  const std::string avi24 = home.file("src24.avi");
  const std::vector<std::string> dv{"-c:v", "dvvideo", "-pix_fmt", "yuv411p"};
  ASSERT_TRUE(makeClip(home, avi60, "30000/1001", kFrames60i, dv, kSound60i));
  ASSERT_TRUE(makeClip(home, mov60, "30000/1001", kFrames60i, dv, kSound60i));
  // DV has no 23.976 rate: 24P film frames in an FFV1 AVI.
  ASSERT_TRUE(makeClip(home, avi24, "24000/1001", kFrames24p, {"-c:v", "ffv1", "-pix_fmt", "bgr0"},
                       kSound24p));

  struct Case {
    const char* name;
    const std::string* source;
    std::vector<std::string> sets;
    int frames;             // the output's pictures
    const char* frameRate;  // as ffprobe states it
    int soundRate;          // the output sound's stated rate
  };
  const std::string qt = "alwaysMakeQuickTime=1";
  const Case cases[] = {
      {"deinterlaced, AVI", &avi60, {"deinterlace=1"}, 32, "30000/1001", 48000},
      {"3:2 removal to 24.000, AVI", &avi60, {"remove32=1", "output23976=0"}, 28, "24/1", 48048},
      {"3:2 removal to 23.976, AVI", &avi60, {"remove32=1"}, 28, "2997/125", 48000},
      {"3:2 removal to 24.000, movie",
       &mov60,
       {"remove32=1", "output23976=0", qt},
       28,
       "24/1",
       48048},
      {"2:3:3:2 removal to 24.000, AVI",
       &avi60,
       {"remove2332=1", "output23976=0"},
       28,
       "24/1",
       48048},
      {"2:3:3:2 removal to 23.976, movie", &mov60, {"remove2332=1", qt}, 28, "2997/125", 48000},
      {"60i to 24P at 24.000, AVI",
       &avi60,
       {"convert60iTo24p=1", "output23976=0"},
       28,
       "24/1",
       48048},
      {"60i to 24P at 23.976, movie", &mov60, {"convert60iTo24p=1", qt}, 28, "2997/125", 48000},
      {"film motion, AVI", &avi60, {"filmMotion24=1"}, 35, "30000/1001", 48000},
      {"film motion, movie", &mov60, {"filmMotion24=1", qt}, 35, "30000/1001", 48000},
      {"3:2 added, AVI", &avi24, {"add32=1"}, 35, "2997/100", 48000},
      {"2:3:3:2 added, movie", &avi24, {"add2332=1", qt}, 35, "2997/100", 48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    const std::string out = run(*c.source, c.sets, err);
    ASSERT_FALSE(out.empty()) << err;
    EXPECT_EQ(probe(out, "v:0", "nb_read_frames"), std::to_string(c.frames));
    const std::string rate = probe(out, "v:0", "r_frame_rate");
    EXPECT_EQ(rate, c.frameRate);
    EXPECT_EQ(probe(out, "a:0", "sample_rate"), std::to_string(c.soundRate));
    expectEndTogether(out, c.frames, rate, c.soundRate);
  }
}

// P2 clips of 12 frames through 2:3:3:2 removal (their last group takes three repeated
// frames): the sound in the DV frames, and the sound of the two audio files.
TEST_F(SoundEnds, P2ClipsEndTogetherAfterRemoval) {
  SKIP_UNDER_RACE_DETECTOR();
  struct Case {
    const char* kind;
    const char* option;
  };
  for (const Case c : {Case{"DvNtsc60i", "remove2332=1"}, Case{"Dvcpro50Ntsc", "remove2332=1"}}) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.option);
    const test::P2ClipSpec* base = nullptr;
    for (const test::P2ClipSpec& s : test::p2ClipKinds())
      if (std::string(s.name) == c.kind) base = &s;
    ASSERT_NE(base, nullptr);
    test::P2ClipSpec spec = *base;
    spec.frames = 12;
    TempDir card;
    test::P2Clip clip;
    std::string why;
    ASSERT_TRUE(test::makeP2Clip(spec, card.path().string(), "0001AB",
                                 test::P2AudioPlace::AudioFolder, clip, why))
        << why;
    std::string err;
    const std::string out = runInPlace(clip.videoPath, {c.option, "output23976=0"}, err);
    ASSERT_FALSE(out.empty()) << err;
    EXPECT_EQ(probe(out, "v:0", "nb_read_frames"), "12");
    EXPECT_EQ(probe(out, "a:0", "sample_rate"), "48048");
    expectEndTogether(out, 12, "24/1", 48048);
  }
}

// A source without sound: the output has no sound stream at all, neither in an AVI nor in a
// movie, whatever the mode, and a GStreamer pipeline reads the AVI to its end without a
// critical warning (an audio stream of no samples stalled it).
TEST_F(SoundEnds, ASourceWithoutSoundGivesAnOutputWithoutASoundStream) {
  const std::string avi = home.file("silent.avi"), mov = home.file("silent.mov");
  const std::vector<std::string> dv{"-c:v", "dvvideo", "-pix_fmt", "yuv411p"};
  ASSERT_TRUE(makeClip(home, avi, "30000/1001", 12, dv, 0));
  ASSERT_TRUE(makeClip(home, mov, "30000/1001", 12, dv, 0));
  struct Case {
    const char* name;
    const std::string* source;
    std::vector<std::string> sets;
  };
  const Case cases[] = {
      {"AVI to AVI", &avi, {"deinterlace=1"}},
      {"AVI to AVI, 3:2 removal", &avi, {"remove32=1"}},
      {"AVI to a movie", &avi, {"alwaysMakeQuickTime=1"}},
      {"movie to AVI, film motion", &mov, {"filmMotion24=1"}},
      {"movie to a movie, 3:2 removal", &mov, {"remove32=1", "alwaysMakeQuickTime=1"}},
  };
  const bool gst = test::programOnPath("gst-launch-1.0") && test::programOnPath("env");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    const std::string out = run(*c.source, c.sets, err);
    ASSERT_FALSE(out.empty()) << err;
    EXPECT_EQ(probe(out, "v", "codec_type"), "video");
    EXPECT_EQ(probe(out, "a", "codec_type"), "");
    if (gst && fs::path(out).extension() == ".avi") {
      auto r = test::runProgram({"env", "G_DEBUG=fatal-criticals", "gst-launch-1.0", "-q",
                                 "filesrc", "location=" + out, "!", "decodebin", "!", "fakesink"});
      ASSERT_TRUE(r);
      EXPECT_EQ(r->exitCode, 0) << "GStreamer stopped on a critical warning";
    }
  }
}

}  // namespace
}  // namespace kelvo
