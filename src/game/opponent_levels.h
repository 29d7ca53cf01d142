#pragma once
// Who plays the computer's side and at what level: the built-in levels, or an outside
// engine's levels (its strength steps, or its time per move when it has none). The
// new game dialog's level list and the options dialog read them here.

#include "game/game_control_state.h"
#include "game/opponent_record.h"

#include <QStringList>

#include <vector>

namespace tabulim {

// "Principiante" ... "Master": levels 1 to 6.
const QStringList& BuiltInLevelNames();

// The times per move offered for an engine without strength levels, in milliseconds.
const std::vector<int>& EngineMoveTimes();
QString MoveTimeText(int ms);

// The entries of the level list for the opponent the state names, and the one selected
// (-1 for none).
struct LevelList {
  QStringList names;
  int selected = -1;
};
LevelList LevelListFor(const GameControlState& state);
// Takes entry `index` of that list: the built-in Level, or the engine's UCI_Elo or time.
void ChooseLevel(GameControlState& state, int index);

bool EngineChosen(const GameControlState& state);
// The built-in level that takes over from an engine.
int FallbackLevelFor(const OpponentRecord& opponent);

// Where the engines the system's packages install are looked for.
QStringList DefaultEngineFolders();
// The known engines installed in those folders, as full paths, in the order of
// preference (the strongest first).
QStringList FindInstalledEngines(const QStringList& folders);

}  // namespace tabulim
