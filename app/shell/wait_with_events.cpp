#include "app/shell/wait_with_events.h"

#include <QEventLoop>
#include <QTimer>

#include "app/job_control.h"

namespace kelvo {

void waitWithEvents(const std::function<bool()>& done, int pollMs) {
  if (done()) return;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(pollMs);
  loop.exec();
}

void waitForWorkerWithEvents(JobControl& control) {
  waitWithEvents([&control] { return control.waitForWorkerEnd(0); });
  control.joinWorker();
}

}  // namespace kelvo
