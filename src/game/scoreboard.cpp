/*
 * Works out the names, scores and markers for the top and bottom of the board from its
 * orientation, the sides the computer plays and the shared state. The result is a plain value that
 * does not follow later changes, so it has to be computed again after each one.
 */
#include "game/scoreboard.h"

namespace tabulim {

std::optional<QString> LevelText(int level) {
  static const char* const kTexts[] = {"Nivel Principiante", "Nivel Amador",       "Nivel Médio",
                                       "Nivel Experiente",   "Nivel Profissional", "Nivel Master"};
  // Levels count from 1 and the table from 0, so these bounds must match the table's six entries.
  if (level < 1 || level > 6) return std::nullopt;
  return QString::fromUtf8(kTexts[level - 1]);
}

Scoreboard ComputeScoreboard(bool whiteOnTop, bool computerPlaysWhite, bool computerPlaysBlack,
                             const GameControlState& state, const QString& levelLabelUp,
                             const QString& levelLabelDown) {
  Scoreboard s;
  s.whiteAtTop = whiteOnTop;
  // With white on top and the computer playing black, computerUp is false and computerDown true,
  // so the local player's name and score go to the top. If the computer plays both sides, the
  // first branch wins and only the top is marked.
  const bool computerUp = (!whiteOnTop && computerPlaysBlack) || (whiteOnTop && computerPlaysWhite);
  const bool computerDown = (!whiteOnTop && computerPlaysWhite) || (whiteOnTop && computerPlaysBlack);
  const auto level = LevelText(state.Level);
  if (computerUp) {
    s.markerUp = QStringLiteral("CPU");
    s.nameDown = state.LocalName;
    s.scoreUp = state.OpponentScore;
    s.scoreDown = state.LocalScore;
    // A level outside 1 to 6 has no text, so the label passed in is kept.
    s.nameUp = level.value_or(levelLabelUp);
    s.computerName = QStringLiteral("CPU - ") + s.nameUp;
  } else if (computerDown) {
    s.markerDown = QStringLiteral("CPU");
    s.nameUp = state.LocalName;
    s.scoreUp = state.LocalScore;
    s.scoreDown = state.OpponentScore;
    s.nameDown = level.value_or(levelLabelDown);
    s.computerName = QStringLiteral("CPU - ") + s.nameDown;
  } else {
    if (state.Link.Online()) s.markerUp = QStringLiteral("Online");
    s.nameUp = state.OpponentName;
    s.nameDown = state.LocalName;
    s.scoreUp = state.OpponentScore;
    s.scoreDown = state.LocalScore;
  }
  return s;
}

}  // namespace tabulim
