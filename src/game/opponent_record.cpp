/*
 * Carries the engine settings between GameControlState, an OpponentRecord and the tags of a PGN
 * game, and builds the names shown for the computer's side. Numbers read from tags are untrusted
 * text, so ReadOpponentTags passes them through Bounded before handing out an engine's record.
 * TakeOpponent copies whatever it is given, which leaves bounding to its caller.
 */
#include "game/opponent_record.h"

#include "board/uci/engine_levels.h"
#include "game/game_control_state.h"
#include "game/opponent_levels.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace tabulim {

namespace {

// The writer and the reader share these tag names; changing one makes that tag unreadable in games
// already saved.
constexpr const char* kKind = "TabulimAdversarioTipo";
constexpr const char* kProgram = "TabulimMotor";
constexpr const char* kName = "TabulimMotorNome";
constexpr const char* kEloMin = "TabulimMotorEloMin";
constexpr const char* kEloMax = "TabulimMotorEloMax";
constexpr const char* kElo = "TabulimMotorElo";
constexpr const char* kMoveTime = "TabulimMotorTempo";
constexpr const char* kBuiltIn = "Tabulim";
constexpr const char* kEngine = "motor";

// No engine rates itself beyond this; a larger number is no rating.
constexpr int kHighestElo = 10000;
// As much of an engine's name as is kept and shown.
constexpr int kNameLength = 60;

// Text that is no whole number, or one too large for int, counts as 0; Bounded then takes it as no
// rating range, or as the shortest move time.
int Number(const std::string& text) {
  bool ok = false;
  const int value = QString::fromStdString(text).toInt(&ok);
  return ok ? value : 0;
}

// On a tie min_element returns the first, so 1500 gives 1000, the same choice the level list
// makes. The list of times must not be empty.
int NearestMoveTime(int ms) {
  const auto& times = EngineMoveTimes();
  return *std::min_element(times.begin(), times.end(),
                           [ms](int a, int b) { return std::abs(a - ms) < std::abs(b - ms); });
}

}  // namespace

OpponentRecord ChosenOpponent(const GameControlState& state) {
  OpponentRecord o;
  o.program = state.EngineProgram;
  o.name = state.EngineName;
  o.eloMin = state.EngineEloMin;
  o.eloMax = state.EngineEloMax;
  o.elo = state.EngineElo;
  o.moveTimeMs = state.EngineMoveTime;
  return o;
}

void TakeOpponent(GameControlState& state, const OpponentRecord& o) {
  state.EngineProgram = o.program;
  state.EngineName = o.name;
  state.EngineEloMin = o.eloMin;
  state.EngineEloMax = o.eloMax;
  state.EngineElo = o.elo;
  state.EngineMoveTime = o.moveTimeMs;
}

OpponentRecord Bounded(OpponentRecord o) {
  o.name = o.name.left(kNameLength);
  // A range that fails any test is dropped as a whole, not trimmed: 2000 to 1500, or a maximum of
  // 12000, becomes 0 and 0. This comes before HasSteps so that the branch below sees the settled
  // range.
  if (o.eloMin < 0 || o.eloMax > kHighestElo || o.eloMin > o.eloMax || o.eloMax <= 0) o.eloMin = o.eloMax = 0;
  if (o.HasSteps()) {
    const auto steps = EngineSteps(o.eloMin, o.eloMax);
    // Snaps the rating to a step that exists; the index is used directly, so EngineSteps must
    // yield at least one step here.
    o.elo = steps[static_cast<std::size_t>(NearestEngineStep(steps, o.elo))].elo;
  } else {
    o.elo = 0;
  }
  // Snaps to an offered time: 0 becomes 500 and 7000 becomes 5000.
  o.moveTimeMs = NearestMoveTime(o.moveTimeMs);
  return o;
}

// Out of range goes to the nearest end: 0 gives 1, 9 gives 6.
int BoundedLevel(int level) { return std::clamp(level, 1, static_cast<int>(BuiltInLevelNames().size())); }

// Looks for the nearest step or time itself, so a value lying between two entries still gets a
// name from the list.
QString StepName(const OpponentRecord& o) {
  if (o.HasSteps()) {
    const auto steps = EngineSteps(o.eloMin, o.eloMax);
    return QString::fromStdString(steps[static_cast<std::size_t>(NearestEngineStep(steps, o.elo))].name);
  }
  return MoveTimeText(NearestMoveTime(o.moveTimeMs));
}

// An engine without a name goes by its file name: "/usr/games/stockfish" shows as "stockfish".
QString EngineDisplayName(const OpponentRecord& o) {
  return o.name.isEmpty() ? QFileInfo(o.program).fileName() : o.name;
}

// The level counts only for the built-in opponent: 2 gives "Tabulim (Amador)", while a level
// outside the list, such as 0, gives plain "Tabulim".
QString ComputerPlayerName(const OpponentRecord& o, int level) {
  if (o.Engine()) return EngineDisplayName(o) + kStepSeparator + StepName(o);
  if (level < 1 || level > static_cast<int>(BuiltInLevelNames().size())) return QStringLiteral("Tabulim");
  return QStringLiteral("Tabulim (%1)").arg(BuiltInLevelNames().value(level - 1));
}

void WriteOpponentTags(PgnGame& game, const OpponentRecord& o) {
  game.SetTag(kKind, o.Engine() ? kEngine : kBuiltIn);
  // Engine tags already in the game are not removed here; the reader checks the kind first and so
  // ignores them.
  if (!o.Engine()) return;
  game.SetTag(kProgram, o.program.toStdString());
  game.SetTag(kName, o.name.toStdString());
  game.SetTag(kEloMin, std::to_string(o.eloMin));
  game.SetTag(kEloMax, std::to_string(o.eloMax));
  game.SetTag(kElo, std::to_string(o.elo));
  game.SetTag(kMoveTime, std::to_string(o.moveTimeMs));
}

OpponentRecord ReadOpponentTags(const PgnGame& game) {
  OpponentRecord o;
  // Without the engine kind or a program path the default record is returned, and the remaining
  // tags are not read.
  if (game.Tag(kKind) != kEngine || game.Tag(kProgram).empty()) return o;
  o.program = QString::fromStdString(game.Tag(kProgram));
  o.name = QString::fromStdString(game.Tag(kName));
  o.eloMin = Number(game.Tag(kEloMin));
  o.eloMax = Number(game.Tag(kEloMax));
  o.elo = Number(game.Tag(kElo));
  o.moveTimeMs = Number(game.Tag(kMoveTime));
  return Bounded(o);
}

}  // namespace tabulim
