// The worker's life: playing, stopping, no move to play, a new computer side.

#include "thinking_fixture.h"

#include "board/model/chess_types.h"

#include <QTimer>

#include <ostream>
#include <string>
#include <vector>

namespace tabulim::testing {
namespace {

using WorkerCycleTest = ThinkingTest;

TEST_F(WorkerCycleTest, PlaysBothSidesUntilStopped) {
  bool gameOver = false;
  model.OnMate = [&](ChessModel&, Square, Square) { gameOver = true; };
  model.OnDraw = [&](ChessModel&) { gameOver = true; };
  control->SetComputerPlaysWhite(true);
  control->SetComputerPlaysBlack(true);
  control->StartHeartbeat();
  ASSERT_TRUE(WaitFor([&] { return moves.size() >= 12 || gameOver; }));
  control->StopThinking();
  const auto played = moves.size();

  EXPECT_TRUE(control->WorkerParked());
  EXPECT_FALSE(control->Thinking());
  EXPECT_TRUE(StaysParked(*control, control->WorkerCycles()));
  EXPECT_EQ(moves.size(), played) << "a move was delivered after StopThinking returned";
  std::vector<std::string> list;
  model.GetMoveList(list);
  EXPECT_EQ(list.size(), played);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    // White and black in turn, each move recorded where it was played.
    const MoveInfo& entry = model.HistoryEntry(static_cast<int>(i / 2) + 1, i % 2 == 0);
    EXPECT_EQ(entry.OldSq, moves[i].from) << "move " << i;
    EXPECT_EQ(entry.NewSq, moves[i].to) << "move " << i;
  }

  // Thinking again picks up where it stopped.
  control->StartThinking();
  EXPECT_TRUE(WaitFor([&] { return moves.size() > played || gameOver; }));
}

TEST_F(WorkerCycleTest, StartThinkingRunWhileAStopWaitsDoesNotKeepItWaiting) {
  control->SetComputerPlaysWhite(true);
  control->SetComputerPlaysBlack(true);
  control->StartThinking();
  ASSERT_TRUE(WaitFor([&] { return moves.size() >= 2; }));
  // Runs inside the wait below, as any handler of an event might.
  QTimer::singleShot(0, control.get(), [this] { control->StartThinking(); });
  control->StopThinking();
  EXPECT_TRUE(control->WorkerParked());
  const auto played = moves.size();
  EXPECT_TRUE(StaysParked(*control, control->WorkerCycles())) << "the StartThinking run inside the stop";
  EXPECT_EQ(moves.size(), played);
}

// A side that is mated or stalemated has no move: every delivered move is refused,
// the worker keeps cycling, and stopping it still works.
struct NoMoveCase {
  const char* name;
  std::string position;
  bool whiteToMove;
  CastleSet castling;
};

void PrintTo(const NoMoveCase& c, std::ostream* os) { *os << c.name; }

class NoMoveTest : public ThinkingTest, public ::testing::WithParamInterface<NoMoveCase> {};

TEST_P(NoMoveTest, CyclesWithoutChangingAnythingAndStops) {
  const NoMoveCase& c = GetParam();
  SetUpPosition(c.position, c.whiteToMove, c.castling);
  control->SetSearchDepth(3);
  control->StartThinking();
  if (c.whiteToMove) control->SetComputerPlaysWhite(true);
  else control->SetComputerPlaysBlack(true);
  const auto cycles = control->WorkerCycles();
  ASSERT_TRUE(WaitFor([&] { return control->WorkerCycles() >= cycles + 5; }));
  control->StopThinking();
  EXPECT_TRUE(control->WorkerParked());
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(model.Position(), c.position);
  EXPECT_EQ(model.WhiteToMove(), c.whiteToMove);
}

INSTANTIATE_TEST_SUITE_P(Sides, NoMoveTest,
                         ::testing::Values(
                             // After 1.f3 e5 2.g4 Qh4#.
                             NoMoveCase{"WhiteMated",
                                        Ranks({"rnb kbnr", "pppp ppp", "        ", "    p   ", "      Pq", "     P  ",
                                               "PPPPP  P", "RNBQKBNR"}),
                                        true, CastleSet::All()},
                             NoMoveCase{"BlackStalemated",
                                        Ranks({"       k", "     Q  ", "      K ", "        ", "        ", "        ",
                                               "        ", "        "}),
                                        false, CastleSet{}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkerCycleTest, StopDuringSearchDeliversNothing) {
  SetUpPosition(kBusyMiddlegame, true);
  control->SetSearchDepth(8);
  control->StartThinking();
  control->SetComputerPlaysWhite(true);
  ASSERT_TRUE(WaitFor([&] { return control->Thinking(); }));
  control->StopThinking();

  EXPECT_TRUE(control->WorkerParked());
  EXPECT_FALSE(control->Thinking());
  EXPECT_TRUE(StaysParked(*control, control->WorkerCycles()));
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(model.Position(), kBusyMiddlegame);
  EXPECT_TRUE(model.WhiteToMove());

  // The new depth holds for the next search only; that search is delivered.
  control->SetSearchDepth(1);
  control->StartThinking();
  ASSERT_TRUE(WaitFor([&] { return !moves.empty(); }));
  EXPECT_FALSE(model.WhiteToMove());
}

// A worker that does not park within the stop's bound is reported and not waited for; what
// it was searching is never delivered, and a start asked for meanwhile runs once it parks.
TEST_F(WorkerCycleTest, AWorkerMissingTheStopsBoundIsReportedAndDeliversNothingLate) {
  SetUpPosition(kBusyMiddlegame, true);
  control->SetSearchDepth(8);
  control->StartThinking();
  control->SetComputerPlaysWhite(true);
  ASSERT_TRUE(WaitFor([&] { return control->Thinking(); }));
  int reports = 0;
  control->OnWorkerLate = [&] { ++reports; };
  control->SetParkBound(0);  // it cannot have parked: that takes an event of this thread
  control->StopThinking();
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(control->LateParks(), 1u);

  control->SetSearchDepth(1);
  control->StartThinking();
  ASSERT_TRUE(WaitFor([&] { return !moves.empty(); })) << "the search started once the worker parked";
  EXPECT_EQ(moves.size(), 1u);
  EXPECT_FALSE(model.WhiteToMove());
  EXPECT_EQ(reports, 1);
}

TEST_F(WorkerCycleTest, ComputerPlaysBlackWrittenWhileBlackToMoveMakesItMove) {
  control->StartHeartbeat();
  ASSERT_TRUE(model.MakeMove(Square::E2, Square::E4));
  const auto cycles = control->WorkerCycles();
  ASSERT_TRUE(WaitFor([&] { return control->WorkerCycles() >= cycles + 3; }));
  EXPECT_EQ(moves.size(), 1u) << "nobody plays black yet";
  EXPECT_FALSE(control->Thinking());

  control->SetComputerPlaysBlack(true);
  ASSERT_TRUE(WaitFor([&] { return moves.size() == 2; }));
  EXPECT_TRUE(IsBlackPiece(model.PieceAt(moves[1].to)));
  EXPECT_TRUE(model.WhiteToMove());
  // The cycle after the one that delivered black's move has checked white's turn to its end.
  const auto afterMove = control->WorkerCycles();
  ASSERT_TRUE(WaitFor([&] { return control->WorkerCycles() >= afterMove + 2; }));
  EXPECT_EQ(moves.size(), 2u) << "the computer does not play white";
}

}  // namespace
}  // namespace tabulim::testing
