// kelvo-pulldown-quality: makes the telecined DV-AVI clips the pulldown benchmarks run on, and
// says how well a removal gave back their film frames.
//
//   kelvo-pulldown-quality make CLIP OUT.avi
//   kelvo-pulldown-quality check CLIP REMOVED.avi [--frames]
//
// CLIP describes the clip, fields separated by colons:
//   telecine:PATTERN:ORDER:SKIP:FRAMES   FRAMES 60i frames of the telecine from frame SKIP
//   edited:PATTERN:ORDER:FRAMES:SEED     about FRAMES 60i frames cut every 45 to 120 frames
// PATTERN is 23 (3:2) or 2332, ORDER tff or bff. make writes an NTSC DV-AVI, or for tff an
// uncompressed QuickTime movie (NTSC DV is lower field first; name it .mov). check prints the film frames recovered, lost,
// repeated and combed (with --frames, what each output frame is) and exits 0.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pulldown_quality/luma_clip.h"
#include "tests/pulldown_quality/removal_check.h"
#include "tests/pulldown_quality/telecine_fixture.h"
#include "tests/pulldown_quality/telecine_layout.h"

namespace {

using namespace kelvo::pulldown;

struct Clip {
  Telecine telecine;
  std::vector<Segment> segments;
};

bool parseClip(const std::string& text, Clip& clip) {
  std::vector<std::string> f;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ':');) f.push_back(part);
  if (f.size() != 5 || (f[2] != "tff" && f[2] != "bff") || f[1].empty() ||
      f[1].find_first_not_of("123456789") != std::string::npos) {
    return false;
  }
  clip.telecine.pattern = f[1];
  clip.telecine.topFieldFirst = f[2] == "tff";
  const int a = std::atoi(f[3].c_str()), b = std::atoi(f[4].c_str());
  if (f[0] == "telecine" && a >= 0 && b > 0) {
    clip.segments = {{a, a + b}};
    return true;
  }
  if (f[0] == "edited" && a > 0) {
    clip.segments = editedSegments(clip.telecine, a, 45, 120, static_cast<unsigned>(b));
    return true;
  }
  return false;
}

int usage() {
  std::fprintf(stderr,
               "usage: kelvo-pulldown-quality make CLIP OUT.avi\n"
               "       kelvo-pulldown-quality check CLIP REMOVED.avi [--frames]\n"
               "CLIP: telecine:PATTERN:ORDER:SKIP:FRAMES or edited:PATTERN:ORDER:FRAMES:SEED\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string command = argv[1];
  Clip clip;
  if (!parseClip(argv[2], clip)) return usage();
  const std::string path = argv[3];
  const bool showFrames = argc > 4 && std::string(argv[4]) == "--frames";

  if (command == "make") {
    if (!makeEditedClip(clip.telecine, clip.segments, path)) {
      std::fprintf(stderr, "ffmpeg could not make %s\n", path.c_str());
      return 1;
    }
    std::printf("%s:", path.c_str());
    for (const Segment& s : clip.segments) std::printf(" [%d,%d)", s.begin, s.end);
    std::printf("\n");
    return 0;
  }
  if (command != "check") return usage();

  const std::vector<FrameFields> stream = telecineFrames(clip.telecine, clip.segments.back().end);
  const std::vector<FrameFields> frames = joinSegments(stream, clip.segments);
  const std::vector<int> expected = completeFilmFrames(frames);
  LumaClip film, removed;
  if (!readLuma(filmSourceGraph(), kWidth, kHeight, film, true, expected.back() + 8) ||
      !readLuma(path, kWidth, kHeight, removed)) {
    std::fprintf(stderr, "ffmpeg could not decode the film frames or %s\n", path.c_str());
    return 1;
  }
  const RemovalReport report = checkRemoval(removed, film, expected);
  if (showFrames) {
    for (size_t i = 0; i < report.frames.size(); ++i) {
      const OutputFrame& o = report.frames[i];
      std::printf("%5zu film %5d psnr %6.2f comb %6.3f%s\n", i, o.film, o.psnr, o.comb,
                  o.combed ? " combed" : "");
    }
  }
  std::printf("%d cuts, %zu film frames expected: %s\n", static_cast<int>(clip.segments.size()) - 1,
              expected.size(), report.summary().c_str());
  auto list = [](const char* name, const std::vector<int>& v) {
    if (v.empty()) return;
    std::printf("%s:", name);
    for (int f : v) std::printf(" %d", f);
    std::printf("\n");
  };
  list("lost", report.lost);
  list("repeated", report.repeated);
  list("unexpected", report.unexpected);
  return 0;
}
