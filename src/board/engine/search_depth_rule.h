#pragma once
// The engine's depth bounds and the levels' choice of depth per move, shared by the
// game and the UCI front.

#include <algorithm>
#include <functional>
#include <optional>

namespace tabulim {

inline constexpr int kMinSearchDepth = 1;
inline constexpr int kMaxSearchDepth = 8;
constexpr int ClampSearchDepth(int depth) { return std::clamp(depth, kMinSearchDepth, kMaxSearchDepth); }

// Returns a random integer from 0 to n - 1.
using RandomSource = std::function<int(int n)>;

// The random numbers the rule draws for one move, in the order it draws them.
struct DepthNumbers {
  bool autoPlay = false;  // the hidden on-line mode's one number, else the level's two
  int first = 0;
  int second = 0;
};
DepthNumbers DrawDepthNumbers(bool online, bool autoPlayOnline, const RandomSource& random);
int SearchDepthFrom(int level, int moveListLines, const DepthNumbers& numbers);

// Against the computer: its level for the first six half-moves (the move list's lines),
// then one level below, at or above it, from 1 to 8. The hidden on-line mode draws 0 to 4.
int ChooseSearchDepth(int level, int moveListLines, bool online, bool autoPlayOnline, const RandomSource& random);
// The deepest depth ChooseSearchDepth can give at that level.
int DeepestSearchDepth(int level, bool online, bool autoPlayOnline);

// The game's draws, made one move ahead: each call gives a depth from the numbers drawn at
// the call before and draws those of the next. Drawn at the start of the player's turn,
// the numbers of the computer's reply are known while the player thinks, whatever move he
// makes; the rule, its numbers' order and their distribution stay the same.
class SearchDepthDraws {
 public:
  int Next(int level, int moveListLines, bool online, bool autoPlayOnline, const RandomSource& random);
  // What the next call will give with that many lines in the move list, in the same mode.
  int Upcoming(int level, int moveListLines, bool online, bool autoPlayOnline) const;

 private:
  std::optional<DepthNumbers> ahead_;
};

}  // namespace tabulim
