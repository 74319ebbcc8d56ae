// The once-a-second user-interface timer of a running job.
//
// Each tick runs the job timer step of the job control: it opens a waiting result as the
// document and, once the job has ended, enables the Process menu again, after which the timer
// stops. Both happen through the engine's window calls, on the user-interface thread.
#pragma once

#include <QObject>
#include <QTimer>

namespace kelvo {

class CQuickTime;

class CJobTimer : public QObject {
 public:
  // intervalMs is one second in the program; tests may tick faster.
  explicit CJobTimer(CQuickTime& engine, int intervalMs = 1000, QObject* parent = nullptr);

  // Starts ticking when a start command has just started a job (the job control's timer flag
  // is set); does nothing otherwise.
  void startIfJobStarted();
  bool isActive() const { return timer_.isActive(); }
  // One tick.
  void tick();

 private:
  CQuickTime& engine_;
  QTimer timer_;
};

}  // namespace kelvo
