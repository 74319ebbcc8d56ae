// Runs the built kelvo-cli without a shell, with its own configuration folder, and collects its
// exit status, stdout and stderr (through files, so neither stream can block the other).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kelvo::test {

struct CliResult {
  int exitCode = -1;  // exit status, -1 when it did not exit normally
  std::string out;    // stdout
  std::string err;    // stderr
};

// Runs kelvo-cli with args. XDG_CONFIG_HOME and HOME point into home, so no user's options file
// is read. While it runs, whileRunning(pid) is called every 20 ms until it returns false.
inline CliResult runCli(const std::vector<std::string>& args, const TempDir& home,
                        const std::function<bool(pid_t)>& whileRunning = {}) {
  const std::string outPath = home.file("cli.out"), errPath = home.file("cli.err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> argv{KELVO_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (std::string& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  std::vector<std::string> env{"XDG_CONFIG_HOME=" + home.file("config"),
                               "HOME=" + home.file("home"), "PATH=/usr/bin:/bin"};
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  CliResult result;
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, whileRunning ? WNOHANG : 0);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return result;
    if (whileRunning && done == 0) {
      if (!whileRunning(pid)) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

}  // namespace kelvo::test
