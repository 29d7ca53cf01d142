// The outside engine: asked on the GUI thread, again after a failure, never while halted.

#include "thinking_fixture.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tabulim::testing {
namespace {

class CustomEngineTest : public ThinkingTest {
 protected:
  void SetUp() override {
    ThinkingTest::SetUp();
    control->SetCustomEngine(true);
    control->SetComputerPlaysBlack(true);
    control->OnCalculateMove = [this](ChessModel&, Square& from, Square& to) {
      ++asked;
      EXPECT_EQ(from, Square::None);
      EXPECT_EQ(to, Square::None);
      if (whileAsked) whileAsked();
      from = answer.first;
      to = answer.second;
    };
    control->OnCalculationFailed = [this](ChessModel&, Square from, Square to) { failed.push_back({from, to}); };
  }

  std::pair<Square, Square> answer{Square::None, Square::None};
  std::function<void()> whileAsked;
  int asked = 0;
  std::vector<std::pair<Square, Square>> failed;
};

TEST_F(CustomEngineTest, ItsMoveIsPerformedBeforeMakeMoveReturns) {
  answer = {Square::E7, Square::E5};
  ASSERT_TRUE(model.MakeMove(Square::E2, Square::E4));
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(model.PieceAt(Square::E5), 'p');
  EXPECT_TRUE(model.WhiteToMove());
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(control->WorkerParked()) << "the worker is never resumed for an outside engine";
}

// A view whose slide handles events, as a shown board's repaints do.
class EventfulSlide : public BoardViewHooks {
 public:
  std::function<void()> duringSlide;
  void Paint() override {}
  void RedrawSquare(Square) override {}
  void DrawPiece(Square, char) override {}
  void DrawBoardLines() override {}
  void PlacePromotedPiece(Square) override {}
  void RedrawChangedSquares(const std::string&) override {}
  void AnimateMove(Square, Square, int) override { duringSlide(); }
  bool AnimateMoves() const override { return true; }
  int AnimationDelay() const override { return 0; }
  Square DragStartSquare() const override { return Square::None; }
  Square DropSquare() const override { return Square::None; }
};

TEST_F(CustomEngineTest, EventsDuringItsMoveDoNotAskItAgain) {
  EventfulSlide view;
  view.duringSlide = [this] { control->CustomEngineCheck(); };
  model.SetViewHooks(&view);
  answer = {Square::E7, Square::E5};
  // The slide of its own move runs with black still to move: a check there must
  // not start that move a second time.
  ASSERT_TRUE(model.MakeMove(Square::E2, Square::E4));
  EXPECT_EQ(asked, 1);
  answer = {Square::D7, Square::D5};
  ASSERT_TRUE(model.MakeMove(Square::D2, Square::D4));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(moves.size(), 4u);
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(model.PieceAt(Square::E5), 'p');
  EXPECT_EQ(model.PieceAt(Square::D5), 'p');
  EXPECT_TRUE(model.WhiteToMove());
  model.SetViewHooks(nullptr);
}

TEST_F(CustomEngineTest, RefusedMoveIsReportedAndAskedAgainUntilHalted) {
  ASSERT_TRUE(model.MakeMove(Square::E2, Square::E4));
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0], std::make_pair(Square::None, Square::None));
  EXPECT_EQ(moves.size(), 1u);

  control->CustomEngineCheck();  // as after any event the board handles
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(failed.size(), 2u);

  control->SetComputerPlaysWhite(false);  // a StopThinking: halted until the next MakeMove
  EXPECT_TRUE(model.Halted());
  control->CustomEngineCheck();
  control->StartHeartbeat();
  ASSERT_TRUE(WaitForHeartbeats(*control, 2));
  EXPECT_EQ(asked, 2);

  EXPECT_FALSE(model.MakeMove(Square::E2, Square::E4));  // refused, but clears Halted
  EXPECT_EQ(asked, 3);
  // The heartbeat keeps asking while it stays the computer's turn.
  EXPECT_TRUE(WaitFor([&] { return asked >= 5; }));
  EXPECT_EQ(failed.size(), static_cast<std::size_t>(asked));
}

TEST_F(CustomEngineTest, StopWhileAskedDropsTheAnswer) {
  answer = {Square::E7, Square::E5};
  whileAsked = [&] { control->StopThinking(); };  // e.g. a new game chosen meanwhile
  ASSERT_TRUE(model.MakeMove(Square::E2, Square::E4));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(moves.size(), 1u);
  EXPECT_TRUE(failed.empty());
}

TEST_F(CustomEngineTest, CheckIsNotReenteredWhileItsCallRuns) {
  ASSERT_TRUE(model.MakeMove(Square::E2, Square::E4));
  ASSERT_EQ(asked, 1);
  int nested = -1;
  bool first = true;
  whileAsked = [&] {
    if (!std::exchange(first, false)) return;
    const int before = asked;
    control->CustomEngineCheck();  // events handled while the outside engine works
    nested = asked - before;
  };
  control->CustomEngineCheck();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(nested, 0);
}

}  // namespace
}  // namespace tabulim::testing
