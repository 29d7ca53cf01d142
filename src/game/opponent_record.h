#pragma once
// Who plays the computer's side, as a game's record keeps it: the built-in levels, or an
// outside engine with its step or time per move. The settings, the records and the
// game in progress all read and write it through here, bounded to what the game offers.

#include "board/model/pgn.h"

#include <QString>

namespace tabulim {

struct GameControlState;

struct OpponentRecord {
  QString program;  // the outside engine's program; empty for the built-in levels
  QString name;     // the name the engine gives itself; empty until it was asked
  int eloMin = 0;   // its UCI_Elo range, 0 and 0 when it has none
  int eloMax = 0;
  int elo = 0;         // the step's UCI_Elo; 0 for full strength
  int moveTimeMs = 0;  // the time per move of an engine without UCI_Elo

  bool Engine() const { return !program.isEmpty(); }
  bool HasSteps() const { return eloMax > 0; }
};

// The opponent chosen in the options, and the state taking one.
OpponentRecord ChosenOpponent(const GameControlState& state);
void TakeOpponent(GameControlState& state, const OpponentRecord& opponent);

// Brings numbers read from outside within what the game offers: a sane UCI_Elo range, a
// step of it, and one of the offered times per move.
OpponentRecord Bounded(OpponentRecord opponent);
// Built-in levels outside 1 to 6 become the nearest one.
int BoundedLevel(int level);

// The name the engine gives itself, or its program's while that is unknown.
QString EngineDisplayName(const OpponentRecord& opponent);
// Between an engine's name and its step.
inline const QString kStepSeparator = QStringLiteral(" · ");
// The name of the engine's step, or of its time per move.
QString StepName(const OpponentRecord& opponent);
// The computer as a game's White or Black tag and the scoreboard name it: the engine's
// own name (its program's when unknown) and its step, or "Tabulim (Profissional)".
QString ComputerPlayerName(const OpponentRecord& opponent, int level);

// The record's own tags: the kind of opponent and, for an engine, its program, name,
// strength and time per move. Written only where the computer plays.
void WriteOpponentTags(PgnGame& game, const OpponentRecord& opponent);
// What the tags say, bounded; the built-in levels when they are missing.
OpponentRecord ReadOpponentTags(const PgnGame& game);

}  // namespace tabulim
