#pragma once
// Small text, time and version helpers of the matchmaking and peer code.

#include "platform/clock.h"
#include "protocol/fields.h"

#include <QString>

namespace tabulim {

// Every occurrence replaced, matched without regard to case.
QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement);

// Waits `ms` milliseconds of `clock` while events are processed. The elapsed time is a
// tick difference modulo 2^32, so a wrapping tick still waits the full time.
void WaitMs(Clock& clock, int ms);
// The running program's version, "major.minor.release.build".
QString FileVersionText();
// The version as the player sees it everywhere, "major.minor.release".
QString ShownVersionText();

}  // namespace tabulim
