// The worker's batch loop: one entry after another, checked, dispatched and renamed.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include "app/batch_paths.h"
#include "app/job_control.h"
#include "app/job_texts.h"
#include "app/output_name.h"
#include "app/work_file.h"
#include "core/messages.h"
#include "filters/cadence.h"

namespace kelvo {
namespace {

// How many times the rename picks a new name when another process took the chosen one while
// the entry was written.
constexpr int kRenameAttempts = 5;

// The checks of one entry that refuse its source with a notice (the batch drops the notice and
// the job does not count as failed). Returns false when the entry is refused.
bool acceptSource(CQuickTime& engine) {
  ProcessingOptions& o = engine.options();
  const SourceKind& src = engine.source();
  JobState& job = engine.job();
  if (src.sourceIsUncompressedAvi && o.yuvProcessing) {
    noticeBox(kTextYuvUncompressed);
    return false;
  }
  if (o.yuvProcessing && src.sourceIsAvi && src.sourceExternalDecode) {
    noticeBox(kTextYuvVfw);
    return false;
  }
  job.decodeNeeded = 1;
  engine.records().frames.clipHeight = 480;
  if (src.sourceIsMxf && job.roundedFrameRate == 30 &&
      (o.convert60iTo24p || o.remove32 || o.add32 || o.add2332)) {
    noticeBox(kTextMxf30Fps);
    // Off in the committed record for the rest of the batch, and in the dialog's copy.
    o.remove2332 = o.remove32 = o.convert60iTo24p = o.add32 = o.add2332 = 0;
    o.output23976 = 0;
    o.twoPassRemoval = 0;
    if (engine.hooks().turnOff24pInDialog) engine.hooks().turnOff24pInDialog();
    return false;
  }
  if (src.sourceIsMxf && o.filmMotion24) {
    noticeBox(kTextMxfFilmMotion);
    return false;
  }
  // Film effects alone (letterbox, grain, red boost, flicker) do not need decoding here.
  if (!o.resizeEnabled && !o.deinterlace && !o.filmMotion24 && (o.remove2332 || !o.any24pEdit())) {
    job.decodeNeeded = 0;
  }
  job.passCount = 1;
  if (job.roundedFrameRate == 30 && o.twoPassRemoval && (o.remove2332 || o.remove32)) {
    job.passCount = 2;
  }
  clearCadenceTotals(engine.records().cadence);
  if (src.sourceIsMxf && o.twoPassRemoval) {
    noticeBox(kTextMxfTwoPass);
    return false;
  }
  job.outputIsAvi = o.alwaysMakeQuickTime ? 0 : 1;
  job.defaultDvAvi = job.outputIsAvi && !o.userSelectsCompression ? 1 : 0;
  return true;
}

// Moves the finished work file to its output name in one rename. Only an earlier output of the
// naming rule is replaced; when any other file has taken a name that was free (another process),
// the next free name is chosen. False (after an error message) when the move failed; every file
// at the names tried keeps what it held.
bool renameOutput(const std::string& work, OutputName& name, const std::string& entryPath,
                  const OutputNaming& naming,
                  const std::function<bool(const std::string&)>& madeThisRun) {
  for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
    if (sameFile(work, name.path)) return true;  // already where it belongs
    const int rc = name.mayReplace ? replaceFile(work, name.path) : moveToFreeName(work, name.path);
    if (rc == 0) return true;
    if (rc != EEXIST || name.mayReplace) break;
    name = chooseOutputName(entryPath, naming, madeThisRun);
    if (name.path.empty()) {
      errorBox(formatText(kTextNoFreeOutputNameFormat, batchTargetPath(entryPath, naming)));
      return false;
    }
  }
  errorBox(formatText(kTextRenameFailedFormat, work, name.path));
  return false;
}

// A file name the job loop never takes as a source: "newmovie.*", an unsaved result (the
// operations refuse it too), or a batch's work file, which another run may still be writing.
// Shows the refusal.
bool refusedSourceName(const std::string& path) {
  const std::string name = fileNameOf(path);
  if (isUnsavedResultName(name)) {
    errorBox(kTextNewmovieMustBeRenamed);
    return true;
  }
  if (isWorkFileName(name)) {
    errorBox(formatText(kTextWorkFileSourceFormat, path));
    return true;
  }
  return false;
}

// The source still to come that target would replace: an entry of the batch after index, or
// one of the later batches' sources. Empty when there is none.
std::string waitingSourceAt(const std::string& target, const std::vector<BatchEntry>& entries,
                            size_t index, const std::vector<std::string>& later) {
  for (size_t j = index + 1; j < entries.size(); ++j) {
    if (!entries[j].tooLong && !entries[j].path.empty() && sameFile(target, entries[j].path))
      return entries[j].path;
  }
  for (const std::string& source : later) {
    if (!source.empty() && sameFile(target, source)) return source;
  }
  return {};
}

// The file an entry writes and what became of it.
struct WorkFile {
  std::string path;
  bool own = false;   // a batch's own work file, made for this entry
  FileStamp before;   // a single job's "newmovie" as it was before the operation

