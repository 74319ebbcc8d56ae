// Makes a P2 clip of one of the test kinds with as many frames as asked, for bench/p2_compare.sh:
//
//   kelvo-make-p2-clip KIND FRAMES ROOT CLIP
//
// writes ROOT/CONTENTS/VIDEO/CLIP.MXF (and its audio files for the kinds that keep their sound
// there) and prints the video file's path. DV25 kinds get their sound in the frames as the tests
// make them; the DVCPRO HD and DVCPRO50 kinds are made without sound, so that no picture of the
// clip has to be held in memory.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/mxf_bytes.h"
#include "tests/support/p2_clips.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using kelvo::test::P2ClipSpec;

bool silentClip(const P2ClipSpec& s, const std::string& path) {
  const std::vector<std::string> args{"ffmpeg",
                                      "-nostdin",
                                      "-v",
                                      "error",
                                      "-y",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      s.source,
                                      "-frames:v",
                                      std::to_string(s.frames),
                                      "-vf",
                                      std::string("scale=") + s.coded,
                                      "-c:v",
                                      "dvvideo",
                                      "-pix_fmt",
                                      s.pixelFormat,
                                      "-f",
                                      "mxf_opatom",
                                      path};
  const auto r = kelvo::test::runProgram(args);
  if (!r || r->exitCode != 0) return false;
  std::string bytes = kelvo::test::readFile(path);
  if (!kelvo::test::rewriteToCameraDvKey(bytes)) return false;
  kelvo::test::writeFile(path, bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s KIND FRAMES ROOT CLIP\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  const int frames = std::atoi(argv[2]);
  P2ClipSpec spec{};
  bool found = false;
  for (const P2ClipSpec& s : kelvo::test::p2ClipKinds())
    if (kind == s.name) {
      spec = s;
      found = true;
    }
  if (!found || frames <= 0) {
    std::fprintf(stderr, "unknown kind %s or bad frame count\n", argv[1]);
    return 2;
  }
  spec.frames = frames;
  const bool dv25 = spec.formatCode == 5 || spec.formatCode == 6;
  std::string path;
  if (dv25) {
    kelvo::test::P2Clip clip;
    std::string why;
    if (!kelvo::test::makeP2Clip(spec, argv[3], argv[4], kelvo::test::P2AudioPlace::AudioFolder,
                                 clip, why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    path = clip.videoPath;
  } else {
    const std::filesystem::path video = std::filesystem::path(argv[3]) / "CONTENTS" / "VIDEO";
    std::filesystem::create_directories(video);
    path = (video / (std::string(argv[4]) + ".MXF")).string();
    if (!silentClip(spec, path)) {
      std::fprintf(stderr, "ffmpeg could not make the clip\n");
      return 1;
    }
  }
  std::printf("%s\n", path.c_str());
  return 0;
}
