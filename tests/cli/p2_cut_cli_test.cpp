// P2 clips whose files are cut short (a card pulled out during a copy): kelvo-cli refuses them,
// naming the cut file, and with --salvage converts the frames whose picture and sound are both
// whole, with a notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modes/mxf_sound.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/mxf_bytes.h"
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

// Frames of the video stream, as ffprobe counts them; -1 when it cannot read the file.
int probeFrames(const std::string& path) {
  const auto r = runProgram({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0",
                             "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", path});
  if (!r || r->exitCode != 0 || r->output.empty()) return -1;
  return std::stoi(r->output);
}

std::string soundOf(const std::string& path) {
  const auto r =
      runProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-"});
  return r && r->exitCode == 0 ? r->output : std::string();
}

TEST(P2CutCli, ACutFileIsRefusedAndSalvageKeepsTheWholeFrames) {
  if (!programOnPath("ffmpeg") || !programOnPath("ffprobe"))
    GTEST_SKIP() << "ffmpeg is not installed";
  struct Case {
    const char* kind;
    int cutFile;        // 0 the video file, 1 and 2 the audio files
    double keptFrames;  // the frames' worth of essence left in the cut file
    int whole;          // the frames the salvaged output holds
    const char* refusal;
  };
  const Case cases[] = {
      // Sound in the frames: the video file alone can be cut.
      {"DvNtsc60i", 0, 3.4, 3,
       "MXF video file is cut short: it holds 3 of the 10 frames it states"},
      // Sound in two audio files, 29.97 and 50 frames a second.
      {"Dvcpro50Ntsc", 0, 6.5, 6,
       "MXF video file is cut short: it holds 6 of the 10 frames it states"},
      {"Dvcpro50Ntsc", 2, 4.5, 4,
       "MXF audio file is cut short: it holds the sound of 4 of the clip's 10 frames"},
      {"DvcproHd720p50", 1, 7.2, 7,
       "MXF audio file is cut short: it holds the sound of 7 of the clip's 10 frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " file " + std::to_string(c.cutFile));
    const P2ClipSpec* spec = kind(c.kind);
    ASSERT_NE(spec, nullptr);
    TempDir card, home;
    P2Clip clip;
    std::string why;
    if (!makeP2Clip(*spec, card.path().string(), "0001AB", P2AudioPlace::AudioFolder, clip, why))
      GTEST_SKIP() << "ffmpeg cannot make the " << c.kind << " clip: " << why;
    const std::string cutPath = c.cutFile == 0 ? clip.videoPath : clip.audioPaths.at(c.cutFile - 1);
    const std::string whole = readFile(cutPath);
    const size_t essence =
        c.cutFile == 0 ? cameraDvEssenceOffset(whole) : cameraSoundEssenceOffset(whole);
    ASSERT_NE(essence, std::string::npos);
    const double frameBytes = c.cutFile == 0 ? static_cast<double>(spec->frameBytes)
                                             : 2.0 * 48000 * spec->rateDen / spec->rateNum;
    const std::string cut =
        whole.substr(0, essence + static_cast<size_t>(c.keptFrames * frameBytes));
    writeFile(cutPath, cut);
    const fs::path video(clip.videoPath);
    const std::string out =
        (video.parent_path() / ("NEW" + video.stem().string() + ".avi")).string();

    const CliResult refused = runCli({"--quiet", clip.videoPath}, home);
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_NE(refused.err.find(std::string(c.refusal) + ": " + cutPath), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(out));

    const CliResult salvaged = runCli({"--quiet", "--salvage", clip.videoPath}, home);
    ASSERT_EQ(salvaged.exitCode, 0) << salvaged.err;
    EXPECT_NE(salvaged.err.find("Salvaged " + std::to_string(c.whole) +
                                " whole frames up to the damage (the header names 10 frames)"),
              std::string::npos)
        << salvaged.err;
    EXPECT_EQ(probeFrames(out), c.whole);
    // Both channels whole, and the sound ends with the last whole frame.
    const int64_t samples = mxfSoundSamplesBefore(c.whole, spec->rateNum, spec->rateDen);
    const std::string sound = soundOf(out);
    EXPECT_EQ(sound.size(), static_cast<size_t>(samples) * 4);
    EXPECT_TRUE(sound == clip.sound.substr(0, static_cast<size_t>(samples) * 4))
        << "the sound differs";
    EXPECT_TRUE(readFile(cutPath) == cut) << "the source was changed";
  }
}

}  // namespace
}  // namespace kelvo::test
