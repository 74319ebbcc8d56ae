// A P2 clip converted with no option that changes its pictures, into an output that stores the
// clip's own codec: every output frame is the clip's frame as stored, and the sound is complete.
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

namespace fs = std::filesystem;

std::string streamBytes(const std::string& path, const char* map, const char* format, bool copy) {
  std::vector<std::string> args{"ffmpeg", "-v", "error", "-i", path, "-map", map};
  if (copy) args.insert(args.end(), {"-c", "copy"});
  args.insert(args.end(), {"-f", format, "-"});
  const auto r = runProgram(args);
  return r && r->exitCode == 0 ? r->output : std::string("unreadable");
}

TEST(P2StoredFramesCli, ClipsGoOutAsStoredWhenTheOutputKeepsTheirCodec) {
  if (!programOnPath("ffmpeg") || !programOnPath("ffprobe")) GTEST_SKIP() << "no ffmpeg";
  struct Case {
    const char* kind;
    bool movie;  // movie output, else AVI
  };
  const Case cases[] = {
      {"DvNtsc60i", false},   {"Dvcpro50Ntsc", false},   {"Dvcpro50Ntsc", true},
      {"Dvcpro50Pal", false}, {"DvcproHd1080i60", true}, {"DvcproHd720p50", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.movie ? " movie" : " AVI"));
    const P2ClipSpec* spec = nullptr;
    for (const P2ClipSpec& s : p2ClipKinds())
      if (std::string(c.kind) == s.name) spec = &s;
    ASSERT_NE(spec, nullptr);
    TempDir card;
    TempDir home;
    P2Clip clip;
    std::string why;
    ASSERT_TRUE(
        makeP2Clip(*spec, card.path().string(), "0001XY", P2AudioPlace::AudioFolder, clip, why))
        << why;
    std::vector<std::string> args{"--quiet"};
    if (c.movie) args.insert(args.end(), {"--set", "alwaysMakeQuickTime=1"});
    args.push_back(clip.videoPath);
    const CliResult r = runCli(args, home);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path video(clip.videoPath);
    const std::string out =
        (video.parent_path() / ("NEW" + video.stem().string() + (c.movie ? ".mov" : ".avi")))
            .string();
    ASSERT_TRUE(fs::exists(out)) << r.err;
    const std::string frames = streamBytes(out, "0:v:0", "rawvideo", true);
    EXPECT_EQ(frames.size(), clip.storedFrames.size());
    EXPECT_TRUE(frames == clip.storedFrames) << "the frames are not the clip's as stored";
    ASSERT_FALSE(clip.sound.empty());
    const std::string sound = streamBytes(out, "0:a:0", "s16le", false);
    EXPECT_EQ(sound.size(), clip.sound.size());
    EXPECT_TRUE(sound == clip.sound) << "the sound differs";
  }
}

}  // namespace
}  // namespace kelvo::test
