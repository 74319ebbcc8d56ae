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

// Runs the event loop until done() is true; done is checked every pollMs milliseconds. Without
// userInput, clicks and keys wait until the wait is over (a modal box still takes them).
void waitWithEvents(const std::function<bool()>& done, int pollMs = 10, bool userInput = true);

// waitWithEvents without user input on the application's user-interface thread, so a message
// the awaited thread raises is shown but no menu or button starts anything in the middle of the
// call that waits; on any other thread, short sleeps until done() is true.
void waitKeepingEvents(const std::function<bool()>& done);

// Waits, with the event loop running, until the worker's function has returned, then joins it.
// The program is leaving meanwhile: the boxes the worker raises take clicks, the menus do not.
void waitForWorkerWithEvents(JobControl& control);

}  // namespace kelvo
