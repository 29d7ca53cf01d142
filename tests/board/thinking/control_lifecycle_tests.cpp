// Properties, design mode and destruction of the thinking control.

#include "thinking_fixture.h"

#include <QElapsedTimer>

#include <string>

namespace tabulim::testing {
namespace {

using ControlTest = ThinkingTest;

// The cases run in order on one control, so each write also has to replace the value left by the
// one before: after 7 and 8 are kept as written, 100 reads back as 8.
TEST_F(ControlTest, SearchDepthIsClampedToOneToEight) {
  EXPECT_EQ(control->SearchDepth(), 1);
  const struct {
    int written;
    int read;
  } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {5, 5}, {7, 7}, {8, 8}, {100, 8}};
  for (const auto& c : cases) {
    control->SetSearchDepth(c.written);
    EXPECT_EQ(control->SearchDepth(), c.read) << "written " << c.written;
  }
}

TEST_F(ControlTest, NotThinkingWhileIdleOrCyclingWithoutAComputerSide) {
  EXPECT_TRUE(control->HasWorker());
  EXPECT_TRUE(control->WorkerParked());
  EXPECT_FALSE(control->Thinking());
  // Runs all events posted so far, then requires a parked worker and a cycle count still at 0.
  EXPECT_TRUE(StaysParked(*control, 0)) << "no cycle before the first StartThinking";

  control->StartThinking();
  // The worker goes on cycling with no side to play for, so the cycle count shows that it runs
  // while Thinking() stays false.
  ASSERT_TRUE(WaitFor([&] { return control->WorkerCycles() >= 5; }));
  EXPECT_FALSE(control->Thinking());
  control->StopThinking();
  // Checked without a wait: StopThinking has to return with the worker already parked.
  EXPECT_TRUE(control->WorkerParked());
  EXPECT_TRUE(model.Halted());
  EXPECT_TRUE(moves.empty());
}

TEST_F(ControlTest, IdleReChecksArePacedAndAStopEndsThePauseAtOnce) {
  control->StartThinking();
  ASSERT_TRUE(WaitFor([&] { return control->WorkerCycles() >= 1; }));
  // Unpaced, idle cycles follow each other within microseconds; paced, the five after
  // this one take four whole pauses. A loaded machine only makes them slower.
  const auto before = control->WorkerCycles();
  QElapsedTimer elapsed;
  elapsed.start();
  ASSERT_TRUE(WaitFor([&] { return control->WorkerCycles() >= before + 5; }));
  // Four pauses in 40 ms asks for at least 10 ms each. There is no upper bound, so a slow machine
  // cannot fail this.
  EXPECT_GE(elapsed.elapsed(), 40);

  // A computer side chosen in the middle of a pause moves without waiting for it.
  control->SetComputerPlaysWhite(true);
  EXPECT_TRUE(WaitFor([&] { return !moves.empty(); }));
}

TEST_F(ControlTest, LoadingKeepsTheWorkerParked) {
  control->SetLoading(true);
  // Choosing a side would normally set the worker going; during loading it must leave the model
  // halted and the cycle count at 0.
  control->SetComputerPlaysWhite(true);
  EXPECT_TRUE(model.Halted());
  EXPECT_TRUE(StaysParked(*control, 0));
  control->SetLoading(false);
  control->StartThinking();
  EXPECT_TRUE(WaitFor([&] { return !moves.empty(); }));
}

TEST(ThinkingDesignMode, HasNoWorkerAndNeverMoves) {
  ChessModel model;
  ThinkingControl control(model, /*designMode=*/true);
  int moves = 0;
  int asked = 0;
  model.OnLegalMove = [&](ChessModel&, Square, Square) { ++moves; };
  control.OnCalculateMove = [&](ChessModel&, Square&, Square&) { ++asked; };
  EXPECT_FALSE(control.HasWorker());
  EXPECT_FALSE(control.Thinking());
  control.SetComputerPlaysWhite(true);
  control.StartHeartbeat();
  control.StopThinking();
  EXPECT_TRUE(model.Halted());
  // Without this move the model would stay halted, and that alone could keep the outside engine
  // from being asked. It also gives black the turn, the side handed to the computer below.
  ASSERT_TRUE(model.MakeMove(Square::E2, Square::E4));  // clears Halted
  control.SetCustomEngine(true);
  control.SetComputerPlaysBlack(true);
  control.CustomEngineCheck();
  ASSERT_TRUE(WaitForHeartbeats(control, 1));
  // The one move counted is the e2-e4 made by the test itself.
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(control.Thinking());
}

// Destroying the control stops the worker for good in whatever state it is.
enum class WorkerState { NeverStarted, Cycling, Searching, Stopped };

class DestructionTest : public ThinkingTest, public ::testing::WithParamInterface<WorkerState> {};

TEST_P(DestructionTest, EndsTheWorkerAndDeliversNothing) {
  // A busy position at depth 8 keeps the search running long enough for the control to be
  // destroyed in the middle of it.
  SetUpPosition(kBusyMiddlegame, true);
  control->SetSearchDepth(8);
  switch (GetParam()) {
    case WorkerState::NeverStarted: break;
    case WorkerState::Cycling:
      control->StartThinking();
      ASSERT_TRUE(WaitFor([&] { return control->WorkerCycles() >= 3; }));
      break;
    case WorkerState::Searching:
      control->StartThinking();
      control->SetComputerPlaysWhite(true);
      ASSERT_TRUE(WaitFor([&] { return control->Thinking(); }));
      break;
    case WorkerState::Stopped:
      control->StartThinking();
      control->SetComputerPlaysWhite(true);
      ASSERT_TRUE(WaitFor([&] { return control->Thinking(); }));
      control->StopThinking();
      break;
  }
  control.reset();
  // A hand-back posted before the end must not run.
  ASSERT_TRUE(WaitForPostedEvents());
  // The handler that fills this list belongs to the model and outlives the control, so a late move
  // would still be recorded.
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(model.Position(), kBusyMiddlegame);
  // The model goes on without thinking hooks.
  EXPECT_TRUE(model.MakeMove(Square::A2, Square::A3));
}

std::string StateName(const ::testing::TestParamInfo<WorkerState>& info) {
  // Indexed by the enum's value: the names must stay in the order of WorkerState.
  constexpr const char* kNames[] = {"NeverStarted", "Cycling", "Searching", "Stopped"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(States, DestructionTest,
                         ::testing::Values(WorkerState::NeverStarted, WorkerState::Cycling, WorkerState::Searching,
                                           WorkerState::Stopped),
                         StateName);

}  // namespace
}  // namespace tabulim::testing
