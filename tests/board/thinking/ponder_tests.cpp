// Thinking on the player's time: the replies are those of the game without it, and every
// change of the position ends it at once with nothing delivered late.

#include "thinking_fixture.h"

#include "board/engine/engine.h"
#include "board/engine/search_depth_rule.h"
#include "board/thinking/ponder.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tabulim::testing {
namespace {

std::string MoveText(Square from, Square to) {
  auto name = [](Square s) {
    return std::string{static_cast<char>('a' + FileOf(s) - 1), static_cast<char>('0' + RankOf(s))};
  };
  return name(from) + name(to);
}

// The move the searches on the player's time try second: the best of a quick search.
LegalMove QuickBest(const ChessModel& model) {
  int depth = 3;
  Engine engine;
  engine.SetLinks({model.Cells(), &model.WhiteToMoveRef(), &model.CastlingRef(), &model.EnPassantRef(), &depth});
  engine.ClearPrincipalVariation();
  engine.FindBestMove();
  const std::uint32_t m = engine.PrincipalMove(0);
  return {SquareFromOrd(engine_move::Origin(m) + 1), SquareFromOrd(engine_move::Destination(m) + 1), 'q'};
}

struct PlayedGame {
  std::vector<std::string> moves;  // with the depth of each computer move
  std::uint64_t hits = 0;
  int readyTurns = 0;  // turns on which the player's move had been searched
};

// A game against the computer as the main window plays it: after every move the depth of
// the next reply is drawn by the level's rule from a seeded generator. On even turns the
// player plays a move the searches on his time try early, and waits for them to get
// there; on odd turns a move by list position, whatever was searched.
PlayedGame PlayGame(bool pondering, unsigned seed) {
  constexpr int kLevel = 3;
  constexpr int kTurns = 12;
  ChessModel model;
  ThinkingControl control(model);
  control.SetPonderingOn(pondering);
  const int deepest = DeepestSearchDepth(kLevel, false, false);
  control.SetPonderDepth(deepest);
  std::mt19937 generator(seed);
  const RandomSource random = [&](int n) {
    return n <= 0 ? 0 : static_cast<int>(generator() % static_cast<unsigned>(n));
  };
  PlayedGame game;
  model.OnLegalMove = [&](ChessModel& m, Square from, Square to) {
    const bool computer = m.WhiteToMove();  // the computer plays black; the side has changed
    game.moves.push_back(MoveText(from, to) + (computer ? "/" + std::to_string(control.SearchDepth()) : ""));
    std::vector<std::string> lines;
    m.GetMoveList(lines);
    control.SetSearchDepth(ChooseSearchDepth(kLevel, static_cast<int>(lines.size()), false, false, random));
  };
  control.SetSearchDepth(kLevel);
  control.SetComputerPlaysBlack(true);
  control.StartThinking();
  const Ponderer& ponderer = *control.GetPonderer();
  for (int turn = 0; turn < kTurns && model.HasLegalMove(); ++turn) {
    LegalMove move;
    if (turn % 2 == 0) {
      move = QuickBest(model);
      if (pondering && turn > 0) {
        // The first two replies searched to the deepest depth.
        EXPECT_TRUE(WaitProcessingEvents(
            [&] { return ponderer.FinishedSearches() >= 2 * deepest || !ponderer.Searching(); }, kLongWaitMs))
            << "searches on the player's time";
        ++game.readyTurns;
      }
    } else {
      const auto legal = model.LegalMoves();
      move = legal[static_cast<std::size_t>(turn * 7) % legal.size()];
    }
    model.SetPromotionPiece(move.promotion == '\0' ? 'q' : move.promotion);
    const std::size_t before = game.moves.size();
    EXPECT_TRUE(model.MakeMove(move.from, move.to)) << MoveText(move.from, move.to);
    if (!model.HasLegalMove()) break;
    EXPECT_TRUE(WaitProcessingEvents([&] { return game.moves.size() == before + 2; }, kLongWaitMs))
        << "the computer's reply";
  }
  control.StopThinking();
  game.hits = ponderer.Hits();
  return game;
}

TEST(Pondering, GivesTheSameRepliesAtTheSameDepthsAsTheGameWithout) {
  for (unsigned seed : {7u, 2024u}) {
    const PlayedGame without = PlayGame(false, seed);
    const PlayedGame with = PlayGame(true, seed);
    EXPECT_EQ(with.moves, without.moves) << "seed " << seed;
    EXPECT_EQ(without.hits, 0u);
    // Each of those turns found its reply ready: the path that skips the search is taken.
    EXPECT_GE(with.hits, static_cast<std::uint64_t>(with.readyTurns)) << "seed " << seed;
    EXPECT_GT(with.readyTurns, 3);
  }
}

// While the computer thinks on the player's time, a take back, a new game or the end of
// the control ends it at once; no reply is delivered afterwards.
enum class Change { TakeBack, NewGame, Close };

class PonderStopTest : public ThinkingTest, public ::testing::WithParamInterface<Change> {};

TEST_P(PonderStopTest, EndsAtOnceAndNothingIsDeliveredLate) {
  control->SetSearchDepth(1);
  control->SetPonderDepth(8);  // far longer than the test
  control->SetComputerPlaysBlack(true);
  control->StartThinking();
  ASSERT_TRUE(model.MakeMove(Square::E2, Square::E4));
  ASSERT_TRUE(WaitFor([&] { return moves.size() == 2; })) << "the computer's reply";
  const Ponderer* ponderer = control->GetPonderer();
  ASSERT_TRUE(WaitFor([&] { return ponderer->FinishedSearches() >= 1; })) << "thinking on the player's time";
  ASSERT_TRUE(ponderer->Searching());

  std::string expected;
  switch (GetParam()) {
    case Change::TakeBack:
      ASSERT_TRUE(model.GotoMove(1, true));
      expected = std::string(kStartPosition);
      break;
    case Change::NewGame:
      model.NewGame();
      expected = std::string(kStartPosition);
      break;
    case Change::Close:
      expected = model.Position();
      control.reset();
      break;
  }
  if (control) {
    EXPECT_FALSE(ponderer->Searching());
    control->StartThinking();
    const auto cycles = control->WorkerCycles();
    ASSERT_TRUE(WaitFor([&] { return control->WorkerCycles() >= cycles + 3; }));
  } else {
    // A hand-back posted before the end must not run.
    ASSERT_TRUE(WaitForPostedEvents());
  }
  EXPECT_EQ(moves.size(), 2u);
  EXPECT_EQ(model.Position(), expected);
  EXPECT_TRUE(model.WhiteToMove());
}

std::string ChangeName(const ::testing::TestParamInfo<Change>& info) {
  constexpr const char* kNames[] = {"TakeBack", "NewGame", "Close"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Changes, PonderStopTest, ::testing::Values(Change::TakeBack, Change::NewGame, Change::Close),
                         ChangeName);

}  // namespace
}  // namespace tabulim::testing
