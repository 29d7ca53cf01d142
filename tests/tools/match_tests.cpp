// The match runner's judge and rating: game ends by the rules of chess, move text,
// and the estimate with its interval.
#include "game_judge.h"
#include "rating.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace tabulim {
namespace {

struct GameCase {
  const char* moves;
  GameEnd end;
  const char* lastSan;
  const char* fen = nullptr;  // the start position when none
};

TEST(GameJudge, EndsGamesByTheRulesOfChess) {
  const GameCase cases[] = {
      {"f2f3 e7e5 g2g4 d8h4", GameEnd::BlackMates, "Qh4#"},
      {"e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7", GameEnd::WhiteMates, "Qxf7#"},
      // The start position a third time, with the same side to move.
      {"g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", GameEnd::Repetition, "Ng8"},
      {"e2e4 d7d5 e4d5", GameEnd::None, "exd5"},
      // Either knight could go to d2.
      {"g1f3 a7a6 d2d3 a6a5 b1d2", GameEnd::None, "Nbd2"},
      {"e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1", GameEnd::None, "O-O"},
      {"e6f7", GameEnd::Stalemate, "Qf7", "7k/8/4Q1K1/8/8/8/8/8 w - - 0 1"},
      // The hundredth half-move without a capture or a pawn move; a pawn move starts the count again.
      {"g1g2", GameEnd::FiftyMoves, "Rg2", "7k/8/8/8/8/8/P7/K5R1 w - - 99 80"},
      {"a2a3", GameEnd::None, "a3", "7k/8/8/8/8/8/P7/K5R1 w - - 99 80"},
      {"g1g2 h8h7", GameEnd::FiftyMoves, "Kh7", "7k/8/8/8/8/8/P7/K5R1 w - - 98 80"},
      // A lone knight cannot mate; two can, with help.
      {"c3d5", GameEnd::DeadPosition, "Nxd5", "7k/8/8/3r4/8/2N5/8/K7 w - - 0 1"},
      {"c3d5", GameEnd::None, "Nxd5", "7k/8/8/3r4/8/2N5/8/K5N1 w - - 0 1"},
      // Bishops all on squares of one colour.
      {"c1h6", GameEnd::DeadPosition, "Bxh6", "7k/8/7p/8/8/8/8/K1B1b3 w - - 0 1"},
  };
  for (const GameCase& c : cases) {
    const auto start = ParseFen(c.fen ? c.fen : kStartFen);
    ASSERT_TRUE(start) << c.fen;
    GameJudge judge(*start);
    std::istringstream in(c.moves);
    std::string san;
    for (std::string m; in >> m;) {
      const auto played = judge.Play(m);
      ASSERT_TRUE(played) << c.moves << ": " << m;
      san = *played;
    }
    EXPECT_EQ(judge.End(), c.end) << c.moves;
    EXPECT_EQ(san, c.lastSan) << c.moves;
  }
  GameJudge judge;
  EXPECT_FALSE(judge.Play("e2e5"));
  EXPECT_FALSE(judge.Play("e7e5"));
  EXPECT_EQ(ResultText(GameEnd::Stalemate), "1/2-1/2");
}

TEST(Rating, EstimateIntervalAndBounds) {
  // Half the points against one rating: that rating, within the usual margin for 20 games.
  std::vector<RatedResult> even;
  for (int i = 0; i < 20; ++i) even.push_back({1500, i % 2 ? 1.0 : 0.0});
  const RatingEstimate e = EstimateRating(even);
  ASSERT_TRUE(e.elo);
  EXPECT_NEAR(*e.elo, 1500, 0.5);
  EXPECT_NEAR(e.margin95, 1.96 * 400 / std::log(10.0) / std::sqrt(5.0), 0.5);

  // Three quarters of the points: about 191 above.
  std::vector<RatedResult> better;
  for (int i = 0; i < 20; ++i) better.push_back({1500, i % 4 ? 1.0 : 0.0});
  EXPECT_NEAR(*EstimateRating(better).elo, 1500 + 400 * std::log10(3.0), 0.5);

  // Nothing scored: only a bound below the opponent.
  const RatingEstimate lost = EstimateRating(std::vector<RatedResult>(20, {1350, 0.0}));
  EXPECT_FALSE(lost.elo);
  ASSERT_TRUE(lost.bound);
  EXPECT_LT(*lost.bound, 1350);
}

}  // namespace
}  // namespace tabulim
