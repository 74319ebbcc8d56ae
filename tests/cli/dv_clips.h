// Small DV clips for whole runs of kelvo-cli, made by the ffmpeg command line.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace kelvo::test {

// An NTSC DV-AVI of frames frames (29.97 frames/s, a moving test pattern) with a 48 kHz stereo
// tone when withSound is set.
inline bool makeNtscDvAvi(const std::string& path, int frames, bool withSound = true) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-loglevel",
                                "error",  "-y",       "-f",
                                "lavfi",  "-i",       "testsrc2=size=720x480:rate=30000/1001"};
  if (withSound) {
    argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-c:a",
                             "pcm_s16le", "-ac", "2", "-shortest"});
  }
  argv.insert(argv.end(), {"-frames:v", std::to_string(frames), "-c:v", "dvvideo", "-pix_fmt",
                           "yuv411p", path});
  auto r = runProgram(argv);
  return r && r->exitCode == 0 && std::filesystem::exists(path);
}

// The file of folder whose name starts with prefix (the work file of a running job); empty when
// there is none.
inline std::string fileStartingWith(const std::filesystem::path& folder,
                                    const std::string& prefix) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) return entry.path().string();
  }
  return {};
}

}  // namespace kelvo::test
