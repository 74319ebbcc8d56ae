#include "app/shell/wait_with_events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <thread>

#include "app/job_control.h"

namespace kelvo {

void waitWithEvents(const std::function<bool()>& done, int pollMs, bool userInput) {
  if (done()) return;
  // Events are processed here directly rather than in a nested QEventLoop, which returns at
  // once once the application has been told to quit, and leaving the application is exactly
  // when a running worker is waited for. The timer wakes the wait at least every pollMs.
  QTimer poll;
  poll.start(pollMs);
  QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents;
  if (!userInput) flags |= QEventLoop::ExcludeUserInputEvents;
  while (!done()) QCoreApplication::processEvents(flags);
}

void waitKeepingEvents(const std::function<bool()>& done) {
  const QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && QThread::currentThread() == app->thread()) {
    waitWithEvents(done, 10, /*userInput=*/false);
    return;
  }
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void waitForWorkerWithEvents(JobControl& control) {
  waitWithEvents([&control] { return control.waitForWorkerEnd(0); }, 10, /*userInput=*/false);
  control.joinWorker();
}

}  // namespace kelvo
