/*
 * Turns a lobby query and the caller's address into one reply text with a log summary and a
 * status. Answer tells the actions apart and checks their fields; simple ones are answered at
 * once, while Mode may wait for the relay pool and List, leave and playing go through the waiting
 * list. The callback is wrapped first, so that the answers of all these paths carry the request's
 * kind. Waiting paths copy what they need into their callbacks, because the query is only borrowed
 * for the call.
 */
#include "lobby_service.h"

#include <QRegularExpression>

#include <memory>

namespace tabulim::server {
namespace {

constexpr int kMaxNameLength = 64;

bool Matches(const std::optional<QString>& value, const QRegularExpression& pattern) {
  return value && pattern.match(*value).hasMatch();
}

// Makes the pattern cover the whole value; unanchored, the number pattern would also accept "12x"
// for its first two digits.
QRegularExpression Anchored(const char* pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
}

// From 1 to 64 UTF-16 units, so a character outside the basic plane counts as two. Control
// characters, line breaks among them, are refused.
bool ValidName(const std::optional<QString>& name) {
  if (!name || name->isEmpty() || name->size() > kMaxNameLength) return false;
  for (QChar c : *name) {
    if (c.category() == QChar::Other_Control) return false;
  }
  return true;
}

bool ValidVersion(const std::optional<QString>& v) {
  static const QRegularExpression version = Anchored(R"([0-9]{1,5}(\.[0-9]{1,5}){0,3})");
  return Matches(v, version);
}

bool ValidNumber(const std::optional<QString>& v) {
  static const QRegularExpression number = Anchored(R"([0-9]{1,5})");
  return Matches(v, number);
}

std::optional<quint16> Port(const std::optional<QString>& v) {
  if (!ValidNumber(v)) return std::nullopt;
  // At most five digits reach this point, so the conversion cannot overflow. 99999 passes the
  // pattern and is stopped by the range check.
  const uint port = v->toUInt();
  if (port == 0 || port > 65535) return std::nullopt;
  return static_cast<quint16>(port);
}

bool ValidIPv4(const std::optional<QString>& v) {
  // The pattern insists on four parts, since QHostAddress also accepts shorter spellings. The
  // address parser then refuses parts above 255, which the pattern lets through.
  static const QRegularExpression dotted = Anchored(R"([0-9]{1,3}(\.[0-9]{1,3}){3})");
  if (!Matches(v, dotted)) return false;
  QHostAddress a;
  return a.setAddress(*v) && a.protocol() == QAbstractSocket::IPv4Protocol;
}

// The keys every versioned request carries.
bool HasIdentity(const LobbyQuery& q) {
  // `prog` only has to be non-empty; its value is not compared with anything.
  return ValidName(q.Value(u"NomeUsuario")) && !q.Value(u"prog").value_or(QString()).isEmpty() &&
         ValidVersion(q.Value(u"versao"));
}

// The kind set here is a placeholder that the wrapper in Answer overwrites.
LobbyAnswer Reply(const char* body, QString summary, RequestStatus status = RequestStatus::Ok) {
  return {QByteArray(body), std::move(summary), RequestKind::Unknown, status};
}

LobbyAnswer Refusal(const char* body, QString summary) {
  return Reply(body, std::move(summary), RequestStatus::Refused);
}

// Sorts requests in the same order as Answer: `getip` wins over `Acao`, and an empty `Acao` is a
// list request while a missing one is unknown. An action added to one function has to be added to
// the other, or it is counted wrongly.
RequestKind KindOf(const LobbyQuery& query) {
  if (query.Value(u"getip")) return RequestKind::GetIp;
  const auto action = query.Value(u"Acao");
  if (!action) return RequestKind::Unknown;
  if (*action == QLatin1String(lobby::kCheckIn)) return RequestKind::CheckIn;
  if (*action == QLatin1String(lobby::kMode)) return RequestKind::Mode;
  if (action->isEmpty()) return RequestKind::List;
  if (*action == QLatin1String(lobby::kAdd)) return RequestKind::Add;
  if (*action == QLatin1String(lobby::kRefresh)) return RequestKind::Refresh;
  if (*action == QLatin1String(lobby::kLeave)) return RequestKind::Leave;
  if (*action == QLatin1String(lobby::kPlaying)) return RequestKind::Playing;
  return RequestKind::Unknown;
}

}  // namespace

// A socket that listens on IPv6 may report an IPv4 caller in mapped form. Rebuilding the address
// from its 32-bit value drops the prefix, and List depends on that, as it stores IPv4 hosts only.
QString AddressText(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4).toString() : address.toString();
}

