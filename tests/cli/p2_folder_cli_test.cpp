// A P2 card copied to disk, converted with kelvo-cli CONTENTS/VIDEO/*.MXF: every clip gets its
// output with every frame and both sound channels, whichever way its sound is stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/p2_clips.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {
namespace {

// "codec,frames" of the video stream and "channels,rate,samples" of the sound, as ffprobe says.
std::string probe(const std::string& path, const char* stream, const char* entries) {
  const auto r = runProgram({"ffprobe", "-v", "error", "-count_packets", "-select_streams", stream,
                             "-show_entries", entries, "-of", "csv=p=0", path});
  if (!r || r->exitCode != 0) return "unreadable";
  std::string out = r->output;
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  return out;
}

const P2ClipSpec* kind(const std::string& name) {
  for (const P2ClipSpec& s : p2ClipKinds())
    if (name == s.name) return &s;
  return nullptr;
}

TEST(P2FolderCli, EveryClipGetsItsFramesAndBothSoundChannels) {
  if (!programOnPath("ffmpeg") || !programOnPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir card;
  TempDir home;
  struct Case {
    const char* kind;
    const char* clip;
    P2AudioPlace place;
    bool sound;  // the output has sound
  };
  // DV keeps its sound in the frames; DVCPRO50 and 720p DVCPRO HD in two audio files, found in
  // the AUDIO folder, beside the video file, or not at all (the clip then converts silent).
  const Case cases[] = {
      {"DvNtsc60i", "0001AA", P2AudioPlace::Missing, true},
      {"Dvcpro50Ntsc", "0002AB", P2AudioPlace::AudioFolder, true},
      {"DvcproHd720p50", "0003AC", P2AudioPlace::BesideVideo, true},
      {"Dvcpro50Pal", "0004AD", P2AudioPlace::Missing, false},
  };
  std::vector<std::string> args{"--quiet"};
  std::vector<P2Clip> clips;
  for (const Case& c : cases) {
    const P2ClipSpec* spec = kind(c.kind);
    ASSERT_NE(spec, nullptr) << c.kind;
    P2Clip clip;
    std::string why;
    if (!makeP2Clip(*spec, card.path().string(), c.clip, c.place, clip, why))
      GTEST_SKIP() << "ffmpeg cannot make the " << c.kind << " clip: " << why;
    args.push_back(clip.videoPath);
    clips.push_back(clip);
  }
  const CliResult r = runCli(args, home);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("could not find the Audio MXF files"), std::string::npos) << r.err;

  for (size_t i = 0; i < clips.size(); ++i) {
    SCOPED_TRACE(cases[i].kind);
    const P2ClipSpec& spec = *kind(cases[i].kind);
    const std::filesystem::path video(clips[i].videoPath);
    const std::string out =
        (video.parent_path() / ("NEW" + video.stem().string() + ".avi")).string();
    ASSERT_TRUE(std::filesystem::exists(out)) << out << "\n" << r.err;
    const std::string frames = probe(out, "v:0", "stream=nb_read_packets");
    EXPECT_EQ(frames, std::to_string(spec.frames));
    if (cases[i].sound) {
      // 16-bit stereo: four bytes a sample frame, every one of the clip's.
      const std::string sound = probe(out, "a:0", "stream=channels,sample_rate");
      EXPECT_EQ(sound, "48000,2");
      const auto bytes = runProgram({"ffmpeg", "-v", "error", "-i", out, "-map", "0:a:0", "-f",
                                     "s16le", "-"});
      ASSERT_TRUE(bytes.has_value());
      EXPECT_EQ(bytes->output.size(), clips[i].sound.size());
      EXPECT_TRUE(bytes->output == clips[i].sound) << "the sound differs";
    }
  }
}

}  // namespace
}  // namespace kelvo::test
