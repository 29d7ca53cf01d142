#pragma once
// A game of the main window as a PGN file and back: the moves from the board's record and
// the game's own tags (sides, orientation, level, names, score, elapsed time), which other
// programs skip. Used by the game in progress, the saved games' records and the export.

#include "board/model/pgn.h"
#include "game/opponent_record.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

namespace tabulim {

class ChessModel;

// What a whole-game file holds beside the moves.
struct GameContext {
  bool computerPlaysWhite = false;
  bool computerPlaysBlack = false;
  bool whiteOnTop = false;
  int level = 0;
  QString nameUp, nameDown;  // the scoreboard's name labels
  QString localName, opponentName;
  int localScore = 0, opponentScore = 0;
  int elapsedSeconds = 0;
  bool online = false;
  int shownPly = -1;        // the half-move the board shows, from the start; -1 for the end
  OpponentRecord opponent;  // who plays the computer's side
};

// The board's whole game with the seven standard tags from the context and its own tags.
// `startFen` is the position the game was loaded from, when it was.
PgnGame ArchiveGame(const ChessModel& board, const QString& startFen, const GameContext& context, QDate date);
// The context a file written by ArchiveGame holds; nullopt when its own tags are missing
// or do not read.
std::optional<GameContext> ContextOf(const PgnGame& game);

// The game with the standard tags only, as it leaves the program.
PgnGame ExportedGame(PgnGame game);

// UTF-8 text of the game, LF line ends.
QByteArray PgnBytes(const PgnGame& game);
// The text as read from a file or the clipboard: "Linha N: ..." on failure.
struct ArchiveReading {
  std::vector<PgnGame> games;
  QString error;  // empty when games were read
};
ArchiveReading ReadArchive(const QByteArray& text);

// The tags by which a saved game's record names what it belongs to: the name and the
// saved-game text of the slot when it was written. A record whose tags no longer match
// the slot was overwritten by a copy of the game that keeps no records.
inline constexpr const char* kRecordNameTag = "TabulimNomeSalvo";
inline constexpr const char* kRecordSnapshotTag = "TabulimTextoSalvo";

}  // namespace tabulim