LobbyService::LobbyService(LobbySettings settings, WaitingList& list, RelayChooser* relays)
    : settings_(std::move(settings)), list_(list), relays_(relays) {}

QByteArray LobbyService::CheckInReply() const {
  // Fields left unset here keep the defaults of the reply type; the suggested port is sent every
  // time.
  lobby::CheckInReply reply;
  if (!settings_.notice.isEmpty()) {
    reply.notice = settings_.notice;
    reply.noticeBlocking = settings_.noticeBlocking;
  }
  reply.suggestedPort = QString::number(settings_.suggestedPort);
  if (!settings_.newestVersion.isEmpty()) reply.newestVersion = settings_.newestVersion;
  // Characters of the notice outside Latin-1 do not survive this.
  return reply.Text().toLatin1();
}

void LobbyService::Answer(const LobbyQuery& query, const QHostAddress& caller, Answered given) {
  // The kind is worked out now, because `query` may be gone by the time a later answer arrives.
  Answered answered = [kind = KindOf(query), given = std::move(given)](LobbyAnswer answer) {
    answer.kind = kind;
    given(std::move(answer));
  };
  if (const auto getip = query.Value(u"getip")) {
    if (*getip != u"getip") return answered(Refusal(kMissingData, QStringLiteral("getip: bad value")));
    return answered({lobby::AddressReply::Text(AddressText(caller)).toLatin1(), QStringLiteral("getip")});
  }
  const auto action = query.Value(u"Acao");
  if (!action) return answered(Refusal(kMissingData, QStringLiteral("no action")));
  // Not checked yet: each branch below validates the name before it is used.
  const QString name = query.Value(u"NomeUsuario").value_or(QString());

  if (*action == QLatin1String(lobby::kCheckIn)) {
    if (!HasIdentity(query) || !ValidNumber(query.Value(u"compatibilidade"))) {
      return answered(Refusal(kMissingCheckInData, QStringLiteral("check-in: missing data")));
    }
    return answered({CheckInReply(), QStringLiteral("check-in")});
  }
  if (*action == QLatin1String(lobby::kMode)) {
    if (!HasIdentity(query) || !ValidNumber(query.Value(u"compatibilidade"))) {
      return answered(Refusal(kMissingData, QStringLiteral("mode: missing data")));
    }
    // The fields are checked even in list mode, where the reply is the same for everyone.
    if (!settings_.relayMode) return answered(Reply(lobby::kListMode, QStringLiteral("mode: list")));
    return Mode(name, std::move(answered));
  }
  if (action->isEmpty() || *action == QLatin1String(lobby::kAdd) || *action == QLatin1String(lobby::kRefresh)) {
    return List(query, *action, name, caller, std::move(answered));
  }
  if (*action == QLatin1String(lobby::kLeave)) {
    if (!HasIdentity(query)) return answered(Refusal(kMissingData, QStringLiteral("leave: missing data")));
    // Answered once done, so that no later list names the player.
    return list_.Remove(name,
                        [answered = std::move(answered)](bool) { answered(Reply("OK", QStringLiteral("leave"))); });
  }
  if (*action == QLatin1String(lobby::kPlaying)) {
    const auto opponent = query.Value(u"wPlayer");
    // HasIdentity is not used here because this request is accepted without `versao`. `wPlayer`
    // must be present but may be empty, when no opponent is named.
    if (!ValidName(query.Value(u"NomeUsuario")) || query.Value(u"prog").value_or(QString()).isEmpty() || !opponent ||
        (!opponent->isEmpty() && !ValidName(opponent))) {
      return answered(Refusal(kMissingData, QStringLiteral("playing: missing data")));
    }
    // Both players of a game that has begun leave the list; the accepting side names
    // its caller, who may not have said so itself.
    const auto done = [answered = std::move(answered)](bool) { answered(Reply("OK", QStringLiteral("playing"))); };
    if (opponent->isEmpty()) return list_.Remove(name, done);
    // The second removal starts from the first one's callback whatever its result, so the answer
    // comes after both. The opponent's name is copied for that later call.
    return list_.Remove(name, [this, opponent = *opponent, done](bool) { list_.Remove(opponent, done); });
  }
  return answered(Refusal(kMissingData, QStringLiteral("unknown action")));
}

