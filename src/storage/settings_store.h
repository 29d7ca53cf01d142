#pragma once
// The settings file "Config.ini" among the player's files, section "OPC": the only way
// the program reads and writes its lasting preferences.

#include "storage/ini_file.h"

#include <QString>

#include <functional>

namespace tabulim {

// Where the player's files are read and written. They are written in one folder: "Dados"
// beside the program when it exists and can be written, so that a copy carried on a
// stick keeps its files there; else the user's data folder, as Linux programs keep them
// (made when missing). A "Dados" that cannot be written is still read: a file the data
// folder does not hold yet is read there, and its first write carries it over.
class PlayerFiles {
 public:
  // Whether files can be made in a folder.
  using WritableCheck = std::function<bool(const QString& folder)>;
  static bool FolderWritable(const QString& folder);
  // `programFolder` is the folder of the running program.
  static PlayerFiles Locate(const QString& programFolder, const WritableCheck& writable = FolderWritable);

  // The folder written to, ending in "/".
  const QString& Folder() const { return folder_; }
  // The "Dados" that is read but cannot be written, ending in "/"; empty when none.
  const QString& ReadOnlyDados() const { return readOnlyDados_; }
  QString ToWrite(const QString& name) const { return folder_ + name; }
  // The file in Folder(), or while it is not there, the one in the read-only "Dados".
  QString ToRead(const QString& name) const;
  // Where a file is read while Folder() does not hold it; empty when nowhere else.
  QString Fallback(const QString& name) const;
  // After `name` was carried over: whether it is the first of the player's files to be,
  // so that the player hears of the move once.
  bool FirstCarriedOver(const QString& name) const;

 private:
  QString folder_;
  QString readOnlyDados_;
};

class SettingsStore {
 public:
  explicit SettingsStore(const PlayerFiles& files);
  // The player's files as PlayerFiles::Locate finds them for the program folder.
  explicit SettingsStore(const QString& programFolder);

  const QString& Path() const { return ini_.Path(); }
  // The stored value, or `def` when the file, the section or the key is missing; a key
  // stored empty reads as empty.
  QString ReadConfig(const QString& key, const QString& def) const;
  // Raises TabulimError (see IniFile::Write) on failure, unless a write failure
  // handler takes it; never creates "Dados".
  void WriteConfig(const QString& key, const QString& value) const;
  void SetWriteFailureHandler(IniFile::WriteFailure handler) { ini_.SetWriteFailureHandler(std::move(handler)); }
  void SetCarriedOverHandler(IniFile::CarriedOver handler) { ini_.SetCarriedOverHandler(std::move(handler)); }

  // "PortaSugerida" as a number, the lobby's default port when it is not one.
  int GetPortaSugerida() const;
  // "PortaLocal" as a number, by default and when it is not one the suggested port.
  int GetPortaLocal() const;

 private:
  IniFile ini_;
};

// The path of a file in "Dados" under the program folder, with "/" as the separator.
QString DadosPath(const QString& programFolder, const QString& fileName);

// A setting's text as an integer: optional blanks before an optional sign and decimal
// digits. Raises TabulimError with a Portuguese message when it is not one.
int SettingToInt(const QString& text);
// The same without the error: false when it is not a number.
bool TrySettingToInt(const QString& text, int& out);

}  // namespace tabulim
