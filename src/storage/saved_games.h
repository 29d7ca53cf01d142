#pragma once
// The saved-games file "tabulim.sav" among the player's files: a table of 20 named slots in section "save"
// and, in section "Game", each game's text and its two name labels, keyed by the name.

#include "storage/ini_file.h"
#include "storage/settings_store.h"

#include <QString>

#include <string>

namespace tabulim {

// A snapshot of the board as the saved-game text holds it.
struct SavedGame {
  bool computerPlaysWhite = false;
  bool computerPlaysBlack = false;
  bool whiteOnTop = false;
  bool whiteToMove = true;
  int level = 0;     // one digit; 0 when no level was chosen
  QString position;  // the 64-character position string
};

// A saved-game text read back. The level stays its character: another copy may have
// written one that is no digit, which the opener reports once the flags are applied.
struct SavedGameReading {
  bool computerPlaysWhite = false;
  bool computerPlaysBlack = false;
  bool whiteOnTop = false;
  bool whiteToMove = false;
  QString level;         // for SettingToInt; empty when the text is shorter
  std::string position;  // one byte a square, as written
};

// "T"/"F" for the four flags, the level digit, then the position.
QString EncodeSavedGame(const SavedGame& game);
// Only "T" is a true flag; a short text reads as false flags, never past its end.
SavedGameReading DecodeSavedGame(const QString& text);

class SavedGamesStore {
 public:
  static constexpr int kSlots = 20;

  explicit SavedGamesStore(const PlayerFiles& files);
  // The player's files as PlayerFiles::Locate finds them for the program folder.
  explicit SavedGamesStore(const QString& programFolder);

  const QString& Path() const { return ini_.Path(); }

  // The name held by a slot (0 to 19), or `def` when the slot is empty.
  QString SlotName(int slot, const QString& def) const;
  // The first slot whose name is exactly `name` (case-sensitive), or -1.
  int FindSlot(const QString& name) const;
  // The saved-game text and the upper (1) and lower (2) name labels; empty when missing.
  QString GameText(const QString& name) const;
  QString NameLabel(const QString& name, int which) const;

  // Writes the slot's name, then the game's text and its two labels, in that order.
  // Raises TabulimError (see IniFile::Write) when the file cannot be written, unless a
  // write failure handler takes it.
  void Save(int slot, const QString& name, const QString& text, const QString& upper, const QString& lower) const;
  void SetWriteFailureHandler(IniFile::WriteFailure handler) { ini_.SetWriteFailureHandler(std::move(handler)); }
  void SetCarriedOverHandler(IniFile::CarriedOver handler) { ini_.SetCarriedOverHandler(std::move(handler)); }
  // Empties the slot and drops the name's game text and the slot's whole-game record;
  // the name's labels stay.
  void Delete(int slot, const QString& name) const;

  // Why a name cannot be stored so that it reads back as typed (a Portuguese message),
  // or empty when it can.
  static QString NameProblem(const QString& name);
  // Whether two names reach the same game data (names are keys, matched without case).
  static bool SameKey(const QString& a, const QString& b);
  // Whether one name's data would share a key with the other's name labels.
  static bool LabelKeyClash(const QString& a, const QString& b);

 private:
  IniFile ini_;
  PlayerFiles files_;
};

}  // namespace tabulim
