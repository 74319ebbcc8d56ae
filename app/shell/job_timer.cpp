#include "app/shell/job_timer.h"

#include "app/engine.h"
#include "app/job_control.h"

namespace kelvo {

CJobTimer::CJobTimer(CQuickTime& engine, int intervalMs, QObject* parent)
    : QObject(parent), engine_(engine) {
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void CJobTimer::startIfJobStarted() {
  if (engine_.jobControl().timerActive && !timer_.isActive()) timer_.start();
}

void CJobTimer::tick() {
  if (!jobTimer(engine_)) timer_.stop();
}

}  // namespace kelvo
