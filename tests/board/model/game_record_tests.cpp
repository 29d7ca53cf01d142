// The game record: stepping back and forward, the move list and long games.
#include "long_game.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

using testing::Play;

// Exercises the record a ChessModel keeps of its game. An entry is named by move number and side
// to move and holds the position before that half-move, so after e2e4 e7e5 the entries are (1,
// white), (1, black) and (2, white). TakeBackMove, ForwardMove and GotoMove move along these
// entries without shortening the game; playing a new move from an earlier entry cuts off what
// followed. The move list and the repetition count read the same record, so entries left over from
// an earlier game must not leak into either.
std::vector<std::string> MoveList(const ChessModel& m) {
  std::vector<std::string> list;
  m.GetMoveList(list);
  return list;
}

// Black's moves carry no number in the list; these fourteen blanks stand in front of them instead.
const std::string k14(14, ' ');

TEST(Navigation, NothingToStepThroughAfterNewGame) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "e2e4 e7e5"));
  m.NewGame();
  EXPECT_FALSE(m.TakeBackMove());
  EXPECT_FALSE(m.ForwardMove());
  // Even entry 1 is refused here, because a game without moves offers nowhere to go.
  EXPECT_FALSE(m.GotoMove(1, true));
  EXPECT_TRUE(MoveList(m).empty());
  EXPECT_EQ(m.Position(), kStartPosition);
}

TEST(Navigation, BackAndForwardOverTheFirstMove) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "e2e4"));
  const std::string after = m.Position();
  ASSERT_TRUE(m.TakeBackMove());
  EXPECT_EQ(m.Position(), kStartPosition);
  EXPECT_TRUE(m.WhiteToMove());
  EXPECT_EQ(m.CurrentMove(), 1);
  EXPECT_EQ(m.EnPassant(), Square::None);
  EXPECT_FALSE(m.TakeBackMove());
  ASSERT_TRUE(m.ForwardMove());
  EXPECT_EQ(m.Position(), after);
  // The en passant square belongs to the entry: it was gone at the start position and returns with
  // the step forward.
  EXPECT_EQ(m.EnPassant(), Square::E3);
  EXPECT_FALSE(m.WhiteToMove());
  EXPECT_FALSE(m.ForwardMove());
}

TEST(Navigation, GotoAcceptsExactlyTheGamesEntries) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "e2e4 e7e5"));
  const std::string end = m.Position();
  // The last entry is (2, white), so (2, black) lies just one half-move past the end. Zero and
  // negative numbers must be refused as well, and no refusal may shift the position.
  EXPECT_FALSE(m.GotoMove(2, false));
  EXPECT_FALSE(m.GotoMove(3, true));
  EXPECT_FALSE(m.GotoMove(0, false));
  EXPECT_FALSE(m.GotoMove(-5, true));
  EXPECT_EQ(m.Position(), end);
  ASSERT_TRUE(m.GotoMove(1, true));
  EXPECT_EQ(m.Position(), kStartPosition);
  ASSERT_TRUE(m.GotoMove(2, true));
  EXPECT_EQ(m.Position(), end);
  EXPECT_EQ(m.LastMove(), 2);
}

TEST(Navigation, CastlingRightsComeBackWithThePosition) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "e2e4 e7e5 e1e2"));
  EXPECT_FALSE(m.CastlingAllowed().Contains(CanStillCastle::WhiteKingSide));
  ASSERT_TRUE(m.TakeBackMove());
  EXPECT_TRUE(m.CastlingAllowed().Contains(CanStillCastle::WhiteKingSide));
  EXPECT_TRUE(m.CastlingAllowed().Contains(CanStillCastle::WhiteQueenSide));
}

TEST(Navigation, NewMoveAfterSteppingBackCutsTheGame) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "e2e4 e7e5 g1f3 b8c6"));
  ASSERT_TRUE(m.TakeBackMove());
  ASSERT_TRUE(m.TakeBackMove());
  // The list still runs to the end of the game.
  EXPECT_EQ(MoveList(m).size(), 4u);
  // Two steps back lead to (2, white). The new move is stored there, so g1f3 and b8c6 vanish and
  // the list shrinks from four lines to three.
  ASSERT_TRUE(Play(m, "d2d4"));
  EXPECT_FALSE(m.ForwardMove());
  EXPECT_EQ(MoveList(m), (std::vector<std::string>{"1. E2-E4", k14 + "E7-E5", "2. D2-D4"}));
}

TEST(MoveList, WorkedExampleAppendsAfterExistingLines) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "e2e4"));
  EXPECT_EQ(MoveList(m), std::vector<std::string>{"1. E2-E4"});
  ASSERT_TRUE(Play(m, "e7e5 g1f3 b8c6 f1b5"));
  // GetMoveList appends and does not clear, so a caller that wants only the game must pass an
  // empty vector.
  std::vector<std::string> list{"earlier"};
  m.GetMoveList(list);
  EXPECT_EQ(list,
            (std::vector<std::string>{"earlier", "1. E2-E4", k14 + "E7-E5", "2. G1-F3", k14 + "B8-C6", "3. F1-B5"}));
  m.NewGame();
  // These 19 half-moves end with White's tenth move. White's move n has index 2 * (n - 1), so
  // index 16 is move 9, and the number is not padded when it grows to two digits.
  ASSERT_TRUE(
      Play(m, "h2h3 h7h6 g2g3 g7g6 f2f3 f7f6 e2e3 e7e6 d2d3 d7d6 c2c3 c7c6 b2b3 b7b6 h3h4 h6h5 g3g4 g6g5 a2a3"));
  EXPECT_EQ(MoveList(m).back(), "10. A2-A3");
  EXPECT_EQ(MoveList(m)[16], "9. G3-G4");
  // Castling is written as the king's move.
  ASSERT_TRUE(LoadFen(m, "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1"));
  ASSERT_TRUE(Play(m, "e1g1 e8c8"));
  EXPECT_EQ(MoveList(m), (std::vector<std::string>{"1. E1-G1", k14 + "E8-C8"}));
}

