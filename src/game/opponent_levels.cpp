/*
 * Turns the opponent held in GameControlState into a list of levels, and a chosen row back into
 * state. LevelListFor and ChooseLevel tell the same three cases apart in the same order: no engine
 * program, an engine with a rating range, an engine without one. A row index therefore fits only
 * while the program and range stay unchanged between the two calls. The search for installed
 * engines does not touch that state.
 */
#include "game/opponent_levels.h"

#include "board/uci/engine_levels.h"

#include <QFileInfo>

#include <cstdlib>

namespace tabulim {

namespace {

bool HasSteps(const GameControlState& s) { return s.EngineEloMax > 0; }

std::vector<EngineStep> StepsFor(const GameControlState& s) { return EngineSteps(s.EngineEloMin, s.EngineEloMax); }

// The strict comparison keeps the shorter time on a tie: 1500 is 500 away from both 1000 and 2000
// and gives index 1.
int NearestTime(int ms) {
  const auto& times = EngineMoveTimes();
  int best = 0;
  for (int i = 0; i < static_cast<int>(times.size()); ++i)
    if (std::abs(times[i] - ms) < std::abs(times[best] - ms)) best = i;
  return best;
}

}  // namespace

const QStringList& BuiltInLevelNames() {
  static const QStringList names{QStringLiteral("Principiante"),  QStringLiteral("Amador"),
                                 QStringLiteral("Intermediário"), QStringLiteral("Experiente"),
                                 QStringLiteral("Profissional"),  QStringLiteral("Master")};
  return names;
}

const std::vector<int>& EngineMoveTimes() {
  static const std::vector<int> times{500, 1000, 2000, 5000, 10000};
  return times;
}

// Whole seconds show no decimals, others one after a comma: 2000 gives "2 s por lance", 500 gives
// "0,5 s por lance".
QString MoveTimeText(int ms) {
  const QString seconds =
      ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1).replace('.', ',');
  return seconds + QStringLiteral(" s por lance");
}

bool EngineChosen(const GameControlState& state) { return !state.EngineProgram.isEmpty(); }

LevelList LevelListFor(const GameControlState& state) {
  LevelList list;
  if (!EngineChosen(state)) {
    list.names = BuiltInLevelNames();
    // Levels count from 1 and rows from 0, so level 3 selects row 2.
    list.selected = state.Level >= 1 && state.Level <= 6 ? state.Level - 1 : -1;
  } else if (HasSteps(state)) {
    const auto steps = StepsFor(state);
    for (const EngineStep& s : steps) list.names << QString::fromStdString(s.name);
    list.selected = NearestEngineStep(steps, state.EngineElo);
  } else {
    for (int ms : EngineMoveTimes()) list.names << MoveTimeText(ms);
    list.selected = NearestTime(state.EngineMoveTime);
  }
  return list;
}

// An index outside the current list, such as -1 for no selection, leaves the state untouched.
void ChooseLevel(GameControlState& state, int index) {
  if (!EngineChosen(state)) {
    if (index >= 0 && index < BuiltInLevelNames().size()) state.Level = index + 1;
    return;
  }
  if (HasSteps(state)) {
    const auto steps = StepsFor(state);
    if (index >= 0 && index < static_cast<int>(steps.size())) state.EngineElo = steps[index].elo;
    return;
  }
  const auto& times = EngineMoveTimes();
  if (index >= 0 && index < static_cast<int>(times.size())) state.EngineMoveTime = times[index];
}

// Without rating steps 0 is passed, so a leftover elo has no influence.
int FallbackLevelFor(const OpponentRecord& o) { return FallbackLevel(o.HasSteps() ? o.elo : 0); }

QStringList DefaultEngineFolders() { return {QStringLiteral("/usr/games"), QStringLiteral("/usr/bin")}; }

QStringList FindInstalledEngines(const QStringList& folders) {
  static const char* const kKnown[] = {"stockfish", "ethereal-chess", "toga2", "glaurung", "fruit"};
  QStringList found;
  for (const char* name : kKnown) {
    for (const QString& folder : folders) {
      const QFileInfo file(folder + '/' + QString::fromLatin1(name));
      if (file.isFile() && file.isExecutable()) {
        found << file.absoluteFilePath();
        // Leaves only the folder loop: the first folder holding this engine wins, and the next
        // name is still looked for.
        break;
      }
    }
  }
  return found;
}

}  // namespace tabulim
