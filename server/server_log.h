#pragma once
// One line per event on standard error, stamped with the UTC time.

#include <QString>

namespace tabulim::server {

void LogLine(const QString& text);

}  // namespace tabulim::server
