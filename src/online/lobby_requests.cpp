#include "online/lobby_requests.h"

#include "storage/settings_store.h"

#include <QUrl>

namespace tabulim {

namespace {

QString Head(const LobbyIdentity& who) {
  return who.base + QLatin1String(kLobbyScript) + QStringLiteral("?NomeUsuario=") + QueryValue(who.name) +
         QStringLiteral("&prog=Tabulim");
}

}  // namespace

QString QueryValue(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString CheckInUrl(const LobbyIdentity& who) {
  return Head(who) + QStringLiteral("&Acao=ValidarX&versao=") + who.version + QStringLiteral("&compatibilidade=4");
}

QString ModeUrl(const LobbyIdentity& who) {
  return Head(who) + QStringLiteral("&Acao=Server&versao=") + who.version + QStringLiteral("&compatibilidade=4");
}

QString ListUrl(const LobbyIdentity& who, const QString& action, const QString& announced, int localPort) {
  QString url = Head(who) + QStringLiteral("&Acao=") + QueryValue(action);
  if (!announced.isEmpty()) url += QStringLiteral("&prt=") + QueryValue(announced);
  return url + QStringLiteral("&versao=") + who.version + QStringLiteral("&p=") + QString::number(localPort) +
         QStringLiteral("&compatibilidade=4");
}

QString LeaveUrl(const LobbyIdentity& who, const QString& action) {
  return Head(who) + QStringLiteral("&Acao=") + QueryValue(action) + QStringLiteral("&versao=") + who.version;
}

QString Mascara(const QString& text) {
  QString masked = text;
  for (QChar& c : masked)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) c = QLatin1Char('?');
  return masked;
}

int OfferedVersionNumber(const QString& version) {
  return SettingToInt(QString(version).replace(QLatin1Char('.'), QLatin1Char('0')));
}

int OwnVersionNumber(int major, int minor, int release) {
  return SettingToInt(QString::number(major) + QLatin1Char('0') + QString::number(minor) + QLatin1Char('0') +
                      QString::number(release));
}

}  // namespace tabulim
