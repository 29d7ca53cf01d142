/*
 * Chooses the folder for the player's files and keeps the settings in "Config.ini" there. Locate
 * fixes the write folder and, at times, a second folder that is only read; both paths then go to
 * the IniFile behind SettingsStore. The port getters read text through ReadConfig and parse it,
 * with a default for text that is no number.
 */
#include "storage/settings_store.h"

#include "platform/tabulim_error.h"
#include "protocol/lobby_messages.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tabulim {

// An empty `fileName` gives the folder itself with its closing "/", which Locate relies on.
QString DadosPath(const QString& programFolder, const QString& fileName) {
  QString folder = programFolder;
  if (!folder.endsWith('/')) folder += '/';
  QString path = folder + QStringLiteral("Dados/") + fileName;
  // A folder given with a doubled separator before "Dados" still names the same file.
  path.replace(QStringLiteral("//Dados"), QStringLiteral("/Dados"), Qt::CaseInsensitive);
  return path;
}

namespace {

// The files other copies of the game share, which a read-only "Dados" may hold.
const QString kSharedFiles[] = {QStringLiteral("Config.ini"), QStringLiteral("tabulim.sav")};

}  // namespace

bool PlayerFiles::FolderWritable(const QString& folder) {
  const QFileInfo info(folder);
  return info.isDir() && info.isWritable();
}

PlayerFiles PlayerFiles::Locate(const QString& programFolder, const WritableCheck& writable) {
  PlayerFiles files;
  const QString dados = DadosPath(programFolder, {});
  files.folder_ = dados;
  const bool dadosIsFolder = QFileInfo(dados.chopped(1)).isDir();
  // Returning here leaves `readOnlyDados_` empty, which turns off the fallback in ToRead.
  if (dadosIsFolder && writable(dados.chopped(1))) return files;
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // Without a home there is nowhere else; the writes then fail as they would in "Dados".
  if (data.isEmpty()) return files;
  files.folder_ = data + QStringLiteral("/tabulim/");
  QDir().mkpath(files.folder_);
  if (dadosIsFolder) files.readOnlyDados_ = dados;
  return files;
}

QString PlayerFiles::Fallback(const QString& name) const {
  return readOnlyDados_.isEmpty() ? QString() : readOnlyDados_ + name;
}

QString PlayerFiles::ToRead(const QString& name) const {
  const QString own = ToWrite(name);
  const QString other = Fallback(name);
  // The other path wins only when it exists and the own one does not; when neither exists, the
  // caller gets the path a write would use.
  return other.isEmpty() || QFileInfo::exists(own) || !QFileInfo::exists(other) ? own : other;
}

// Skips `name` itself, which is in both folders by now. For "tabulim.sav" the answer is false when
// "Config.ini" is in both.
bool PlayerFiles::FirstCarriedOver(const QString& name) const {
  for (const QString& other : kSharedFiles) {
    if (other == name) continue;
    // A file in both folders was carried over before.
    if (!Fallback(other).isEmpty() && QFileInfo::exists(Fallback(other)) && QFileInfo::exists(ToWrite(other)))
      return false;
  }
  return true;
}

SettingsStore::SettingsStore(const PlayerFiles& files)
    : ini_(files.ToWrite(QStringLiteral("Config.ini")), files.Fallback(QStringLiteral("Config.ini"))) {}

SettingsStore::SettingsStore(const QString& programFolder) : SettingsStore(PlayerFiles::Locate(programFolder)) {}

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
  // toInt ignores blanks around a number, so "42 " has to be refused here, while " 42" has already
  // lost its blank and gives 42. On failure, overflow included, `out` keeps its value.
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
  int port = lobby::kDefaultPort;
  return TrySettingToInt(ReadConfig(QStringLiteral("PortaSugerida"), QString::number(lobby::kDefaultPort)), port)
             ? port
             : lobby::kDefaultPort;
}

// The suggested port is the default twice, for a missing key and for unreadable text: with 5000
// there and "abc" in "PortaLocal" the result is 5000.
int SettingsStore::GetPortaLocal() const {
  const int suggested = GetPortaSugerida();
  int port = suggested;
  return TrySettingToInt(ReadConfig(QStringLiteral("PortaLocal"), QString::number(suggested)), port) ? port : suggested;
}

}  // namespace tabulim
