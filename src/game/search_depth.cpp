#include "game/search_depth.h"

#include <QRandomGenerator>

#include <algorithm>

namespace tabulim {

RandomSource SystemRandom() {
  return [](int n) { return n <= 0 ? 0 : static_cast<int>(QRandomGenerator::global()->bounded(n)); };
}

int ChooseSearchDepth(int level, int moveListLines, bool online, bool autoPlayOnline, const RandomSource& random) {
  if (online && autoPlayOnline) return random(5);
  int depth = level + random(3) - 1;
  if (random(3) == 1) depth = level;
  if (moveListLines < 7) depth = level;
  return std::clamp(depth, 1, 8);
}

}  // namespace tabulim
