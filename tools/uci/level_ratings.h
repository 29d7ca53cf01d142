#pragma once
// Playing strength of the levels, measured by tools/match against a rated opponent
// (see the README). UCI_Elo picks the level nearest to the asked rating.

#include <array>

namespace tabulim {

struct LevelRating {
  int level;
  int elo;
};

inline constexpr std::array<LevelRating, 6> kLevelRatings{{
    {1, 1000}, {2, 1260}, {3, 1350}, {4, 1440}, {5, 1600}, {6, 1735},
}};

// The level whose measured rating is nearest to `elo` (the lower one on a tie).
constexpr int LevelForElo(int elo) {
  int best = kLevelRatings.front().level;
  int bestDistance = -1;
  for (const LevelRating& r : kLevelRatings) {
    const int distance = r.elo > elo ? r.elo - elo : elo - r.elo;
    if (bestDistance < 0 || distance < bestDistance) {
      best = r.level;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace tabulim
