// A delivered move that ends the game: its handler's StopThinking cannot wait for
// the worker, yet no later change of the position may overlap a search.

#include "thinking_fixture.h"

#include <ostream>
#include <string>

namespace tabulim::testing {
namespace {

struct GameEndCase {
  const char* name;
  std::string position;  // black to move; its one sensible move ends the game
  bool mate;             // OnMate, otherwise OnDraw
  CastleSet castling;
};

void PrintTo(const GameEndCase& c, std::ostream* os) { *os << c.name; }

class GameEndTest : public ThinkingTest, public ::testing::WithParamInterface<GameEndCase> {};

TEST_P(GameEndTest, HandlerStopReturnsAndNoLaterChangeOverlapsASearch) {
  const GameEndCase& c = GetParam();
  SetUpPosition(c.position, false, c.castling);
  bool handled = false;
  bool guardInHandler = false;
  // What the game control does at a game's end: a new game in which the computer opens.
  auto handler = [&] {
    guardInHandler = model.EndEventGuard();
    control->StopThinking();  // the worker waits for this very move: must not wait for it
    model.NewGame();
    control->SetSearchDepth(8);
    control->SetComputerPlaysWhite(true);
    handled = true;
  };
  if (c.mate) model.OnMate = [&](ChessModel&, Square, Square) { handler(); };
  else model.OnDraw = [&](ChessModel&) { handler(); };
  control->SetSearchDepth(2);
  control->StartThinking();
  control->SetComputerPlaysBlack(true);

  ASSERT_TRUE(WaitFor([&] { return handled; }));
  EXPECT_TRUE(guardInHandler);
  ASSERT_EQ(moves.size(), 1u);
  // The worker is let go after its move and opens the new game with a long search.
  ASSERT_TRUE(WaitFor([&] { return control->Thinking(); }));
  ASSERT_TRUE(model.EndEventGuard()) << "no move since the game's end";

  // Not inside the delivered move: returns only with the worker parked.
  model.NewGame();
  EXPECT_TRUE(control->WorkerParked());
  EXPECT_FALSE(control->Thinking());
  EXPECT_TRUE(StaysParked(*control, control->WorkerCycles()));
  EXPECT_EQ(moves.size(), 1u);
  EXPECT_EQ(model.Position(), std::string(kStartPosition));
}

INSTANTIATE_TEST_SUITE_P(Ends, GameEndTest,
                         ::testing::Values(
                             // 1.f3 e5 2.g4: Qh4 mates.
                             GameEndCase{"Mate",
                                         Ranks({"rnbqkbnr", "pppp ppp", "        ", "    p   ", "      P ", "     P  ",
                                                "PPPPP  P", "RNBQKBNR"}),
                                         true, CastleSet::All()},
                             // Taking the rook is black's only move and leaves the kings alone.
                             GameEndCase{"Draw",
                                         Ranks({"k       ", " R      ", "        ", "        ", "        ", "        ",
                                                "        ", "       K"}),
                                         false, CastleSet{}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulim::testing
