#pragma once
// The answers of the lobby script: check-in, mode, list, leave, the in-game notice and
// the own-address query. Reads a parsed query and the caller's address; keeps no
// sockets, so it is tested on its own.

#include "lobby_query.h"
#include "protocol/lobby_messages.h"
#include "server_metrics.h"
#include "waiting_list.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tabulim::server {

struct LobbySettings {
  // Relay mode hands every player the relay's address; list mode keeps the waiting list.
  bool relayMode = true;
  // This process's relay; port 0 when it has none.
  QString relayHost = QStringLiteral("127.0.0.1");
  quint16 relayPort = 8081;
  quint16 suggestedPort = 2001;
  QString newestVersion;  // empty: no update offered
  QString notice;         // empty: none; ";" breaks lines
  bool noticeBlocking = false;
  // A list names at most this many others: callers try each for seconds, and a long
  // reply only slows everyone.
  int listLimit = 50;
};

// Where the mode reply sends a player: the one relay of this process, or a relay of the
// pool that several processes share.
struct RelayAddress {
  QString host;
  quint16 port = 0;
};

// The relay for a player, and other live relays of the pool to fall back on.
struct RelayChoice {
  RelayAddress relay;
  std::vector<RelayAddress> spares;
};

class RelayChooser {
 public:
  // nullopt: no live relay is known, or the pool could not be reached in time.
  using Chosen = std::function<void(std::optional<RelayChoice>)>;
  virtual ~RelayChooser() = default;
  // The relay for the named player; reports at once or later on the event loop.
  virtual void Choose(const QString& player, Chosen chosen) = 0;
};

struct LobbyAnswer {
  QByteArray body;  // Latin-1, as the game reads its 8-bit replies
  QString summary;  // for the log: what was asked and answered, without names
  // For the counts: what was asked and how it went.
  RequestKind kind = RequestKind::Unknown;
  RequestStatus status = RequestStatus::Ok;
};

// The reply texts the game matches exactly.
using lobby::kListHead;
using lobby::kMissingCheckInData;
using lobby::kMissingData;
using lobby::kTryAgain;

class LobbyService {
 public:
  using Answered = std::function<void(LobbyAnswer)>;

  // Without a chooser the mode reply names settings.relayHost and relayPort.
  LobbyService(LobbySettings settings, WaitingList& list, RelayChooser* relays = nullptr);

  // Answers through `answered`, at once or, when the store or the pool is elsewhere,
  // later on the event loop; the service must outlive the answer.
  void Answer(const LobbyQuery& query, const QHostAddress& caller, Answered answered);

  // The check-in reply, its fields cut at "**".
  QByteArray CheckInReply() const;

 private:
  void List(const LobbyQuery& query, const QString& action, const QString& name, const QHostAddress& caller,
            Answered answered);
  void Mode(const QString& name, Answered answered);

  LobbySettings settings_;
  WaitingList& list_;
  RelayChooser* relays_;
};

// The caller's address as the game shows and dials it: IPv4-mapped addresses as IPv4.
QString AddressText(const QHostAddress& address);

}  // namespace tabulim::server
