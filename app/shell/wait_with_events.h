// Waiting on the user-interface thread without stopping its event loop.
//
// A worker may be waiting for the user-interface thread to show a message box; if that thread
// blocked on the worker the two would wait for each other. These waits keep the event loop
// running, so a box raised meanwhile is shown (and, being modal, runs its own loop) and the
// worker goes on once it is dismissed.
#pragma once

#include <functional>

namespace kelvo {

class JobControl;

// Runs the event loop until done() is true; done is checked every pollMs milliseconds.
void waitWithEvents(const std::function<bool()>& done, int pollMs = 10);

// waitWithEvents on the application's user-interface thread; on any other thread, short sleeps
// until done() is true.
void waitKeepingEvents(const std::function<bool()>& done);

// Waits, with the event loop running, until the worker's function has returned, then joins it.
void waitForWorkerWithEvents(JobControl& control);

}  // namespace kelvo
