// Runs another program (ffprobe, ffmpeg, kelvo-cli) without a shell and collects its output.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvo::test {

struct ProgramResult {
  int exitCode = -1;   // exit status, or -1 when it did not exit normally
  std::string output;  // everything it wrote to stdout
};

// Starts argv[0] (searched on PATH) with the arguments; stderr is discarded. Empty when the
// program could not be started.
std::optional<ProgramResult> runProgram(const std::vector<std::string>& argv);
// True when name is an executable file in one of the PATH folders.
bool programOnPath(const std::string& name);

}  // namespace kelvo::test
