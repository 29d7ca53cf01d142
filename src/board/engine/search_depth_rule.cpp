/*
 * Turns a playing level and a few random numbers into the depth of one engine search. Drawing the
 * numbers and applying the rule to them are separate steps, so numbers drawn a move early can wait
 * in ahead_ and meet the move list length only when they are used. Next spends the waiting numbers
 * and draws their successors, while Upcoming applies the same rule to them without drawing.
 */
#include "board/engine/search_depth_rule.h"

namespace tabulim {

namespace {
// The hidden on-line mode draws its depth among this many values, from 0.
constexpr int kAutoPlayDepths = 5;

bool AutoPlay(bool online, bool autoPlayOnline) { return online && autoPlayOnline; }
}  // namespace

DepthNumbers DrawDepthNumbers(bool online, bool autoPlayOnline, const RandomSource& random) {
  DepthNumbers n;
  n.autoPlay = AutoPlay(online, autoPlayOnline);
  if (n.autoPlay) {
    n.first = random(kAutoPlayDepths);
    return n;
  }
  n.first = random(3);
  n.second = random(3);
  return n;
}

int SearchDepthFrom(int level, int moveListLines, const DepthNumbers& numbers) {
  if (numbers.autoPlay) return numbers.first;
  // At level 3, a first number of 0, 1 or 2 gives depth 2, 3 or 4. A second number of 1 puts the
  // level back, so with even draws the level itself comes out five times in nine and each
  // neighbour twice in nine.
  int depth = level + numbers.first - 1;
  if (numbers.second == 1) depth = level;
  if (moveListLines < 7) depth = level;
  return ClampSearchDepth(depth);
}

int ChooseSearchDepth(int level, int moveListLines, bool online, bool autoPlayOnline, const RandomSource& random) {
  return SearchDepthFrom(level, moveListLines, DrawDepthNumbers(online, autoPlayOnline, random));
}

int DeepestSearchDepth(int level, bool online, bool autoPlayOnline) {
  if (AutoPlay(online, autoPlayOnline)) return ClampSearchDepth(kAutoPlayDepths - 1);
  return ClampSearchDepth(level + 1);
}

int SearchDepthDraws::Next(int level, int moveListLines, bool online, bool autoPlayOnline, const RandomSource& random) {
  // The first call, or one after a change of mode, has no numbers of its own yet.
  if (!ahead_ || ahead_->autoPlay != AutoPlay(online, autoPlayOnline))
    ahead_ = DrawDepthNumbers(online, autoPlayOnline, random);
  // Copied out because the next line overwrites ahead_ with the numbers of the following move.
  const DepthNumbers now = *ahead_;
  ahead_ = DrawDepthNumbers(online, autoPlayOnline, random);
  return SearchDepthFrom(level, moveListLines, now);
}

int SearchDepthDraws::Upcoming(int level, int moveListLines, bool online, bool autoPlayOnline) const {
  // With no numbers drawn for this mode, the answer is an upper bound instead of the exact depth.
  if (!ahead_ || ahead_->autoPlay != AutoPlay(online, autoPlayOnline))
    return DeepestSearchDepth(level, online, autoPlayOnline);
  return SearchDepthFrom(level, moveListLines, *ahead_);
}

}  // namespace tabulim
