/*
 * Wraps Qt's global generator: 0 to n - 1, or 0 when n is not positive.
 */
#include "game/search_depth.h"

#include <QRandomGenerator>

namespace tabulim {

RandomSource SystemRandom() {
  return [](int n) { return n <= 0 ? 0 : static_cast<int>(QRandomGenerator::global()->bounded(n)); };
}

}  // namespace tabulim
