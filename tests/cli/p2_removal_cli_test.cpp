// 2:3:3:2 removal of a 24PN camera clip with kelvo-cli: four of every five frames go out as the
// clip's own DV frames (the third, which mixes two film frames, is dropped), the sound of every
// frame is kept, and the output runs at 24.000 or 23.976 frames per second.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/p2_clips.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

namespace fs = std::filesystem;

const P2ClipSpec* kind(const std::string& name) {
  for (const P2ClipSpec& s : p2ClipKinds())
    if (name == s.name) return &s;
  return nullptr;
}

std::string probeVideo(const std::string& path, const char* entries) {
  const auto r = runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             entries, "-of", "csv=p=0", path});
  if (!r || r->exitCode != 0) return "unreadable";
  std::string out = r->output;
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  return out;
}

// The stream's packets back to back, as stored.
std::string streamBytes(const std::string& path, const char* map, const char* format) {
  const auto r = runProgram(
      {"ffmpeg", "-v", "error", "-i", path, "-map", map, "-c", "copy", "-f", format, "-"});
  return r && r->exitCode == 0 ? r->output : std::string("unreadable");
}

class P2RemovalCli : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!programOnPath("ffmpeg") || !programOnPath("ffprobe"))
      GTEST_SKIP() << "ffmpeg is not installed";
  }

  // Makes the clip of the named kind; false (after a failure) when ffmpeg cannot.
  bool make(const char* name) {
    spec_ = kind(name);
    EXPECT_NE(spec_, nullptr) << name;
    std::string why;
    if (spec_ != nullptr &&
        makeP2Clip(*spec_, card_.path().string(), "0001XY", P2AudioPlace::AudioFolder, clip_, why))
      return true;
    ADD_FAILURE() << "cannot make the " << name << " clip: " << why;
    return false;
  }

  // The clip's output, named after it beside it.
  std::string output(const char* ending) const {
    const fs::path video(clip_.videoPath);
    return (video.parent_path() / ("NEW" + video.stem().string() + ending)).string();
  }

  // Output frame i of out's video should be clip frame kept(i) = i + i / 4 + (i % 4 > 1): the
  // clip's frames 0, 1, 3, 4, 5, 6, 8, 9, ... Stored: the frames as the clip stores them.
  // Otherwise decoded pictures of the clip's size, each nearest to the source picture of its
  // kept frame.
  void expectKeptFrames(const std::string& out, bool stored = true) const {
    const int frames = spec_->frames / 5 * 4;
    const size_t pictureBytes = static_cast<size_t>(spec_->width) * spec_->height * 3;
    const size_t frameBytes = stored ? static_cast<size_t>(spec_->frameBytes) : pictureBytes;
    ASSERT_EQ(clip_.storedFrames.size(), static_cast<size_t>(spec_->frameBytes) * spec_->frames);
    ASSERT_EQ(clip_.pictures.size(), pictureBytes * spec_->frames);
    const std::string video = streamBytes(out, "0:v:0", "rawvideo");
    ASSERT_EQ(video.size(), frameBytes * frames) << frames << " frames of " << frameBytes;
    for (int i = 0; i < frames; ++i) {
      const int kept = i / 4 * 5 + (i % 4 < 2 ? i % 4 : i % 4 + 1);
      if (stored) {
        EXPECT_TRUE(video.compare(i * frameBytes, frameBytes, clip_.storedFrames, kept * frameBytes,
                                  frameBytes) == 0)
            << "output frame " << i << " is not clip frame " << kept;
        continue;
      }
      int nearest = -1;
      int64_t best = INT64_MAX;
      for (int f = 0; f < spec_->frames; ++f) {
        int64_t d = 0;
        for (size_t b = 0; b < pictureBytes; b += 7)
          d += std::abs(static_cast<uint8_t>(video[i * frameBytes + b]) -
                        static_cast<uint8_t>(clip_.pictures[f * pictureBytes + b]));
        if (d < best) {
          best = d;
          nearest = f;
        }
      }
      EXPECT_EQ(nearest, kept) << "output frame " << i;
    }
  }

  // out's sound, 16-bit stereo.
  static std::string sound(const std::string& out) {
    const auto r =
        runProgram({"ffmpeg", "-v", "error", "-i", out, "-map", "0:a:0", "-f", "s16le", "-"});
    return r ? r->output : std::string("unreadable");
  }

  TempDir card_;
  TempDir home_;
  const P2ClipSpec* spec_ = nullptr;
  P2Clip clip_;
};

