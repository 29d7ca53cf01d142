#pragma once
// Whole games kept as PGN files among the player's files (see PlayerFiles),
// beside the files other copies of the game share: the game in progress, the last game
// set aside, and one record per saved-game slot. Every write goes through a temporary
// file and a rename, so a crash leaves the previous file or the new one, never a broken
// one.

#include "storage/settings_store.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tabulim {

class GameFiles {
 public:
  explicit GameFiles(PlayerFiles files) : files_(std::move(files)) {}
  // The player's files as PlayerFiles::Locate finds them for the program folder.
  explicit GameFiles(const QString& programFolder) : GameFiles(PlayerFiles::Locate(programFolder)) {}

  // The game in progress, written after every move and on close.
  QString InProgressPath() const;
  // The game set aside when the player does not resume it.
  QString LastGamePath() const;
  // A broken game-in-progress file, kept for the player to look at.
  QString DamagedPath() const;
  // The whole game of a saved-game slot (0 to 19); the folder is created when a record
  // is written.
  QString RecordPath(int slot) const;
  // Where the slot's record is read: RecordPath, or while it is not there, the record a
  // read-only "Dados" holds beside its saved games.
  QString RecordToRead(int slot) const;

  // Raises TabulimError (IniFile::WriteFailedMessage) when the file cannot be written.
  static void Write(const QString& path, const QByteArray& bytes);
  // Empty when the file is missing, unreadable or not a plain file.
  static std::optional<QByteArray> Read(const QString& path);
  // Replaces `to` with `from`; false when that fails.
  static bool Move(const QString& from, const QString& to);
  static void Remove(const QString& path);

 private:
  PlayerFiles files_;
};

}  // namespace tabulim
