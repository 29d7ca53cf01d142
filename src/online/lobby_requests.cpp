/*
 * Builds the texts and numbers that the lobby search shows or compares, each through a function of
 * its arguments alone that keeps no state.
 */
#include "online/lobby_requests.h"

#include "storage/settings_store.h"

namespace tabulim {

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
  // 5, 12 and 3 join to 501203.
  return SettingToInt(QString::number(major) + QLatin1Char('0') + QString::number(minor) + QLatin1Char('0') +
                      QString::number(release));
}

QString PortInUseMessage(int port) {
  return QStringLiteral(
             "A porta %1 já está em uso neste computador, talvez por outra cópia do Tabulim.\r\r"
             "Escolha outra porta no campo \"Porta:\" do novo jogo (tecla F5) e tente de novo.")
      .arg(port);
}

}  // namespace tabulim
