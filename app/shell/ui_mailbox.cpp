#include "app/shell/ui_mailbox.h"

#include <QThread>
#include <condition_variable>

namespace kelvo {

void UiMailbox::post(std::function<void()> fn) {
  if (QThread::currentThread() == thread()) {
    fn();
    return;
  }
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake = calls_.empty();  // a wake-up is already on its way otherwise
    calls_.push_back(std::move(fn));
  }
  if (wake) QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void UiMailbox::call(const std::function<void()>& fn) {
  // A wait from the mailbox's own thread would wait for itself forever.
  if (QThread::currentThread() == thread()) {
    fn();
    return;
  }
  std::mutex mutex;
  std::condition_variable ran;
  bool done = false;
  post([&] {
    fn();
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    ran.notify_one();  // under the lock: the waiter cannot return (and end these) before
  });
  std::unique_lock<std::mutex> lock(mutex);
  ran.wait(lock, [&] { return done; });
}

void UiMailbox::drain() {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (calls_.empty()) return;
      next = std::move(calls_.front());
      calls_.pop_front();
    }
    // A call may show a modal box, whose own event loop can run drain again meanwhile; each
    // call is taken out before it runs, so none runs twice.
    next();
  }
}

}  // namespace kelvo
