#pragma once
// Small text and version helpers of the matchmaking and peer code.

#include "protocol/fields.h"

#include <QString>

namespace tabulim {

// Every occurrence replaced, matched without regard to case.
QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement);

// The running program's version, "major.minor.release.build".
QString FileVersionText();
// The version as the player sees it everywhere, "major.minor.release".
QString ShownVersionText();

}  // namespace tabulim
