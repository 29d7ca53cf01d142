#pragma once
// The small readings of what the lobby and play by IP show: masked addresses, version
// numbers and the busy port.

#include <QString>

namespace tabulim {

// Every digit replaced by "?": the status line shows addresses only so.
QString Mascara(const QString& text);

// The number a version text stands for in the update offer: the text with every "."
// replaced by "0" ("5.9.2" is 50902, "5.10.0" is 510000). Raises TabulimError when that
// is no integer.
int OfferedVersionNumber(const QString& version);
// The program's own number: major, "0", minor, "0", release joined and converted.
int OwnVersionNumber(int major, int minor, int release);

// What the player reads when the port to wait on is held by another program (or another
// copy of the game): the port, and the new game dialog's port field that changes it.
QString PortInUseMessage(int port);

}  // namespace tabulim
