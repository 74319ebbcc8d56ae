// Starting a job, the worker's batch loop and the once-a-second timer that notices its end.
//
// startJob runs runJob on a worker thread with an 8 MiB stack; the front end then calls jobTimer
// about once a second on its own thread (the desktop's timer, kelvo-cli's wait loop) until it
// returns false. The result movie is opened only from jobTimer, never from the worker.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "app/engine.h"

namespace kelvo {

// Stack size of the worker thread.
inline constexpr size_t kWorkerStackBytes = 8u * 1024u * 1024u;

// The worker thread and the timer's memory of the previous tick.
class JobControl {
 public:
  JobControl() = default;
  ~JobControl();
  JobControl(const JobControl&) = delete;
  JobControl& operator=(const JobControl&) = delete;

  // Starts fn(engine) on a new thread with an 8 MiB stack. False when it could not start.
  bool startWorker(CQuickTime& engine, int (*fn)(CQuickTime&));
  // Waits for the worker, when one was started and not yet waited for.
  void joinWorker();
  // A worker was started and not yet waited for.
  bool workerStarted() const { return started_; }
  // Waits until the worker's function has returned, at most timeoutMs milliseconds (forever when
  // negative). True when it has returned (or no worker was started).
  bool waitForWorkerEnd(int timeoutMs);

  bool timerActive = false;     // the 1000 ms timer runs
  bool busyAtLastTick = false;  // a job ran at the previous tick

 private:
  // The worker thread's entry: runs the function, then tells waitForWorkerEnd.
  static void* threadMain(void* arg);

  pthread_t thread_{};
  bool started_ = false;
  std::mutex endMutex_;
  std::condition_variable endSignal_;
  bool workerEnded_ = true;  // guarded by endMutex_
};

// StartJob: clears resultReady, greys the Process menu, hides the options dialog and the batch
// window, starts runJob on the worker and starts the timer. Returns 1, or 0 when the worker
// could not be started (the menu is enabled again).
int startJob(CQuickTime& engine);

// JobTimer, one tick: opens a waiting result (and clears batchMode); when the job has ended
// since the previous tick, enables the Process menu and stops the timer. Returns true while the
// timer should keep running.
bool jobTimer(CQuickTime& engine);

// Runs a job to its end on the calling thread's behalf: startJob, then waits for the worker's end.
// While the job runs, onTick is called every tickMs milliseconds (a progress display); the end
// itself is noticed as soon as the worker returns, then jobTimer runs its last ticks and onTick
// is called once more. Returns what startJob returned.
int runJobAndWait(CQuickTime& engine, int tickMs, const std::function<void()>& onTick = {});

// Which engine operation processes an entry's frames.
enum class EntryOperation {
  ProcessMovie,     // the per-file driver (24P modes, film motion, QuickTime in or out, MPEG-2)
  ConvertAviToAvi,  // AVI source to AVI output without 24P options or film motion
};

// The dispatch of the batch loop for the entry's options and source, once outputIsAvi is set.
EntryOperation chooseEntryOperation(const ProcessingOptions& opts, const SourceKind& source,
                                    const JobState& job);

// RunJob, the worker: walks the batch list (batchMode) or the open movie, checks, dispatches
// and renames each entry, and shows the final message. Always returns 0.
int runJob(CQuickTime& engine);

// "Start Batch" in the batch window: the checks, in order, then startJob with batchMode set.
// Returns 1 when the job started.
int startBatchCommand(CQuickTime& engine);

// The options dialog's Start button after a successful commit. Returns 1 when the job started.
int startFromOptionsDialog(CQuickTime& engine);

}  // namespace kelvo
