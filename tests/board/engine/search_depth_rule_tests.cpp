// The game's depth draws made one move ahead: the depth of the next search is known before
// the move that leads to it, and every number of the generator is used once, in order.

#include "board/engine/search_depth_rule.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

namespace tabulim {
namespace {

TEST(SearchDepthDraws, KnowsTheNextDepthAheadAndUsesEachNumberOnceInOrder) {
  constexpr int kLevel = 6;
  std::mt19937 generator(11);
  std::vector<int> drawn;
  const RandomSource random = [&](int n) {
    drawn.push_back(static_cast<int>(generator() % static_cast<unsigned>(n)));
    return drawn.back();
  };
  SearchDepthDraws draws;
  int counts[kMaxSearchDepth + 1] = {};
  for (int lines = 0; lines < 400; ++lines) {
    const std::size_t before = drawn.size();
    const int upcoming = lines > 0 ? draws.Upcoming(kLevel, lines, false, false) : -1;
    const int depth = draws.Next(kLevel, lines, false, false, random);
    if (lines > 0) {
      EXPECT_EQ(depth, upcoming) << lines;
      // The pair drawn at the call before, by the same rule the UCI front draws with.
      std::size_t next = before - 2;
      const RandomSource replay = [&](int) { return drawn[next++]; };
      EXPECT_EQ(depth, ChooseSearchDepth(kLevel, lines, false, false, replay)) << lines;
    }
    EXPECT_EQ(drawn.size(), 2 * static_cast<std::size_t>(lines + 2)) << "the first call draws its own pair too";
    ++counts[depth];
  }
  EXPECT_EQ(counts[kLevel - 1] + counts[kLevel] + counts[kLevel + 1], 400);
  EXPECT_GT(counts[kLevel - 1], 0);
  EXPECT_GT(counts[kLevel + 1], 0);
}

TEST(SearchDepthDraws, AChangeOfModeDrawsAfreshInTheNewMode) {
  std::vector<int> script = {2, 0, 1, 1, 4, 3, 0, 2};
  std::size_t next = 0;
  const RandomSource random = [&](int) { return script[next++]; };
  SearchDepthDraws draws;
  EXPECT_EQ(draws.Next(3, 9, false, false, random), 4);  // 3 + 2 - 1
  EXPECT_EQ(draws.Upcoming(3, 10, false, false), 3);     // the pair (1, 1) keeps the level
  // The hidden on-line mode's single numbers: its own, then the next call's.
  EXPECT_EQ(draws.Upcoming(3, 10, true, true), DeepestSearchDepth(3, true, true));
  EXPECT_EQ(draws.Next(3, 10, true, true, random), 4);
  EXPECT_EQ(draws.Upcoming(3, 11, true, true), 3);
  EXPECT_EQ(draws.Next(3, 11, true, true, random), 3);
  EXPECT_EQ(next, 7u);
}

}  // namespace
}  // namespace tabulim
