#pragma once
// The computer's search depth for its next move.

#include <functional>

namespace tabulim {

// Returns a random integer from 0 to n - 1.
using RandomSource = std::function<int(int n)>;
RandomSource SystemRandom();

// Against the computer: its level for the first six half-moves, then one level below, at
// or above it, from 1 to 8. The hidden on-line mode draws 0 to 4.
int ChooseSearchDepth(int level, int moveListLines, bool online, bool autoPlayOnline, const RandomSource& random);

}  // namespace tabulim
