#pragma once
// What the scoreboard shows for a board and the shared state: which piece picture is
// at the top, the "CPU" markers, names and scores.

#include "game/game_control_state.h"

#include <QString>

#include <optional>

namespace tabulim {

// The scoreboard's own name of a level; nullopt outside 1 to 6.
std::optional<QString> LevelText(int level);

struct Scoreboard {
  bool whiteAtTop = false;  // Img_UP shows the white piece picture
  QString markerUp, markerDown;
  QString nameUp, nameDown;  // a null name leaves the label as it is
  int scoreUp = 0, scoreDown = 0;
  // Against the computer, the opponent's name as boxes and saved games give it: "CPU - "
  // and the name shown; null against a person.
  QString computerName;
};

Scoreboard ComputeScoreboard(bool whiteOnTop, bool computerPlaysWhite, bool computerPlaysBlack,
                             const GameControlState& state, const QString& levelLabelUp, const QString& levelLabelDown);

}  // namespace tabulim