TEST(MoveList, GameBegunWithBlackToMove) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "d2d4 d7d5"));  // leaves entries that must not show through
  ASSERT_TRUE(LoadFen(m, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
  // Loading a position with Black to move does not change FirstWhite yet; Black's first move does.
  EXPECT_TRUE(m.FirstWhite());
  ASSERT_TRUE(Play(m, "e7e5 g1f3"));
  EXPECT_FALSE(m.FirstWhite());
  // White's missing half of move 1 gets a placeholder line, which keeps the following numbers in
  // step.
  EXPECT_EQ(MoveList(m), (std::vector<std::string>{"1.  ...   ", k14 + "E7-E5", "2. G1-F3"}));
  // The game starts at (1, black), so (1, white) is no entry of it, whatever an earlier game left
  // there.
  EXPECT_FALSE(m.GotoMove(1, true));
  ASSERT_TRUE(m.TakeBackMove());
  ASSERT_TRUE(m.TakeBackMove());
  EXPECT_FALSE(m.WhiteToMove());
  EXPECT_EQ(m.EnPassant(), Square::E3);
  EXPECT_FALSE(m.TakeBackMove());
  EXPECT_FALSE(m.IsThreefoldPosition());
  m.NewGame();
  EXPECT_TRUE(m.FirstWhite());
  ASSERT_TRUE(Play(m, "e2e4"));
  EXPECT_EQ(MoveList(m), std::vector<std::string>{"1. E2-E4"});
}

TEST(Repetition, CountsPlacementsOfTheGameOnly) {
  ChessModel m;
  // The knights go out and back. The start placement stands at (1, white), (3, white) and, only
  // after the eighth half-move, (5, white).
  ASSERT_TRUE(Play(m, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1"));
  EXPECT_FALSE(m.IsThreefoldPosition());
  ASSERT_TRUE(Play(m, "f6g8"));
  EXPECT_TRUE(m.IsThreefoldPosition());
  // Stepping back to the second occurrence unfreezes; the third is still recorded ahead.
  ASSERT_TRUE(m.TakeBackMove());
  ASSERT_TRUE(m.TakeBackMove());
  ASSERT_TRUE(m.TakeBackMove());
  EXPECT_FALSE(m.IsThreefoldPosition());
  EXPECT_TRUE(m.HasLegalMove());
  ASSERT_TRUE(m.GotoMove(5, true));
  EXPECT_TRUE(m.IsThreefoldPosition());
  EXPECT_FALSE(m.HasLegalMove());
  // A new game does not count the old one's placements.
  m.NewGame();
  // This game reaches the start placement twice. The old game's third one at (5, white) lies
  // beyond the current entry and must stay out of the count.
  ASSERT_TRUE(Play(m, "g1f3 g8f6 f3g1 f6g8"));
  EXPECT_FALSE(m.IsThreefoldPosition());
}

// 310 moves: the record grows, every entry can be revisited, and the list is complete.
TEST(LongGame, PlaysStepsBackAndListsBeyondThreeHundredMoves) {
  ChessModel m;
  std::vector<std::string> positions{m.Position()};
  const auto moves = testing::PlayLongGame(m, 620);
  // The generator may stop early, so the length is asserted before fixed indices are used. 620
  // half-moves are 310 full moves, which leaves White to play move 311.
  ASSERT_EQ(moves.size(), 620u);
  EXPECT_EQ(m.CurrentMove(), 311);
  EXPECT_EQ(m.LastMove(), 311);
  const auto list = MoveList(m);
  ASSERT_EQ(list.size(), 620u);
  // Index 598 is 2 * (300 - 1), White's move 300. Indices 618 and 619 are the two halves of move
  // 310.
  EXPECT_EQ(list[598].substr(0, 5), "300. ");
  EXPECT_EQ(list[619].substr(0, 14), k14);
  EXPECT_EQ(list[618], "310. " + SquareName(moves[618].first) + "-" + SquareName(moves[618].second));

  const std::string end = m.Position();
  int back = 0;
  while (m.TakeBackMove()) ++back;
  EXPECT_EQ(back, 620);
  EXPECT_EQ(m.Position(), kStartPosition);
  int forward = 0;
  while (m.ForwardMove()) ++forward;
  EXPECT_EQ(forward, 620);
  EXPECT_EQ(m.Position(), end);
  // Replaying the same moves from the start reproduces every step.
  ChessModel replay;
  for (const auto& [o, n] : moves) ASSERT_TRUE(replay.PerformMove(o, n));
  EXPECT_EQ(replay.Position(), end);
}

}  // namespace
}  // namespace tabulim
