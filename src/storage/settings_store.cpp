#include "storage/settings_store.h"

#include "platform/tabulim_error.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tabulim {

QString DadosPath(const QString& programFolder, const QString& fileName) {
  QString folder = programFolder;
  if (!folder.endsWith('/')) folder += '/';
  QString path = folder + QStringLiteral("Dados/") + fileName;
  // A folder given with a doubled separator before "Dados" still names the same file.
  path.replace(QStringLiteral("//Dados"), QStringLiteral("/Dados"), Qt::CaseInsensitive);
  return path;
}

QString PlayerFilesFolder(const QString& programFolder) {
  const QString dados = DadosPath(programFolder, {});
  const QFileInfo beside(dados.chopped(1));
  if (beside.isDir() && beside.isWritable()) return dados;
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // Without a home there is nowhere else; the writes then fail as they would in "Dados".
  if (data.isEmpty()) return dados;
  const QString folder = data + QStringLiteral("/tabulim/");
  QDir().mkpath(folder);
  return folder;
}

SettingsStore::SettingsStore(const QString& programFolder)
    : ini_(PlayerFilesFolder(programFolder) + QStringLiteral("Config.ini")) {}

QString SettingsStore::ReadConfig(const QString& key, const QString& def) const {
  return ini_.Read(QStringLiteral("OPC"), key, def);
}

void SettingsStore::WriteConfig(const QString& key, const QString& value) const {
  ini_.Write(QStringLiteral("OPC"), key, value);
}

bool TrySettingToInt(const QString& text, int& out) {
  qsizetype p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  const QString rest = text.mid(p);
  if (rest.isEmpty() || rest.contains(' ')) return false;
  bool ok = false;
  const int value = rest.toInt(&ok, 10);
  if (ok) out = value;
  return ok;
}

int SettingToInt(const QString& text) {
  int value = 0;
  if (!TrySettingToInt(text, value))
    throw TabulimError(QStringLiteral("'%1' não é um número inteiro válido").arg(text));
  return value;
}

int SettingsStore::GetPortaSugerida() const {
  int port = 2001;
  return TrySettingToInt(ReadConfig(QStringLiteral("PortaSugerida"), QStringLiteral("2001")), port) ? port : 2001;
}

int SettingsStore::GetPortaLocal() const {
  const int suggested = GetPortaSugerida();
  int port = suggested;
  return TrySettingToInt(ReadConfig(QStringLiteral("PortaLocal"), QString::number(suggested)), port) ? port : suggested;
}

}  // namespace tabulim
