// The ratings of the review: winning chances from scores, and each move's rating from the
// scores before and after it, mates included.
#include "board/review/game_review.h"
#include "board/review/move_rating.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

using S = EngineScore;

// Chances are percentages for the side the score belongs to, and opposite scores add up to 100:
// 59.10 for +100 and 40.90 for -100. MateIn(0) means that side is already mated, so it counts as 0
// like any mate against it.
TEST(WinningChances, FollowTheCurveAndTakeMatesAsCertain) {
  struct Case {
    S score;
    double chances;
  } const cases[] = {
      {S::Cp(0), 50.0},     {S::Cp(100), 59.10},   {S::Cp(-100), 40.90}, {S::Cp(300), 75.11},
      {S::Cp(1000), 97.55}, {S::MateIn(3), 100.0}, {S::MateIn(-1), 0.0}, {S::MateIn(0), 0.0},
  };
  // The table is rounded to two decimals, hence the tolerance.
  for (const Case& c : cases) EXPECT_NEAR(WinningChances(c.score), c.chances, 0.01) << ScoreText(c.score);
}

TEST(MoveRating, TableOfScoresBeforeAndAfter) {
  // `before`: the best move's score for the mover; `after`: the position after the move
  // played, for the opponent (as the engine reports it).
  struct Case {
    const char* what;
    S before;
    // Turned round before comparing: Cp(880) here leaves the mover at -880, and MateIn(0) means
    // the opponent is mated. With a mate in 1 missed for a level position, chances go from 100 to
    // 50, a drop of 50 and a blunder.
    S after;
    MoveRating rating;
    // True when the mover had a mate and no longer has one. MateIn(2) followed by MateIn(-4) is
    // slower but still the mover's mate, so it is not missed.
    bool missedMate;
  } const cases[] = {
      {"no loss", S::Cp(30), S::Cp(-30), MoveRating::Good, false},
      {"just under an inaccuracy", S::Cp(0), S::Cp(54), MoveRating::Good, false},
      {"inaccuracy from level", S::Cp(0), S::Cp(56), MoveRating::Inaccuracy, false},
      {"mistake", S::Cp(0), S::Cp(112), MoveRating::Mistake, false},
      {"blunder: the queen given away", S::Cp(20), S::Cp(880), MoveRating::Blunder, false},
      {"a score better than the engine's best is no loss", S::Cp(0), S::Cp(-200), MoveRating::Good, false},
      {"winning stays winning: +10 to +7", S::Cp(1000), S::Cp(-700), MoveRating::Good, false},
      {"but +9 to +6 already costs chances", S::Cp(900), S::Cp(-600), MoveRating::Inaccuracy, false},
      {"winning, then level: a blunder", S::Cp(900), S::Cp(0), MoveRating::Blunder, false},
      {"lost stays lost", S::Cp(-900), S::Cp(1200), MoveRating::Good, false},
      {"mate in 1 missed, position still won", S::MateIn(1), S::Cp(-500), MoveRating::Mistake, true},
      {"mate in 1 missed, position level", S::MateIn(1), S::Cp(0), MoveRating::Blunder, true},
      {"long mate missed, position still won", S::MateIn(6), S::Cp(-900), MoveRating::Inaccuracy, true},
      {"mate kept, if slower", S::MateIn(2), S::MateIn(-4), MoveRating::Good, false},
      {"mate delivered", S::MateIn(1), S::MateIn(0), MoveRating::Good, false},
      {"walking into a mate", S::Cp(0), S::MateIn(2), MoveRating::Blunder, false},
      {"mated either way", S::MateIn(-2), S::MateIn(1), MoveRating::Good, false},
      {"a forced loss escaped", S::MateIn(-3), S::Cp(100), MoveRating::Good, false},
  };
  for (const Case& c : cases) {
    const RatedMove rated = RateMove(c.before, c.after);
    EXPECT_EQ(rated.rating, c.rating) << c.what << ": drop " << rated.drop;
    EXPECT_EQ(rated.missedMate, c.missedMate) << c.what;
    EXPECT_GE(rated.drop, 0.0) << c.what;
    // The drop is cut off at zero, so a move that turns out better than the engine's best does not
    // count as a gain.
    EXPECT_NEAR(rated.drop, std::max(0.0, rated.chancesBefore - rated.chancesAfter), 1e-9) << c.what;
  }
}

