// The board, its worker and the mouse together: a dropped move, the computer's
// animated reply, and a game between two computer sides on a shown board.

#include "board_test_support.h"
#include "platform/event_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tabulim {
namespace {

using testing::ShownBoard;

constexpr int kWaitMs = 20000;

TEST(BoardPlay, TheComputerAnswersADroppedMoveWithAnAnimatedMove) {
  ShownBoard<> b;
  std::vector<std::string> moves;
  std::vector<int> slideStepsPerMove;
  int pendingSteps = 0;
  b.board->OnAnimationStep = [&](QPoint, bool) { ++pendingSteps; };
  // A slide runs before its move's events, so its steps belong to the move reported next.
  b.board->OnLegalMove = [&](ChessModel&, Square o, Square n) {
    moves.push_back(SquareName(o) + SquareName(n));
    slideStepsPerMove.push_back(std::exchange(pendingSteps, 0));
  };
  b.board->SetSearchDepth(2);
  b.board->SetComputerPlaysBlack(true);

  b.Drag(b.Centre(Square::E2), b.Centre(Square::E4));
  ASSERT_TRUE(WaitProcessingEvents([&] { return moves.size() == 2; }, kWaitMs));

  EXPECT_EQ(moves[0], "E2E4");
  EXPECT_EQ(slideStepsPerMove[0], 0) << "the dropped move is not animated";
  EXPECT_GT(slideStepsPerMove[1], 0) << "the computer's move slides";
  EXPECT_TRUE(b.board->WhiteToMove());
  EXPECT_FALSE(b.board->Thinking());
  // The reply is drawn where the model put it.
  const Square dest = SquareFromName(moves[1].substr(2, 2));
  EXPECT_TRUE(IsBlackPiece(b.board->PieceAt(dest)));
}

TEST(BoardPlay, TwoComputerSidesPlayOnUntilStopped) {
  ShownBoard<> b;
  int moves = 0;
  b.board->OnLegalMove = [&](ChessModel&, Square, Square) { ++moves; };
  b.board->SetAnimateMoves(false);
  b.board->SetSearchDepth(1);
  b.board->SetComputerPlaysWhite(true);
  b.board->SetComputerPlaysBlack(true);
  ASSERT_TRUE(WaitProcessingEvents([&] { return moves >= 6; }, kWaitMs));
  b.board->StopThinking();
  const int stoppedAt = moves;
  WaitProcessingEvents([] { return false; }, 200);
  EXPECT_EQ(moves, stoppedAt) << "no move after the stop";
  EXPECT_FALSE(b.board->Thinking());
}

}  // namespace
}  // namespace tabulim
