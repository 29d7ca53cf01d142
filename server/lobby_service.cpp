#include "lobby_service.h"

#include <QRegularExpression>

namespace tabulim::server {
namespace {

constexpr int kMaxNameLength = 64;

bool Matches(const std::optional<QString>& value, const QRegularExpression& pattern) {
  return value && pattern.match(*value).hasMatch();
}

QRegularExpression Anchored(const char* pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
}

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
  const uint port = v->toUInt();
  if (port == 0 || port > 65535) return std::nullopt;
  return static_cast<quint16>(port);
}

bool ValidIPv4(const std::optional<QString>& v) {
  static const QRegularExpression dotted = Anchored(R"([0-9]{1,3}(\.[0-9]{1,3}){3})");
  if (!Matches(v, dotted)) return false;
  QHostAddress a;
  return a.setAddress(*v) && a.protocol() == QAbstractSocket::IPv4Protocol;
}

// The keys every versioned request carries.
bool HasIdentity(const LobbyQuery& q) {
  return ValidName(q.Value(u"NomeUsuario")) && !q.Value(u"prog").value_or(QString()).isEmpty() &&
         ValidVersion(q.Value(u"versao"));
}

LobbyAnswer Reply(const char* body, QString summary) {
  return {QByteArray(body), std::move(summary)};
}

}  // namespace

QString AddressText(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4).toString() : address.toString();
}

LobbyService::LobbyService(LobbySettings settings, WaitingList& list)
    : settings_(std::move(settings)), list_(list) {}

QByteArray LobbyService::CheckInReply() const {
  // Fields 1 and 6 are not read by the game; the others are never left empty so that
  // no "****" can appear.
  const bool hasNotice = !settings_.notice.isEmpty();
  const QStringList fields{
      QStringLiteral("Tabulim"),
      hasNotice ? QStringLiteral("Notificame:") : QStringLiteral("-"),
      hasNotice ? settings_.notice : QStringLiteral("-"),
      hasNotice && settings_.noticeBlocking ? QStringLiteral("False") : QStringLiteral("True"),
      QStringLiteral("Porta:") + QString::number(settings_.suggestedPort),
      QStringLiteral("-"),
      settings_.newestVersion.isEmpty() ? QStringLiteral("-") : QStringLiteral("v") + settings_.newestVersion,
  };
  return fields.join(QStringLiteral("**")).toLatin1();
}

LobbyAnswer LobbyService::Answer(const LobbyQuery& query, const QHostAddress& caller) {
  if (const auto getip = query.Value(u"getip")) {
    if (*getip != u"getip") return Reply(kMissingData, QStringLiteral("getip: bad value"));
    return {"I_P##" + AddressText(caller).toLatin1() + "##", QStringLiteral("getip")};
  }
  const auto action = query.Value(u"Acao");
  if (!action) return Reply(kMissingData, QStringLiteral("no action"));
  const QString name = query.Value(u"NomeUsuario").value_or(QString());

  if (*action == u"ValidarX") {
    if (!HasIdentity(query) || !ValidNumber(query.Value(u"compatibilidade"))) {
      return Reply(kMissingCheckInData, QStringLiteral("check-in: missing data"));
    }
    return {CheckInReply(), QStringLiteral("check-in")};
  }
  if (*action == u"Server") {
    if (!HasIdentity(query) || !ValidNumber(query.Value(u"compatibilidade"))) {
      return Reply(kMissingData, QStringLiteral("mode: missing data"));
    }
    if (!settings_.relayMode) return Reply("LISTA", QStringLiteral("mode: list"));
    return {("IPSERVER#" + settings_.relayHost + '#' + QString::number(settings_.relayPort)).toLatin1(),
            QStringLiteral("mode: relay")};
  }
  if (action->isEmpty() || *action == u"Adicionar" || *action == u"Atualizar") {
    return List(query, *action, name, caller);
  }
  if (*action == u"Deletar") {
    if (!HasIdentity(query)) return Reply(kMissingData, QStringLiteral("leave: missing data"));
    list_.Remove(name);
    return Reply("OK", QStringLiteral("leave"));
  }
  if (*action == u"Deletar_Conectado") {
    const auto opponent = query.Value(u"wPlayer");
    if (!ValidName(query.Value(u"NomeUsuario")) || query.Value(u"prog").value_or(QString()).isEmpty() ||
        !opponent || (!opponent->isEmpty() && !ValidName(opponent))) {
      return Reply(kMissingData, QStringLiteral("playing: missing data"));
    }
    // Both players of a game that has begun leave the list; the accepting side names
    // its caller, who may not have said so itself.
    list_.Remove(name);
    if (!opponent->isEmpty()) list_.Remove(*opponent);
    return Reply("OK", QStringLiteral("playing"));
  }
  return Reply(kMissingData, QStringLiteral("unknown action"));
}

LobbyAnswer LobbyService::List(const LobbyQuery& query, const QString& action, const QString& name,
                               const QHostAddress& caller) {
  const QString label = action.isEmpty() ? QStringLiteral("list") : QStringLiteral("list ") + action;
  const auto port = Port(query.Value(u"p"));
  const auto announced = query.Value(u"prt");
  if (!HasIdentity(query) || !ValidNumber(query.Value(u"compatibilidade")) || !port ||
      (announced && !ValidIPv4(announced))) {
    return Reply(kMissingData, label + QStringLiteral(": missing data"));
  }
  if (action.isEmpty()) {
    // Asking for the list is a sign of life too: a player working through a long list
    // may go longer than an entry's lifetime between its refreshes.
    if (!list_.Touch(name)) return Reply(kTryAgain, label + QStringLiteral(": store unavailable"));
  } else {
    QString host = announced ? *announced : AddressText(caller);
    // The game cuts an entry at its first colon, so only IPv4 addresses can be listed.
    if (QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol &&
        !list_.Put(name, WaitingPlayer{host, *port})) {
      return Reply(kTryAgain, label + QStringLiteral(": store unavailable"));
    }
  }
  const auto others = list_.Others(name, settings_.listLimit);
  if (!others) return Reply(kTryAgain, label + QStringLiteral(": store unavailable"));

  QByteArray body = kListHead;
  for (const WaitingPlayer& p : *others) {
    body += "**!!" + p.host.toLatin1() + ':' + QByteArray::number(p.port);
  }
  if (others->empty()) body += QByteArray("**!!") + kListHead;
  return {body, label + QStringLiteral(": ") + QString::number(others->size()) + QStringLiteral(" listed")};
}

}  // namespace tabulim::server
