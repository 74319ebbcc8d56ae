// kelvo-cli: the engine without a window. The files run through the batch loop, messages go to
// stderr as they happen, the path of every output made is printed on stdout, and --report keeps
// a JSON account of every file.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/batch_paths.h"
#include "app/engine.h"
#include "app/entry_messages.h"
#include "app/file_size_signal.h"
#include "cli/compressor_choice.h"
#include "app/job_control.h"
#include "app/type2_conversion.h"
#include "cli/batch_report.h"
#include "cli/cli_args.h"
#include "cli/stderr_sink.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
// The stop request of the running job, set straight from the handler (a lock-free atomic store
// is safe there), so the job stops at its next frame without waiting for the next tick.
std::atomic<kelvo::JobState*> g_job{nullptr};
static_assert(std::atomic<int>::is_always_lock_free &&
              std::atomic<kelvo::JobState*>::is_always_lock_free);

void onInterrupt(int) {
  g_interrupted = 1;
  if (kelvo::JobState* job = g_job.load(std::memory_order_relaxed)) job->stopRequest = 1;
}

// The first Ctrl-C, termination request or hang-up asks the job to stop after closing its file
// properly; a second one ends the program at once.
void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "kelvo-cli: %s\nTry 'kelvo-cli --help'.\n", message.c_str());
  return 2;
}

// The files as the batch loop sees them: absolute, so each has a folder of its own.
std::string absolutePath(const std::string& file) {
  std::error_code ec;
  std::string path = std::filesystem::absolute(file, ec).lexically_normal().string();
  return ec ? file : path;
}

std::string progressLine(kelvo::JobState& job, size_t first, size_t total) {
  const kelvo::Progress p = job.progress();
  const int index = std::atomic_ref<int>(job.batchIndex).load(std::memory_order_relaxed);
  std::string line;
  line += '[';
  line += std::to_string(first + static_cast<size_t>(index));
  line += '/';
  line += std::to_string(total);
  line += "] ";
  line += p.text.empty() ? std::string("Opening...") : p.text;
  line += ' ';
  line += std::to_string(p.percent);
  line += '%';
  return line;
}

