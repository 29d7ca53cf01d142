#include "board/uci/engine_levels.h"

#include "board/uci/level_ratings.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tabulim {

namespace {

constexpr std::array<const char*, 6> kStepNames{"Iniciante", "Amador", "Clube", "Forte", "Mestre", "Grande Mestre"};
constexpr const char* kFullStrength = "Força máxima";
// Neighbouring steps nearer than this were not told apart by measurement.
constexpr int kMinSpacing = 150;

// Steps measured within kMinSpacing of a neighbour, and so merged into it (README,
// "Strength of the levels"): with Debian's Stockfish 15.1 (UCI_Elo 1350 to 2850) at
// 100 ms a move, 1950 measured about 2090 and 2250 about 2180.
struct MergedStep {
  int minElo, maxElo, elo;
};
constexpr MergedStep kMergedSteps[] = {{1350, 2850, 1950}};

}  // namespace

std::vector<EngineStep> EngineSteps(int minElo, int maxElo) {
  std::vector<EngineStep> steps;
  if (minElo > 0 && maxElo >= minElo) {
    int count = static_cast<int>(kStepNames.size());
    while (count > 1 && (maxElo - minElo) / (count - 1) < kMinSpacing) --count;
    for (int i = 0; i < count; ++i) {
      // In 64 bits: an engine may offer any range an int holds.
      const int elo =
          count == 1 ? maxElo : minElo + static_cast<int>(static_cast<long long>(maxElo - minElo) * i / (count - 1));
      const bool merged = std::any_of(std::begin(kMergedSteps), std::end(kMergedSteps), [&](const MergedStep& m) {
        return m.minElo == minElo && m.maxElo == maxElo && m.elo == elo;
      });
      if (!merged) steps.push_back({kStepNames[i], elo});
    }
  }
  steps.push_back({kFullStrength, 0});
  return steps;
}

int NearestEngineStep(const std::vector<EngineStep>& steps, int elo) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
    if ((steps[i].elo == 0) != (elo == 0)) continue;
    const auto distance = [&](int step) { return std::llabs(static_cast<long long>(steps[step].elo) - elo); };
    if (best < 0 || distance(i) < distance(best)) best = i;
  }
  return best < 0 ? static_cast<int>(steps.size()) - 1 : best;
}

int FallbackLevel(int elo) {
  if (elo <= 0) return LevelForElo(MaxLevelElo());
  return LevelForElo(elo);
}

}  // namespace tabulim
