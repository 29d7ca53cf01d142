#pragma once
// The levels offered against an outside engine: for one with UCI_Elo, steps from its
// weakest rating to its strongest and then its full strength; the built-in level a
// failed engine hands over to.

#include <string>
#include <vector>

namespace tabulim {

struct EngineStep {
  std::string name;  // in the game's words
  int elo = 0;       // the UCI_Elo asked for; 0 for full strength (no limit)
};

// The move time of every step: the one the steps' strength was measured at.
inline constexpr int kEngineStepMoveTimeMs = 100;

// Evenly spread from `minElo` to `maxElo`, then full strength. Only an engine whose
// UCI_Elo spans at least the spacing that measurement allows gets steps between.
std::vector<EngineStep> EngineSteps(int minElo, int maxElo);

// The index of the step nearest to `elo` (0 finds full strength).
int NearestEngineStep(const std::vector<EngineStep>& steps, int elo);

// The built-in level whose measured rating is nearest; full strength and engines
// without UCI_Elo (elo 0) get the strongest.
int FallbackLevel(int elo);

}  // namespace tabulim
