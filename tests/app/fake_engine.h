// An engine whose sources and conversions are stand-ins: openMovie takes its source kinds from
// a table, and both processing operations record that they ran and write a small temporary
// output the way the real ones do.
#pragma once

#include <pthread.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/engine.h"
#include "app/job_texts.h"
#include "core/messages.h"
#include "tests/support/temp_dir.h"

namespace kelvo::test {

struct FakeSource {
  SourceKind kind;  // flags the open sets
  int rate = 30;    // roundedFrameRate the open sets
};

// A DV-AVI (opened through the toolbox, frames from the AVI reader).
inline FakeSource dvAvi(int rate = 30) {
  FakeSource s;
  s.kind.sourceIsAvi = 1;
  s.kind.sourceViaQuickTime = 1;
  s.rate = rate;
  return s;
}

class FakeEngine : public CQuickTime {
 public:
  std::map<std::string, FakeSource> sources;  // what openMovie finds
  std::vector<std::string> calls;             // "open <path>", "convert", "process"
  std::set<std::string> failing;              // paths whose processing shows an error
  std::set<std::string> empty;                // paths whose processing finds no frames
  std::string stopDuring;                     // path whose processing sets the stop request
  std::set<std::string> vanishing;            // paths whose work file is gone after writing
  std::set<std::string> failingAfterWriting;  // paths whose processing fails once it has written
  std::vector<std::string> workPaths;         // the file each operation was told to write
  // Source path -> a file that another process makes while that source is processed.
  std::map<std::string, std::string> appearing;
  size_t workerStackBytes = 0;                // stack of the thread the last operation ran on

  int openMovie(const std::string& path) override {
    calls.push_back("open " + path);
    if (path.empty()) {
      errorBox(kTextEmptyPath);
      return 0;
    }
    auto it = sources.find(path);
    if (it == sources.end()) {
      errorBox(formatText(kTextCouldNotOpenFormat, path));
      return 0;
    }
    setMoviePath(path);
    source() = it->second.kind;
    job().roundedFrameRate = it->second.rate;
    markMovieOpen();
    return 1;
  }
  int convertAviToAvi() override {
    calls.push_back("convert");
    return produce();
  }
  int processMovie() override {
    calls.push_back("process");
    return produce();
  }

  // The operations that ran, without the opens.
  std::vector<std::string> operations() const {
    std::vector<std::string> out;
    for (const std::string& c : calls) {
      if (c.rfind("open ", 0) != 0) out.push_back(c);
    }
    return out;
  }

 private:
  // Returns 1 when an output was written, as the real operations do.
  int produce() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &workerStackBytes);
      pthread_attr_destroy(&attr);
    }
    const std::string path = getMoviePath();
    if (failing.count(path)) {
      errorBox("conversion failed");
      return 0;
    }
    if (empty.count(path)) {
      noticeBox("Error: Zero-length Movie");
      return 0;
    }
    if (stopDuring == path) job().stopRequest = 1;
    // Writes where the job loop said, as the real operations do.
    workPaths.push_back(workPath());
    writeFile(workPath(), "made from " + path);
    if (vanishing.count(path)) std::filesystem::remove(workPath());
    if (auto it = appearing.find(path); it != appearing.end())
      writeFile(it->second, "another process's");
    if (failingAfterWriting.count(path)) {
      errorBox("disk full");
      return 0;
    }
    return 1;
  }
};

}  // namespace kelvo::test
