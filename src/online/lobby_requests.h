#pragma once
// The lobby's requests to the matchmaking script and the small readings of its replies.

#include <QString>

namespace tabulim {

inline constexpr const char* kLobbyScript = "/html/listarusuarios.php";

// What every request of one player carries: the server, the name and the version.
struct LobbyIdentity {
  QString base;     // "http://host:port", no trailing slash
  QString name;     // the player's nick, as typed
  QString version;  // "5.9.1"
};

// A query value from the player or a peer: percent-encoded (a blank is "%20"), so
// that no name can add or change a key of the request.
QString QueryValue(const QString& text);

QString CheckInUrl(const LobbyIdentity& who);
QString ModeUrl(const LobbyIdentity& who);
// `announced` is this machine's address when the registration carries it, else empty.
QString ListUrl(const LobbyIdentity& who, const QString& action, const QString& announced, int localPort);
QString LeaveUrl(const LobbyIdentity& who, const QString& action);

// Every digit replaced by "?": the status line shows addresses only so.
QString Mascara(const QString& text);

// The number a version text stands for in the update offer: the text with every "."
// replaced by "0" ("5.9.2" is 50902, "5.10.0" is 510000). Raises TabulimError when that
// is no integer.
int OfferedVersionNumber(const QString& version);
// The program's own number: major, "0", minor, "0", release joined and converted.
int OwnVersionNumber(int major, int minor, int release);

}  // namespace tabulim
