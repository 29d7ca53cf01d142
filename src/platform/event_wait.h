#pragma once
// The one place where the GUI thread waits while still handling its events.

#include <functional>

namespace tabulim {

// Processes events until `done` returns true, testing it after each: `done` must change
// only by an event of this thread or with a WakeEventWaits. With timeoutMs >= 0 it gives
// up after that many milliseconds. Returns the last value of `done`.
bool WaitProcessingEvents(const std::function<bool()>& done, int timeoutMs = -1);

// Processes the events there are, or waits for the next one for at most timeoutMs.
void WaitForEvents(int timeoutMs);

// From any thread: makes a WaitProcessingEvents of the GUI thread test its condition again.
void WakeEventWaits();

// Handles the events waiting now and returns: lets a window repaint or a socket report
// in the middle of a long step.
void ProcessMessages();

}  // namespace tabulim