// Ten 60i frames A B B/C C D | A' B' B'/C' C' D': the third of each five goes, its sound stays.
TEST_F(P2RemovalCli, KeepsFourStoredFramesOfFiveWithAllTheSound) {
  if (!make("DvNtsc24pn")) return;
  struct Case {
    const char* label;
    std::vector<std::string> sets;
    const char* ending;
    const char* rate;      // r_frame_rate as ffprobe gives it
    const char* timeBase;  // of the movie output's track; "" for AVI
  };
  const Case cases[] = {
      {"DV-AVI 24.000", {"--set", "output23976=0"}, ".avi", "24/1", ""},
      {"DV-AVI 23.976", {"--set", "output23976=1"}, ".avi", "2997/125", ""},
      {"movie 24.000",
       {"--set", "alwaysMakeQuickTime=1", "--set", "output23976=0"},
       ".mov",
       "24/1",
       "1/2400"},
      {"movie 23.976",
       {"--set", "alwaysMakeQuickTime=1", "--set", "output23976=1"},
       ".mov",
       "2997/125",
       "1/2997"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args{"--quiet", "--set", "remove2332=1"};
    args.insert(args.end(), c.sets.begin(), c.sets.end());
    args.push_back(clip_.videoPath);
    const CliResult r = runCli(args, home_);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string out = output(c.ending);
    ASSERT_TRUE(fs::exists(out)) << r.err;

    EXPECT_EQ(probeVideo(out, "stream=r_frame_rate"), c.rate);
    if (*c.timeBase) EXPECT_EQ(probeVideo(out, "stream=time_base"), c.timeBase);
    expectKeptFrames(out);
    const std::string got = sound(out);
    EXPECT_EQ(got.size(), clip_.sound.size()) << "the sound of all ten frames";
    EXPECT_TRUE(got == clip_.sound) << "both channels as the clip has them";
    fs::remove(out);
  }
}

// The camera's cadence starts at the clip's first frame, so the third of every five frames goes
// whatever the pictures look like: here 30 distinct frames a second, which no cadence fits.
TEST_F(P2RemovalCli, DropsTheThirdOfEveryFiveFramesWithoutLookingAtThePictures) {
  if (!make("DvNtsc60i")) return;
  const CliResult r = runCli(
      {"--quiet", "--set", "remove2332=1", "--set", "output23976=1", clip_.videoPath}, home_);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(fs::exists(output(".avi"))) << r.err;
  expectKeptFrames(output(".avi"));
}

// DVCPRO50 and DVCPRO HD clips: their own frames where the output stores their codec, decoded
// pictures in an uncompressed AVI; the sound of every frame, from the audio files or the frames.
TEST_F(P2RemovalCli, OtherKindsKeepTheSameFramesInEachOutput) {
  enum class Frames { Stored, Decoded, Encoded };
  struct Case {
    const char* label;
    const char* kind;
    std::vector<std::string> sets;
    const char* ending;
    Frames frames;
    size_t encodedBytes;  // Encoded: bytes of each output frame
  };
  const std::vector<std::string> movie{"--set", "alwaysMakeQuickTime=1"};
  const std::vector<std::string> movie720{
      "--set", "alwaysMakeQuickTime=1", "--set", "resizeEnabled=1",
      "--set", "resizeWidth=1280",      "--set", "resizeHeight=720"};
  const Case cases[] = {
      {"DVCPRO50 AVI", "Dvcpro50Ntsc", {}, ".avi", Frames::Stored, 0},
      {"HD to uncompressed AVI", "DvcproHd1080i60", {}, ".avi", Frames::Decoded, 0},
      {"HD movie", "DvcproHd1080i60", movie, ".mov", Frames::Stored, 0},
      // Resized, the frames are encoded as 720-line DVCPRO HD, not as DV25.
      {"HD movie resized to 720 lines", "DvcproHd1080i60", movie720, ".mov", Frames::Encoded,
       240000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (!make(c.kind)) continue;
    std::vector<std::string> args{"--quiet", "--set", "remove2332=1"};
    args.insert(args.end(), c.sets.begin(), c.sets.end());
    args.push_back(clip_.videoPath);
    const CliResult r = runCli(args, home_);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string out = output(c.ending);
    ASSERT_TRUE(fs::exists(out)) << r.err;
    if (c.frames == Frames::Encoded)
      EXPECT_EQ(streamBytes(out, "0:v:0", "rawvideo").size(), c.encodedBytes * 4);
    else
      expectKeptFrames(out, c.frames == Frames::Stored);
    ASSERT_FALSE(clip_.sound.empty());
    const std::string got = sound(out);
    EXPECT_EQ(got.size(), clip_.sound.size());
    EXPECT_TRUE(got == clip_.sound) << "the sound differs";
    fs::remove(out);
  }
}

TEST_F(P2RemovalCli, RefusesTwoPassRemoval) {
  if (!make("DvNtsc24pn")) return;
  const CliResult r =
      runCli({"--set", "remove2332=1", "--set", "twoPassRemoval=1", clip_.videoPath}, home_);
  EXPECT_NE(r.err.find("Cannot use 2 Pass pulldown removal with MXF files"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(output(".avi")));
}

}  // namespace
}  // namespace kelvo::test