// --to-type2: each file rewritten as NAME-type2.avi beside it; the new paths go to stdout.
int convertToType2(kelvo::CQuickTime& engine, const std::vector<std::string>& files) {
  kelvo::cli::StderrSink sink(stderr, false);
  kelvo::installMessageSink(&sink);
  g_job.store(&engine.job());
  installInterruptHandlers();
  bool all = true;
  for (const std::string& file : files) {
    if (g_interrupted) {
      all = false;
      break;
    }
    std::string made;
    if (kelvo::convertType1File(engine, file, made)) {
      std::printf("%s\n", made.c_str());
      std::fflush(stdout);
    } else {
      all = false;
    }
  }
  kelvo::installMessageSink(nullptr);
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  kelvo::ignoreFileSizeSignal();
  kelvo::cli::CliArgs args;
  std::string error;
  if (!kelvo::cli::parseCliArgs(argc, argv, args, error)) return usageError(error);
  if (args.help) {
    std::fputs(kelvo::cli::usageText().c_str(), stdout);
    return 0;
  }
  if (args.version) {
    std::puts("kelvo-cli 0.1.0");
    return 0;
  }

  if (args.listCompressors) {
    std::fputs(kelvo::cli::compressorListText().c_str(), stdout);
    return 0;
  }

  kelvo::CQuickTime engine;
  if (!kelvo::cli::buildOptions(args, engine.options(), error)) return usageError(error);
  if (!args.compressor.empty()) {
    kelvo::cli::CompressorChoice choice;
    kelvo::EngineRecords& r = engine.records();
    if (!kelvo::cli::parseCompressor(args.compressor, choice, error) ||
        !kelvo::cli::applyCompressor(choice, r.options, r.compressor, r.movieCompression,
                                     r.movieCompressionNamed, error))
      return usageError(error);
  }
  engine.job().salvageDamaged = args.salvage ? 1 : 0;

  std::vector<std::string> files;
  for (const std::string& file : args.files) files.push_back(absolutePath(file));
  if (args.toType2) return convertToType2(engine, files);

  std::unique_ptr<kelvo::cli::BatchReport> report;
  if (!args.reportPath.empty()) {
    const std::string reportPath = absolutePath(args.reportPath);
    for (const std::string& file : files) {
      std::error_code ec;
      if (reportPath == file || std::filesystem::equivalent(reportPath, file, ec)) {
        return usageError("the report \"" + args.reportPath + "\" would replace a source");
      }
    }
    report = std::make_unique<kelvo::cli::BatchReport>(reportPath, files);
    if (!report->write(error)) {
      // Not a usage error: the command line is right, the file system refuses the file.
      std::fprintf(stderr, "kelvo-cli: cannot write the report \"%s\": %s\n",
                   args.reportPath.c_str(), error.c_str());
      return 1;
    }
  }
  bool reportFailed = false;
  auto writeReport = [&] {
    if (!report || report->write(error)) return;
    if (!reportFailed)
      std::fprintf(stderr, "kelvo-cli: cannot write the report: %s\n", error.c_str());
    reportFailed = true;
  };

  kelvo::cli::StderrSink sink(stderr, !args.quiet && ::isatty(STDERR_FILENO));
  kelvo::installMessageSink(&sink);
  // The compressor dialog of an AVI output has no command-line form but --compressor; without
  // it the AVI output is written as full frames, said once for the run.
  if (args.compressor.empty() && engine.options().userSelectsCompression &&
      !engine.options().alwaysMakeQuickTime)
    sink.showNotice(kelvo::cli::kNoAviCompressorNotice, false);
  kelvo::JobState& job = engine.job();
  g_job.store(&job);
  installInterruptHandlers();

  std::vector<kelvo::EntryOutcome> outcomes;
  // Messages raised while an entry runs name its file, so a batch's errors can be told apart.
  size_t first = 0;
  sink.setContext([&]() -> std::string {
    const int index = std::atomic_ref<int>(job.batchIndex).load(std::memory_order_relaxed);
    if (!job.jobBusy || index < 1 || first + static_cast<size_t>(index) > files.size()) return {};
    return kelvo::entryMessagePrefix(files[first + static_cast<size_t>(index) - 1],
                                     static_cast<size_t>(index) - 1);
  });
  if (report) {
    sink.setObserver(
        [&](std::string_view kind, std::string_view text) { report->message(kind, text); });
    engine.hooks().entryStarted = [&](const kelvo::EntryOutcome& o) {
      report->entryStarted(first + o.index);
    };
    engine.hooks().entryEnded = [&](const kelvo::EntryOutcome& o) {
      report->entryEnded(first + o.index, o);
      writeReport();
    };
  }
  // One batch takes at most 100 entries; longer lists run as several batches.
  for (first = 0; first < files.size() && !g_interrupted; first += kelvo::kMaxBatchEntries) {
    const size_t count = std::min(kelvo::kMaxBatchEntries, files.size() - first);
    std::string list;
    for (size_t i = 0; i < count; ++i) list += files[first + i] + "\r\n";
    engine.batchList() = list;
    engine.laterSources().assign(files.begin() + static_cast<std::ptrdiff_t>(first + count),
                                 files.end());
    job.batchMode = 1;
    // The wait ends as soon as the job does; the tick only redraws the progress line and makes
    // sure a signal that came while the job was starting reaches it.
    auto tick = [&] {
      if (g_interrupted) job.stopRequest = 1;
      if (job.jobBusy) sink.progress(progressLine(job, first, files.size()));
    };
    if (!kelvo::runJobAndWait(engine, 100, tick)) {
      sink.showError("the job could not be started");
      break;
    }
    sink.endProgress();
    for (kelvo::EntryOutcome& outcome : engine.outcomes()) {
      // A later batch of this run gives none of these names again.
      if (outcome.produced) engine.earlierOutputs().push_back(outcome.targetPath);
      outcomes.push_back(outcome);
    }
  }
  kelvo::installMessageSink(nullptr);

  bool allProduced = outcomes.size() == files.size();
  for (size_t i = 0; i < files.size(); ++i) {
    const bool produced = i < outcomes.size() && outcomes[i].produced;
    if (produced) {
      std::printf("%s\n", outcomes[i].targetPath.c_str());
      continue;
    }
    allProduced = false;
    const bool tooLong = files[i].size() >= kelvo::kMaxEntryPathChars;
    if (tooLong && report)
      report->addEntryMessage(i, "error", "the path has 255 characters or more");
    std::fprintf(stderr, "kelvo-cli: no output for %s%s\n", files[i].c_str(),
                 tooLong ? " (the path has 255 characters or more)" : "");
  }
  std::fflush(stdout);
  const int status = allProduced && !reportFailed ? 0 : 1;
  if (report) {
    report->finish(status);
    writeReport();
  }
  return reportFailed ? 1 : status;
}
