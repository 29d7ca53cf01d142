#pragma once
// A pause of the GUI thread that keeps handling events, timed on the program's clock.

#include "platform/clock.h"

namespace tabulim {

// Waits `ms` milliseconds of `clock` while events are processed. The elapsed time is a
// tick difference modulo 2^32, so a wrapping tick still waits the full time.
void WaitMs(Clock& clock, int ms);

}  // namespace tabulim
