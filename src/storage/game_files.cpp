#include "storage/game_files.h"

#include "platform/tabulim_error.h"
#include "storage/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tabulim {

namespace {

QString RecordName(int slot) { return QStringLiteral("partidas/jogo%1.pgn").arg(slot, 2, 10, QChar('0')); }

}  // namespace

QString GameFiles::InProgressPath() const { return files_.ToWrite(QStringLiteral("partida-em-curso.pgn")); }

QString GameFiles::LastGamePath() const { return files_.ToWrite(QStringLiteral("ultima-partida.pgn")); }

QString GameFiles::DamagedPath() const { return files_.ToWrite(QStringLiteral("partida-danificada.pgn")); }

// Named by the slot, in a folder of their own: no name a player types and no key of the
// saved-games file can reach them.
QString GameFiles::RecordPath(int slot) const { return files_.ToWrite(RecordName(slot)); }

QString GameFiles::RecordToRead(int slot) const { return files_.ToRead(RecordName(slot)); }

void GameFiles::Write(const QString& path, const QByteArray& bytes) {
  const QFileInfo info(path);
  // The records' own folder is ours to make; "Dados" itself never is.
  if (!info.dir().exists() && info.dir().dirName() == QStringLiteral("partidas") &&
      QFileInfo::exists(QFileInfo(info.dir().absolutePath()).absolutePath()))
    QDir().mkdir(info.dir().absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw TabulimError(IniFile::WriteFailedMessage(path));
}

std::optional<QByteArray> GameFiles::Read(const QString& path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool GameFiles::Move(const QString& from, const QString& to) {
  if (QFile::exists(to) && !QFile::remove(to)) return false;
  return QFile::rename(from, to);
}

void GameFiles::Remove(const QString& path) { QFile::remove(path); }

}  // namespace tabulim
