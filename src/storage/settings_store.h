#pragma once
// The settings file "Config.ini" among the player's files, section "OPC": the only way
// the program reads and writes its lasting preferences.

#include "storage/ini_file.h"

#include <QString>

namespace tabulim {

class SettingsStore {
 public:
  // `programFolder` is the folder of the running program (see PlayerFilesFolder).
  explicit SettingsStore(const QString& programFolder);

  const QString& Path() const { return ini_.Path(); }
  // The stored value, or `def` when the file, the section or the key is missing; a key
  // stored empty reads as empty.
  QString ReadConfig(const QString& key, const QString& def) const;
  // Raises TabulimError "Unable to write to <path>" on failure; never creates "Dados".
  void WriteConfig(const QString& key, const QString& value) const;

  // "PortaSugerida" as a number, 2001 when it is not one.
  int GetPortaSugerida() const;
  // "PortaLocal" as a number, by default and when it is not one the suggested port.
  int GetPortaLocal() const;

 private:
  IniFile ini_;
};

// The path of a file in "Dados" under the program folder, with "/" as the separator.
QString DadosPath(const QString& programFolder, const QString& fileName);
// The folder of the player's files, ending in "/": "Dados" beside the program when it
// exists and can be written, so that a copy carried on a stick keeps its files there;
// else the user's data folder, as Linux programs keep them (made when missing).
QString PlayerFilesFolder(const QString& programFolder);

// A setting's text as an integer: optional blanks before an optional sign and decimal
// digits. Raises TabulimError with a Portuguese message when it is not one.
int SettingToInt(const QString& text);
// The same without the error: false when it is not a number.
bool TrySettingToInt(const QString& text, int& out);

}  // namespace tabulim
