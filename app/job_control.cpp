#include "app/job_control.h"

#include <chrono>

#include "app/job_texts.h"

namespace kelvo {
namespace {

// What the new thread needs; owned by the thread once it runs.
struct WorkerStart {
  JobControl* control;
  CQuickTime* engine;
  int (*fn)(CQuickTime&);
};

}  // namespace

void* JobControl::threadMain(void* arg) {
  WorkerStart start = *static_cast<WorkerStart*>(arg);
  delete static_cast<WorkerStart*>(arg);
  start.fn(*start.engine);
  {
    std::lock_guard<std::mutex> lock(start.control->endMutex_);
    start.control->workerEnded_ = true;
  }
  start.control->endSignal_.notify_all();
  return nullptr;
}

JobControl::~JobControl() { joinWorker(); }

bool JobControl::startWorker(CQuickTime& engine, int (*fn)(CQuickTime&)) {
  joinWorker();
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, kWorkerStackBytes) == 0;
  auto* start = new WorkerStart{this, &engine, fn};
  {
    std::lock_guard<std::mutex> lock(endMutex_);
    workerEnded_ = false;
  }
  ok = ok && pthread_create(&thread_, &attr, threadMain, start) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) {
    delete start;
    std::lock_guard<std::mutex> lock(endMutex_);
    workerEnded_ = true;
    return false;
  }
  started_ = true;
  return true;
}

bool JobControl::waitForWorkerEnd(int timeoutMs) {
  std::unique_lock<std::mutex> lock(endMutex_);
  if (timeoutMs < 0) {
    endSignal_.wait(lock, [this] { return workerEnded_; });
    return true;
  }
  return endSignal_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return workerEnded_; });
}

void JobControl::joinWorker() {
  if (!started_) return;
  pthread_join(thread_, nullptr);
  started_ = false;
}

int startJob(CQuickTime& engine) {
  JobState& job = engine.job();
  ShellHooks& hooks = engine.hooks();
  JobControl& control = engine.jobControl();
  // A second job never starts over a running one; busy is set here already so that two quick
  // starts cannot both pass.
  if (job.jobBusy.exchange(1) != 0) return 0;
  job.resultReady = 0;
  if (hooks.enableProcessMenu) hooks.enableProcessMenu(false);
  if (hooks.hideOptionsAndBatch) hooks.hideOptionsAndBatch();
  if (!control.startWorker(engine, runJob)) {
    job.jobBusy = 0;
    if (hooks.enableProcessMenu) hooks.enableProcessMenu(true);
    return 0;
  }
  control.busyAtLastTick = true;
  control.timerActive = true;
  return 1;
}

bool jobTimer(CQuickTime& engine) {
  JobState& job = engine.job();
  ShellHooks& hooks = engine.hooks();
  JobControl& control = engine.jobControl();
  const bool busy = job.jobBusy != 0;
  // The result path is read only once the worker has ended, so its text is complete.
  if (job.resultReady && !busy) {
    control.joinWorker();
    job.resultReady = 0;
    if (hooks.openDocument) hooks.openDocument(job.resultPath);
    job.batchMode = 0;
  }
  if (!busy && control.busyAtLastTick) {
    control.joinWorker();
    if (hooks.enableProcessMenu) hooks.enableProcessMenu(true);
    control.timerActive = false;
    control.busyAtLastTick = false;
    return false;
  }
  control.busyAtLastTick = busy;
  return control.timerActive;
}

int runJobAndWait(CQuickTime& engine, int tickMs, const std::function<void()>& onTick) {
  if (!startJob(engine)) return 0;
  JobControl& control = engine.jobControl();
  while (!control.waitForWorkerEnd(onTick ? tickMs : -1)) onTick();
  // The worker has returned, so the job is no longer busy: the timer opens a waiting result on
  // this tick and stops on it (a second tick only when the first saw the job still starting).
  while (jobTimer(engine)) {
  }
  if (onTick) onTick();
  return 1;
}

int startBatchCommand(CQuickTime& engine) {
  ShellHooks& hooks = engine.hooks();
  auto open = [](const std::function<bool()>& f) { return f && f(); };
  if (engine.job().jobBusy) {
    showMessage(kTextStopCurrentFirst);
  } else if (open(hooks.advancedDialogOpen)) {
    showMessage(kTextOkOrCancelAdvanced);
  } else if (open(hooks.optionsDialogOpen)) {
    showMessage(kTextCloseOrCancelProcessOptions);
  } else if (open(hooks.editing24pDialogOpen)) {
    showMessage(kTextOkOrCancel24p);
  } else {
    engine.job().batchMode = 1;
    if (startJob(engine)) return 1;
    engine.job().batchMode = 0;
  }
  return 0;
}

int startFromOptionsDialog(CQuickTime& engine) {
  ShellHooks& hooks = engine.hooks();
  if (hooks.batchWindowShown && hooks.batchWindowShown()) {
    showMessage(kTextPressStartBatch);
    return 0;
  }
  engine.job().batchMode = 0;
  return startJob(engine);
}

}  // namespace kelvo