  // After a failed entry: the work file goes. A single job's "newmovie" goes only when the
  // operation wrote it; an older result it never touched stays.
  void discard() const {
    if (path.empty()) return;
    if (!own && sameStamp(before, stampOf(path))) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

// Tells the front end that an entry begins and, on every way out of its loop step, how it
// ended.
class EntryReporter {
 public:
  EntryReporter(CQuickTime& engine, EntryOutcome& outcome) : engine_(engine), outcome_(outcome) {
    if (engine_.hooks().entryStarted) engine_.hooks().entryStarted(outcome_);
  }
  ~EntryReporter() {
    const JobState& job = engine_.job();
    if (outcome_.produced) {
      outcome_.status = EntryStatus::Done;
    } else if (job.jobFailed) {
      outcome_.status = EntryStatus::Failed;
    } else if (job.stopRequest) {
      outcome_.status = EntryStatus::Aborted;
    } else {
      outcome_.status = EntryStatus::Refused;
    }
    const bool leftOutput =
        outcome_.status == EntryStatus::Done || outcome_.status == EntryStatus::Aborted;
    const EngineRecords& r = engine_.records();
    outcome_.framesWritten = !leftOutput       ? 0
                             : job.outputIsAvi ? r.writer.totalFrames()
                                               : r.movWriter.picturesWritten();
    if (engine_.hooks().entryEnded) engine_.hooks().entryEnded(outcome_);
  }
  EntryReporter(const EntryReporter&) = delete;
  EntryReporter& operator=(const EntryReporter&) = delete;

 private:
  CQuickTime& engine_;
  EntryOutcome& outcome_;
};

}  // namespace

EntryOperation chooseEntryOperation(const ProcessingOptions& o, const SourceKind& src,
                                    const JobState& job) {
  if (o.remove2332 || o.remove32 || o.convert60iTo24p) return EntryOperation::ProcessMovie;
  if (o.add32 || o.add2332) return EntryOperation::ProcessMovie;
  if (!src.sourceIsAvi || !job.outputIsAvi) return EntryOperation::ProcessMovie;
  if (o.filmMotion24) return EntryOperation::ProcessMovie;
  return EntryOperation::ConvertAviToAvi;
}

int runJob(CQuickTime& engine) {
  JobState& job = engine.job();
  ProcessingOptions& o = engine.options();
  const SourceKind& src = engine.source();
  ShellHooks& hooks = engine.hooks();

  if (hooks.stopPlayback) hooks.stopPlayback();
  job.jobBusy = 1;
  engine.outcomes().clear();

  const bool batch = job.batchMode != 0;
  std::vector<BatchEntry> entries;
  if (batch) {
    entries = splitBatchList(engine.batchList());
  } else {
    entries.push_back(BatchEntry{engine.getMoviePath(), false});
  }

  job.jobFailed = 0;
  job.stopRequest = 0;
  // An output folder that is chosen but empty would put every output at the root of the file
  // system: refuse the job once, and every entry with it.
  const bool noOutputFolder = o.userSelectsOutputFolder && o.outputFolderText().empty();
  if (noOutputFolder) errorBox(kTextNoOutputFolder);
  std::string lastTarget;
  // The outputs this run has made so far: no later entry is given one of their names.
  std::vector<std::string> outputsMade = engine.earlierOutputs();
  const std::function<bool(const std::string&)> madeThisRun =
      [&outputsMade](const std::string& path) {
        for (const std::string& m : outputsMade)
          if (sameFile(m, path)) return true;
        return false;
      };
  // jobFailed is cleared for every entry so that one failed entry does not keep the later good
  // ones from being renamed; this remembers that some entry failed, for the final message.
  bool anyFailed = false;

  for (size_t i = 0; i < entries.size(); ++i) {
    anyFailed = anyFailed || job.jobFailed != 0;
    job.jobFailed = 0;
    // Front ends read the index while the worker runs (the progress line).
    std::atomic_ref<int>(job.batchIndex)
        .store(batch ? static_cast<int>(i) + 1 : 0, std::memory_order_relaxed);
    EntryOutcome& outcome = engine.outcomes().emplace_back();
    outcome.index = i;
    outcome.sourcePath = entries[i].path;
    const EntryReporter reporter(engine, outcome);

    std::string path = batch ? entries[i].path : engine.getMoviePath();
    if (batch && entries[i].tooLong) continue;
    if (noOutputFolder) continue;
    // Checked before the open: another batch may still be writing its work file.
    if (!path.empty() && refusedSourceName(path)) continue;
    if (batch) {
      if (!engine.openMovie(path)) continue;
    } else if (!src.sourceExternalDecode && !src.sourceViaQuickTime && !src.sourceIsMpeg2) {
      if (!engine.openMovie(path)) continue;
    }

    OutputNaming naming;
    naming.userSelectsOutputFolder = o.userSelectsOutputFolder != 0;
    naming.outputFolder = std::string(o.outputFolderText());
    naming.sourceIsMpeg2 = !src.sourceViaQuickTime && !src.sourceExternalDecode;
    engine.setOutputBasePath(outputBasePath(path, naming));

    if (!acceptSource(engine)) continue;
    naming.outputIsAvi = job.outputIsAvi != 0;

    // A batch entry's output is named before anything is written, so that an output which
    // would replace a source still to come is refused while nothing is lost.
    OutputName target;
    if (batch) {
      target = chooseOutputName(path, naming, madeThisRun);
      if (target.path.empty()) {
        errorBox(formatText(kTextNoFreeOutputNameFormat, target.ruleName));
        continue;
      }
      const std::string waiting = waitingSourceAt(target.path, entries, i, engine.laterSources());
      if (!waiting.empty()) {
        errorBox(formatText(kTextWouldReplaceWaitingFormat, target.path, waiting));
        continue;
      }
    }

    WorkFile work;
    const std::string folder = temporaryOutputFolder(engine.sourceDirectory(), naming);
    if (batch) {
      int error = 0;
      work.path = createWorkFile(folder, naming.outputIsAvi, error);
      work.own = !work.path.empty();
      if (!work.own) {
        errorBox(formatText(kTextWorkFileNotCreatedFormat, folder, std::strerror(error)));
        continue;
      }
    } else {
      work.path = temporaryOutputPath(engine.sourceDirectory(), naming);
      if (sameFile(work.path, path)) {
        // The source itself is the temporary output: writing it would destroy the source.
        errorBox(kTextNewmovieMustBeRenamed);
        continue;
      }
      work.before = stampOf(work.path);
    }
    engine.setWorkPath(work.path);

    const int made = chooseEntryOperation(o, src, job) == EntryOperation::ConvertAviToAvi
                         ? engine.convertAviToAvi()
                         : engine.processMovie();
    engine.setWorkPath({});

    if (job.jobFailed) {
      work.discard();
      if (job.stopRequest) break;  // a failure that also ends the job (a cancelled chooser)
      continue;
    }
    if (job.stopRequest) {
      // What was made before the stop is kept, closed properly, under the name it was written
      // as, and the message says where. An empty work file holds nothing (the operation stopped
      // before it wrote) and goes; a single job's older result that was not touched is no news.
      const FileStamp now = stampOf(work.path);
      if (work.own && now.exists && now.size == 0) {
        work.discard();
      } else if (now.exists && (work.own || !sameStamp(work.before, now))) {
        showMessage(formatText(kTextStoppedOutputKeptFormat, work.path));
      }
      showMessage(kTextProcessingAborted);
      break;
    }
    // An operation that made no output without raising an error (a movie with no frames, a
    // refusal shown as a notice) leaves its entry like a refused one: nothing is renamed or
    // reported as done.
    if (!made) {
      work.discard();
      continue;
    }
    if (!batch) {
      showMessage(kTextProcessingCompletedOk);
      job.resultPath = work.path;
      job.openingResult = 1;
      job.resultReady = 1;
      outcome.targetPath = work.path;
      outcome.produced = true;
      continue;
    }

    lastTarget = target.path;
    if (renameOutput(work.path, target, path, naming, madeThisRun)) {
      lastTarget = target.path;
      outputsMade.push_back(target.path);
      outcome.targetPath = target.path;
      outcome.produced = true;
      if (target.reason != OutputNameReason::RuleName) {
        outcome.takenName = target.ruleName;
        showMessage(outputNameNotice(target));
      }
    } else {
      work.discard();
    }
  }
  if (anyFailed) job.jobFailed = 1;
  // No entry is current any more: the end-of-batch messages belong to the whole batch.
  std::atomic_ref<int>(job.batchIndex).store(0, std::memory_order_relaxed);

  if (batch) {
    if (job.jobFailed) {
      showMessage(kTextBatchWithErrors);
    } else if (job.stopRequest) {
      showMessage(kTextBatchAborted);
    } else if (lastTarget.empty()) {
      showMessage(kTextBatchEmpty);
    } else {
      showMessage(kTextBatchOk);
      job.resultPath = lastTarget;
      job.openingResult = 1;
      job.resultReady = 1;
    }
    job.batchMode = 0;
  }

  if (hooks.setGuideTopic) hooks.setGuideTopic(5);
  job.jobBusy = 0;
  return 0;
}

}  // namespace kelvo
