#pragma once
// The engine's depth bounds and the levels' choice of depth per move, shared by the
// game and the UCI front.

#include <algorithm>
#include <functional>

namespace tabulim {

inline constexpr int kMinSearchDepth = 1;
inline constexpr int kMaxSearchDepth = 8;
constexpr int ClampSearchDepth(int depth) { return std::clamp(depth, kMinSearchDepth, kMaxSearchDepth); }

// Returns a random integer from 0 to n - 1.
using RandomSource = std::function<int(int n)>;

// Against the computer: its level for the first six half-moves (the move list's lines),
// then one level below, at or above it, from 1 to 8. The hidden on-line mode draws 0 to 4.
int ChooseSearchDepth(int level, int moveListLines, bool online, bool autoPlayOnline, const RandomSource& random);
// The deepest depth ChooseSearchDepth can give at that level.
int DeepestSearchDepth(int level, bool online, bool autoPlayOnline);

}  // namespace tabulim
