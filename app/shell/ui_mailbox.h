// Calls handed from other threads to the user-interface thread.
//
// A worker puts a call into the mailbox under a mutex and wakes the thread the mailbox belongs
// to, which takes the calls out under the same mutex and runs them in order. The hand-over is
// thus a std::mutex, which the race checkers see, rather than Qt's event queue, whose locking
// inside the (uninstrumented) Qt libraries they cannot see. The wake-up itself carries no data.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace kelvo {

class UiMailbox : public QObject {
  Q_OBJECT

 public:
  // The mailbox belongs to the thread that creates it.
  explicit UiMailbox(QObject* parent = nullptr) : QObject(parent) {}

  // Runs fn on the mailbox's thread: at once when called there, else later; does not wait.
  void post(std::function<void()> fn);
  // Runs fn on the mailbox's thread and returns once it has run. That thread must keep its event
  // loop running meanwhile (see waitWithEvents).
  void call(const std::function<void()>& fn);

 private slots:
  void drain();

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;  // guarded by mutex_
};

}  // namespace kelvo
