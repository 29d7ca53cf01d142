#include "board/uci/engine_levels.h"

#include "board/uci/level_ratings.h"

#include <array>
#include <cstdlib>

namespace tabulim {

namespace {

constexpr std::array<const char*, 6> kStepNames{"Iniciante", "Amador", "Clube", "Forte", "Mestre", "Grande Mestre"};
constexpr const char* kFullStrength = "Força máxima";
// Neighbouring steps nearer than this were not told apart by measurement.
constexpr int kMinSpacing = 150;

}  // namespace

std::vector<EngineStep> EngineSteps(int minElo, int maxElo) {
  std::vector<EngineStep> steps;
  if (minElo > 0 && maxElo >= minElo) {
    int count = static_cast<int>(kStepNames.size());
    while (count > 1 && (maxElo - minElo) / (count - 1) < kMinSpacing) --count;
    for (int i = 0; i < count; ++i) {
      const int elo = count == 1 ? maxElo : minElo + (maxElo - minElo) * i / (count - 1);
      steps.push_back({kStepNames[i], elo});
    }
  }
  steps.push_back({kFullStrength, 0});
  return steps;
}

int NearestEngineStep(const std::vector<EngineStep>& steps, int elo) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
    if ((steps[i].elo == 0) != (elo == 0)) continue;
    if (best < 0 || std::abs(steps[i].elo - elo) < std::abs(steps[best].elo - elo)) best = i;
  }
  return best < 0 ? static_cast<int>(steps.size()) - 1 : best;
}

int FallbackLevel(int elo) {
  if (elo <= 0) return LevelForElo(MaxLevelElo());
  return LevelForElo(elo);
}

}  // namespace tabulim