TEST(MoveRating, TheEnginesOwnMoveIsNeverRatedDown) {
  // A deeper look after the move can see less than the search before it did.
  const RatedMove rated = RateMove(S::Cp(200), S::Cp(100), true);
  EXPECT_EQ(rated.rating, MoveRating::Good);
  EXPECT_EQ(rated.drop, 0.0);
}

TEST(MoveRating, NamesMarksAndGlyphs) {
  struct Case {
    MoveRating rating;
    const char* name;
    const char* mark;
    // The number of the PGN glyph, written as $6, $2 or $4; 0 stands for no glyph.
    int nag;
  } const cases[] = {
      {MoveRating::Good, "", "", 0},
      {MoveRating::Inaccuracy, "Imprecisão", "?!", 6},
      {MoveRating::Mistake, "Erro", "?", 2},
      {MoveRating::Blunder, "Erro grave", "??", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RatingName(c.rating), c.name);
    EXPECT_EQ(RatingMark(c.rating), c.mark);
    EXPECT_EQ(RatingNag(c.rating), c.nag);
  }
}

TEST(PlayerSummary, CountsAndMeanAccuracy) {
  PlayerSummary summary;
  // With no moves yet the accuracy is 100, not a division by zero.
  EXPECT_EQ(summary.Accuracy(), 100.0);
  summary.Add(RateMove(S::Cp(0), S::Cp(0)));
  summary.Add(RateMove(S::Cp(0), S::Cp(112)));
  summary.Add(RateMove(S::Cp(20), S::Cp(880)));
  EXPECT_EQ(summary.Moves(), 3);
  EXPECT_EQ(summary.Count(MoveRating::Good), 1);
  EXPECT_EQ(summary.Count(MoveRating::Mistake), 1);
  EXPECT_EQ(summary.Count(MoveRating::Blunder), 1);
  // The mean is taken over the accuracies of the single moves, not over their drops. The two
  // differ because the curve is not a straight line: a drop of 10 gives about 63.6, not 90.
  const double expected = (MoveAccuracy(0) + MoveAccuracy(RateMove(S::Cp(0), S::Cp(112)).drop) +
                           MoveAccuracy(RateMove(S::Cp(20), S::Cp(880)).drop)) /
                          3;
  EXPECT_NEAR(summary.Accuracy(), expected, 1e-9);
  EXPECT_NEAR(MoveAccuracy(0), 100.0, 0.01);
  EXPECT_NEAR(MoveAccuracy(10), 63.6, 0.1);
  // Compared exactly, unlike the two above: a total loss must give zero itself.
  EXPECT_EQ(MoveAccuracy(100), 0.0);
  EXPECT_EQ(
      SummaryText(summary, true), "Brancas: precisão " + [&] {
        // Builds the expected number with one decimal and a comma, as Portuguese writes it. The
        // text also has to choose between singular and plural: "0 imprecisões" but "1 erro".
        char t[16];
        std::snprintf(t, sizeof t, "%.1f", expected);
        std::string s = t;
        s[s.find('.')] = ',';
        return s;
      }() + "%; 0 imprecisões, 1 erro, 1 erro grave");
}

TEST(ScoreTexts, EvalFromWhitesSideAndTheFilesForm) {
  struct Case {
    S score;
    // Affects EvalText alone, which turns the sign when Black is to move: Cp(35) becomes -0.35 and
    // MateIn(-2) becomes #2. ScoreText keeps the side to move's view, so both Cp(35) rows give "cp
    // 35".
    bool whiteToMove;
    const char* eval;
    const char* file;
  } const cases[] = {
      {S::Cp(35), true, "0.35", "cp 35"},      {S::Cp(35), false, "-0.35", "cp 35"},
      {S::Cp(-120), true, "-1.20", "cp -120"}, {S::MateIn(3), true, "#3", "mate 3"},
      {S::MateIn(3), false, "#-3", "mate 3"},  {S::MateIn(-2), false, "#2", "mate -2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvalText(c.score, c.whiteToMove), c.eval);
    EXPECT_EQ(ScoreText(c.score), c.file);
    // Reading the text back must give the same score, or a saved analysis would change when
    // loaded.
    S read;
    ASSERT_TRUE(ParseScoreText(c.file, read)) << c.file;
    EXPECT_EQ(read, c.score);
  }
  S unused;
  // Covers a missing kind or number, trailing letters, an unknown kind, a number out of range and
  // a second space.
  for (const char* bad : {"", "cp", "cp ", "cp 1x", "mate", "pawns 3", "cp 9999999", "cp  3"})
    EXPECT_FALSE(ParseScoreText(bad, unused)) << bad;
}

}  // namespace
}  // namespace tabulim