void LobbyService::Mode(const QString& name, Answered answered) {
  // Captures nothing, so the pool's callback can keep a copy and use it after Mode has returned.
  const auto reply = [](const RelayAddress& relay, const std::vector<RelayAddress>& spares) {
    const auto field = [](const RelayAddress& r) { return lobby::ModeReply::Relay{r.host, QString::number(r.port)}; };
    lobby::ModeReply mode{field(relay), {}};
    for (const RelayAddress& spare : spares) mode.spares << field(spare);
    return LobbyAnswer{mode.Text().toLatin1(), QStringLiteral("mode: relay")};
  };
  if (!relays_) return answered(reply({settings_.relayHost, settings_.relayPort}, {}));
  relays_->Choose(name, [this, reply, answered = std::move(answered)](std::optional<RelayChoice> choice) {
    // Three outcomes in order: a relay from the pool with its spares, this process's own relay, or
    // list mode.
    if (choice) return answered(reply(choice->relay, choice->spares));
    // Without the pool, players of this process's own relay can still meet there.
    if (settings_.relayPort != 0) {
      LobbyAnswer own = reply({settings_.relayHost, settings_.relayPort}, {});
      own.summary = QStringLiteral("mode: own relay, pool unavailable");
      // The player still gets a usable relay, but the status lets the counts show that the pool
      // failed.
      own.status = RequestStatus::Unavailable;
      return answered(own);
    }
    // Any other reply sends the game to the waiting list, which meanwhile answers
    // "Tentar Novamente" too.
    answered(Reply(lobby::kListMode, QStringLiteral("mode: no relay available"), RequestStatus::Unavailable));
  });
}

void LobbyService::List(const LobbyQuery& query, const QString& action, const QString& name, const QHostAddress& caller,
                        Answered answered) {
  const QString label = action.isEmpty() ? QStringLiteral("list") : QStringLiteral("list ") + action;
  const auto port = Port(query.Value(u"p"));
  const auto announced = query.Value(u"prt");
  // `prt` may be missing, but once given it has to be an IPv4 address; `p` is always required.
  if (!HasIdentity(query) || !ValidNumber(query.Value(u"compatibilidade")) || !port ||
      (announced && !ValidIPv4(announced))) {
    return answered(Refusal(kMissingData, label + QStringLiteral(": missing data")));
  }
  // The refresh and the list are asked together; the answer waits for both.
  struct Pending {
    Answered answered;
    QString label;
    bool refreshed = false;
    bool refreshOk = true;
    // The outer optional tells whether the list has been answered yet, the inner one is empty when
    // the store failed. A single optional could not tell "still waiting" from "failed".
    std::optional<std::optional<std::vector<WaitingPlayer>>> others;
    void Finish() {
      // Called by both callbacks: the first call returns here and the second one answers. The
      // order in which they arrive does not matter.
      if (!refreshed || !others) return;
      if (!refreshOk || !*others) {
        answered(Reply(kTryAgain, label + QStringLiteral(": store unavailable"), RequestStatus::Unavailable));
        return;
      }
      QStringList waiting;
      for (const WaitingPlayer& p : **others) waiting << p.host + QLatin1Char(':') + QString::number(p.port);
      answered({lobby::ListReply::ListText(waiting).toLatin1(),
                label + QStringLiteral(": ") + QString::number((*others)->size()) + QStringLiteral(" listed")});
    }
  };
  // Shared by the two callbacks and freed with the last of them, since either may run after List
  // has returned.
  auto pending = std::make_shared<Pending>();
  pending->answered = std::move(answered);
  pending->label = label;
  const auto refreshed = [pending](bool ok) {
    pending->refreshed = true;
    pending->refreshOk = ok;
    pending->Finish();
  };
  if (action.isEmpty()) {
    // Asking for the list is a sign of life too: a player working through a long list
    // may go longer than an entry's lifetime between its refreshes.
    list_.Touch(name, refreshed);
  } else {
    // An announced address takes precedence over the one the request came from.
    QString host = announced ? *announced : AddressText(caller);
    // The game cuts an entry at its first colon, so only IPv4 addresses can be listed.
    if (QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol) {
      list_.Put(name, WaitingPlayer{host, *port}, refreshed);
    } else {
      // A caller with no IPv4 address is not listed itself but still gets the others, so its part
      // counts as done.
      refreshed(true);
    }
  }
  list_.Others(name, settings_.listLimit, [pending](std::optional<std::vector<WaitingPlayer>> others) {
    pending->others = std::move(others);
    pending->Finish();
  });
}

}  // namespace tabulim::server
