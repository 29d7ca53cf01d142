#pragma once
// The one place where the GUI thread waits while still handling its events.

#include <functional>

namespace tabulim {

// Processes pending events until `done` returns true. With timeoutMs >= 0 it gives
// up after that many milliseconds. Returns the last value of `done`.
bool WaitProcessingEvents(const std::function<bool()>& done, int timeoutMs = -1);

// Handles the events waiting now and returns: lets a window repaint or a socket report
// in the middle of a long step.
void ProcessMessages();

}  // namespace tabulim
