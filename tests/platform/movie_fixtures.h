// Movies made by the ffmpeg CLI for the movie-reading tests, and ffmpeg's own view of them
// (stored sample bytes, decoded pictures) to compare with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace kelvo::test {

// Runs ffmpeg quietly with args; true when it succeeded.
inline bool runFfmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-v", "error", "-nostdin", "-y"});
  const auto r = runProgram(args);
  return r && r->exitCode == 0;
}

// What ffmpeg writes to stdout for args (the output is "-"); empty on failure.
inline std::string ffmpegStdout(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-v", "error", "-nostdin"});
  args.push_back("-");
  const auto r = runProgram(args);
  return r && r->exitCode == 0 ? r->output : std::string();
}

// The stored packets of one stream ("v" or "a"), concatenated in file order.
inline std::string storedStream(const std::string& path, const std::string& which) {
  return ffmpegStdout({"-i", path, "-map", "0:" + which + ":0", "-c", "copy", "-f", "data"});
}

// ffmpeg's decode of the video, every picture in display order as packed RGB24 (edit lists
// ignored, so the pictures are the media's own).
inline std::string decodedRgb(const std::string& path) {
  return ffmpegStdout({"-ignore_editlist", "1", "-i", path, "-map", "0:v:0", "-fps_mode",
                       "passthrough", "-pix_fmt", "rgb24", "-f", "rawvideo"});
}

// Mean absolute difference of two equal-length pixel buffers.
inline double meanAbsDiff(const uint8_t* a, const uint8_t* b, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<uint64_t>(std::abs(int(a[i]) - int(b[i])));
  return n ? static_cast<double>(sum) / static_cast<double>(n) : 0.0;
}

inline double meanValue(const uint8_t* a, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += a[i];
  return n ? static_cast<double>(sum) / static_cast<double>(n) : 0.0;
}

}  // namespace kelvo::test

// Skips the current test when the ffmpeg CLI is not installed.
#define KELVO_SKIP_WITHOUT_FFMPEG()                                                      \
  do {                                                                                   \
    if (!::kelvo::test::programOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg CLI not found"; \
  } while (0)
