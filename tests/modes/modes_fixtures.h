// Fixture makers for the mode-loop tests: runs the ffmpeg tools without a shell and builds small
// AVI inputs with them.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kelvo::test {

// Full path of a program found on PATH, or empty.
inline std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path p = std::filesystem::path(dir) / name;
    if (!dir.empty() && ::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

// Runs program with args (no shell); stdout goes to outFile when given, else is discarded.
// Returns the exit status, or -1 when the program could not be started.
inline int runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& outFile = {}) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.empty() ? "/dev/null" : outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs ffmpeg (quiet, overwrite) with args; true on success.
inline bool runFfmpeg(const std::vector<std::string>& args) {
  static const std::string ffmpeg = findProgram("ffmpeg");
  if (ffmpeg.empty()) return false;
  std::vector<std::string> all{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  return runProgram(ffmpeg, all) == 0;
}

// Runs ffprobe with args and returns its standard output (empty on failure).
inline std::string runFfprobe(const std::vector<std::string>& args, const std::string& scratch) {
  static const std::string ffprobe = findProgram("ffprobe");
  if (ffprobe.empty()) return {};
  std::vector<std::string> all{"-v", "error"};
  all.insert(all.end(), args.begin(), args.end());
  if (runProgram(ffprobe, all, scratch) != 0) return {};
  std::ifstream in(scratch);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline bool haveFfmpeg() { return !findProgram("ffmpeg").empty() && !findProgram("ffprobe").empty(); }

// An interlaced moving test pattern with a tone, as DV-AVI (NTSC 720x480 or PAL 720x576).
inline bool makeDvAvi(const std::string& path, double seconds, bool pal = false) {
  const std::string size = pal ? "720x576" : "720x480";
  const std::string fieldRate = pal ? "50" : "60000/1001";
  return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=" + fieldRate,
                    "-f", "lavfi", "-i", "sine=r=48000:f=440", "-t", std::to_string(seconds),
                    "-vf", "tinterlace=mode=interleave_top", "-c:v", "dvvideo", "-pix_fmt",
                    pal ? "yuv420p" : "yuv411p", "-c:a", "pcm_s16le", "-ac", "2", path});
}

// A short AVI with the given video codec (rawvideo bgr24, ffv1, mjpeg, ...) and a tone.
inline bool makeCodecAvi(const std::string& path, const std::string& codec, const std::string& size,
                         int frames, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=30000/1001",
                                "-f", "lavfi", "-i", "sine=r=48000:f=440", "-frames:v",
                                std::to_string(frames), "-shortest", "-c:v", codec};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"-c:a", "pcm_s16le", "-ac", "2", path});
  return runFfmpeg(args);
}

}  // namespace kelvo::test
