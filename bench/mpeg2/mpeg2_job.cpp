// One MPEG-2 job without a window, for timing: opens IN, converts it to the DV-AVI (or
// uncompressed AVI) OUT with the MPEG-2 branch of the driver, and prints the messages on
// stderr. Options are set as kelvo-cli sets them: NAME=VALUE arguments after the two paths.
//
//   kelvo-mpeg2-job IN OUT [deinterlace=1] [resizeEnabled=1 resizeWidth=720 resizeHeight=480]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/engine.h"
#include "app/process_movie_mpeg2.h"
#include "core/messages.h"
#include "options/option_assign.h"

namespace {

class StderrSink : public kelvo::MessageSink {
 public:
  void showError(std::string_view text) override {
    std::fprintf(stderr, "error: %.*s\n", static_cast<int>(text.size()), text.data());
  }
  void showNotice(std::string_view text, bool) override {
    std::fprintf(stderr, "notice: %.*s\n", static_cast<int>(text.size()), text.data());
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s IN OUT [NAME=VALUE]...\n", argv[0]);
    return 2;
  }
  StderrSink sink;
  kelvo::installMessageSink(&sink);
  int status = 1;
  {
    kelvo::CQuickTime engine;
    kelvo::bindMessageJobState(&engine.job());
    for (int i = 3; i < argc; ++i) {
      const std::string arg = argv[i];
      const size_t eq = arg.find('=');
      const kelvo::AssignOutcome set =
          eq == std::string::npos
              ? kelvo::AssignOutcome{false, "expected NAME=VALUE"}
              : kelvo::assignOption(engine.options(), arg.substr(0, eq), arg.substr(eq + 1));
      if (!set.ok) {
        std::fprintf(stderr, "bad option %s: %s\n", arg.c_str(), set.message.c_str());
        return 2;
      }
    }
    // KELVO_BENCH_TIMES set: how long the opening (the worker's first run, which counts the
    // frames) and the job took.
    const auto t0 = std::chrono::steady_clock::now();
    const bool opened = engine.openMovie(argv[1]) == 1;
    const auto t1 = std::chrono::steady_clock::now();
    if (opened && kelvo::processMpeg2ToAvi(engine, argv[2]) == 1) status = 0;
    const auto t2 = std::chrono::steady_clock::now();
    if (std::getenv("KELVO_BENCH_TIMES")) {
      using ms = std::chrono::duration<double, std::milli>;
      std::fprintf(stderr, "open %.0f ms, job %.0f ms\n", ms(t1 - t0).count(), ms(t2 - t1).count());
    }
    engine.closeMovie();
    kelvo::bindMessageJobState(nullptr);
  }
  kelvo::installMessageSink(nullptr);
  return status;
}
