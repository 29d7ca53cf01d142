#include "board/engine/search_depth_rule.h"

namespace tabulim {

namespace {
// The hidden on-line mode draws its depth among this many values, from 0.
constexpr int kAutoPlayDepths = 5;
}  // namespace

int ChooseSearchDepth(int level, int moveListLines, bool online, bool autoPlayOnline, const RandomSource& random) {
  if (online && autoPlayOnline) return random(kAutoPlayDepths);
  int depth = level + random(3) - 1;
  if (random(3) == 1) depth = level;
  if (moveListLines < 7) depth = level;
  return ClampSearchDepth(depth);
}

int DeepestSearchDepth(int level, bool online, bool autoPlayOnline) {
  if (online && autoPlayOnline) return ClampSearchDepth(kAutoPlayDepths - 1);
  return ClampSearchDepth(level + 1);
}

}  // namespace tabulim
