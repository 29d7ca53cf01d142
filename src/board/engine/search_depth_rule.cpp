#include "board/engine/search_depth_rule.h"

namespace tabulim {

int ChooseSearchDepth(int level, int moveListLines, bool online, bool autoPlayOnline, const RandomSource& random) {
  if (online && autoPlayOnline) return random(5);
  int depth = level + random(3) - 1;
  if (random(3) == 1) depth = level;
  if (moveListLines < 7) depth = level;
  return ClampSearchDepth(depth);
}

}  // namespace tabulim
