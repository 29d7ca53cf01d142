#pragma once
// Playing strength of the levels, measured by tools/match against a rated opponent
// (see the README and tools/match/results). UCI_Elo picks the level nearest to the
// asked rating. Levels 4 to 6 measured within each other's margins, so their order
// here is not theirs by depth.

#include <array>

namespace tabulim {

struct LevelRating {
  int level;
  int elo;
};

inline constexpr std::array<LevelRating, 6> kLevelRatings{{
    {1, 1213},
    {2, 1324},
    {3, 1430},
    {4, 1648},
    {5, 1565},
    {6, 1642},
}};

constexpr int MinLevelElo() {
  int elo = kLevelRatings.front().elo;
  for (const LevelRating& r : kLevelRatings) elo = r.elo < elo ? r.elo : elo;
  return elo;
}

constexpr int MaxLevelElo() {
  int elo = kLevelRatings.front().elo;
  for (const LevelRating& r : kLevelRatings) elo = r.elo > elo ? r.elo : elo;
  return elo;
}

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
