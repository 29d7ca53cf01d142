// Thinking on the player's time: the replies are those of the game without it, and every
// change of the position ends it at once with nothing delivered late.

#include "thinking_fixture.h"

#include "board/engine/engine.h"
#include "board/engine/search_depth_rule.h"
#include "board/model/fen.h"
#include "board/thinking/ponder.h"
#include "board/uci/uci_moves.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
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

BoardPosition Now(const ChessModel& m) {
  return BoardPosition::Read(m.Cells(), m.WhiteToMove(), m.CastlingAllowed(), m.EnPassant());
}

BoardPosition After(const ChessModel& model, const LegalMove& move) {
  ChessModel scratch;
  scratch.SetRepetitionFreeze(false);
  scratch.SetPosition(model.Position());
  scratch.SetWhiteToMove(model.WhiteToMove());
  scratch.SetCastlingAllowed(model.CastlingAllowed());
  scratch.SetEnPassant(model.EnPassant());
  scratch.SetPromotionPiece(move.promotion == '\0' ? 'q' : move.promotion);
  EXPECT_TRUE(scratch.PerformMove(move.from, move.to));
  return Now(scratch);
}

// The player's move that leads to `wanted`, if any.
std::optional<LegalMove> MoveTo(const ChessModel& model, const std::function<bool(const BoardPosition&)>& wanted) {
  for (const LegalMove& move : model.LegalMoves()) {
    if (wanted(After(model, move))) return move;
  }
  return std::nullopt;
}

struct PlayedGame {
  std::vector<std::string> moves;  // with the depth of each computer move
  std::vector<LegalMove> playerMoves;
  std::uint64_t hits = 0;
  std::uint64_t takenOver = 0;
  std::uint64_t handedOver = 0;
  int readyTurns = 0;  // turns whose move had been searched or was being searched
};

// How the computer thinks on the player's time in a game.
struct PonderWay {
  int threads = 1;
  // False: as for a user who may not give a thread its priority back.
  bool restorable = true;
};

// A game against the computer as the main window plays it: after every move the depths are
// drawn by the level's rule, one move ahead, from a seeded generator. With pondering the
// player plays in turn a move already searched (the first move too, searched before it), the
// move being searched, and one by list position; without, he replays `script`, the moves of
// the game with it.
PlayedGame PlayGame(std::optional<PonderWay> pondering, unsigned seed, const std::vector<LegalMove>& script = {}) {
  constexpr int kLevel = 3;
  constexpr int kTurns = 12;
  ChessModel model;
  ThinkingControl control(model);
  control.SetPonderingOn(pondering.has_value());
  control.SetPonderThreads(pondering ? pondering->threads : 1);
  std::mt19937 generator(seed);
  const RandomSource random = [&](int n) {
    return n <= 0 ? 0 : static_cast<int>(generator() % static_cast<unsigned>(n));
  };
  SearchDepthDraws draws;
  // The computer's first replies are at the level.
  int ponderDepth = kLevel;
  control.SetPonderDepth(ponderDepth);
  PlayedGame game;
  model.OnLegalMove = [&](ChessModel& m, Square from, Square to) {
    const bool computer = m.WhiteToMove();  // the computer plays black; the side has changed
    game.moves.push_back(MoveText(from, to) + (computer ? "/" + std::to_string(control.SearchDepth()) : ""));
    std::vector<std::string> lines;
    m.GetMoveList(lines);
    const int count = static_cast<int>(lines.size());
    control.SetSearchDepth(draws.Next(kLevel, count, false, false, random));
    ponderDepth = draws.Upcoming(kLevel, count + 1, false, false);
    control.SetPonderDepth(ponderDepth);
  };
  control.SetSearchDepth(kLevel);
  control.SetComputerPlaysBlack(true);
  control.StartThinking();
  Ponderer& ponderer = *control.GetPonderer();
  ponderer.SetIdleClass(false);  // the idle class gets no time on a loaded machine
  if (pondering) ponderer.SetPriorityRestorable(pondering->restorable);
  for (int turn = 0; turn < kTurns && model.HasLegalMove(); ++turn) {
    std::optional<LegalMove> move;
    if (!pondering) {
      if (static_cast<std::size_t>(turn) >= script.size()) break;
      move = script[static_cast<std::size_t>(turn)];
    } else if (turn % 3 == 0) {
      EXPECT_TRUE(WaitProcessingEvents(
          [&] {
            return MoveTo(model, [&](const BoardPosition& p) { return ponderer.Ready(p, ponderDepth); }).has_value();
          },
          kLongWaitMs))
          << "a reply searched on the player's time";
      move = MoveTo(model, [&](const BoardPosition& p) { return ponderer.Ready(p, ponderDepth); });
    } else if (turn % 3 == 1) {
      std::optional<BoardPosition> current;
      EXPECT_TRUE(
          WaitProcessingEvents([&] { return (current = ponderer.Current()) || !ponderer.Searching(); }, kLongWaitMs))
          << "a reply being searched on the player's time";
      if (current) move = MoveTo(model, [&](const BoardPosition& p) { return p == *current; });
    }
    if (!move) {
      const auto legal = model.LegalMoves();
      move = legal[static_cast<std::size_t>(turn * 7) % legal.size()];
    } else if (pondering) {
      ++game.readyTurns;
    }
    game.playerMoves.push_back(*move);
    model.SetPromotionPiece(move->promotion == '\0' ? 'q' : move->promotion);
    const std::size_t before = game.moves.size();
    EXPECT_TRUE(model.MakeMove(move->from, move->to)) << MoveText(move->from, move->to);
    if (!model.HasLegalMove()) break;
    EXPECT_TRUE(WaitProcessingEvents([&] { return game.moves.size() == before + 2; }, kLongWaitMs))
        << "the computer's reply";
  }
  control.StopThinking();
  game.hits = ponderer.Hits();
  game.takenOver = ponderer.TakenOver();
  game.handedOver = ponderer.HandedOver();
  EXPECT_EQ(ponderer.RunningThreads(), 0);
  return game;
}

TEST(Pondering, GivesTheSameRepliesAtTheSameDepthsAsTheGameWithout) {
  struct Row {
    PonderWay way;
    unsigned seed;
  };
  const Row rows[] = {
      {{1, true}, 7u}, {{1, true}, 2024u}, {{2, true}, 7u}, {{4, true}, 2024u}, {{2, false}, 99u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.way.threads << " threads, seed " << row.seed
                                      << (row.way.restorable ? "" : ", priority not given back"));
    const PlayedGame with = PlayGame(row.way, row.seed);
    const PlayedGame without = PlayGame(std::nullopt, row.seed, with.playerMoves);
    EXPECT_EQ(with.moves, without.moves);
    EXPECT_EQ(without.hits, 0u);
    // Each of those turns found its reply ready or waited for its search: no search again.
    EXPECT_GE(with.hits, static_cast<std::uint64_t>(with.readyTurns));
    EXPECT_GT(with.readyTurns, 3);
    if (!row.way.restorable) {
      EXPECT_EQ(with.handedOver, with.takenOver);
    }
  }
}

// The player's move is the one being searched on his time, deep: the game waits for that
// search rather than starting its own, and plays what its own would have found. Where the
// search's priority cannot be given back, the same search runs beside it at the game's.
TEST(Pondering, TakesOverTheSearchOfThePlayersMoveUnderWay) {
  constexpr int kDepth = 5;
  for (bool restorable : {true, false}) {
    SCOPED_TRACE(restorable ? "priority given back" : "priority not given back");
    std::vector<std::string> replies[2];
    LegalMove move;
    for (bool pondering : {true, false}) {
      ChessModel model;
      ThinkingControl control(model);
      control.SetPonderingOn(pondering);
      control.SetPonderThreads(2);
      Ponderer& ponderer = *control.GetPonderer();
      ponderer.SetPriorityRestorable(restorable);
      ponderer.SetIdleClass(false);
      std::vector<std::string>& seen = replies[pondering ? 0 : 1];
      model.OnLegalMove = [&](ChessModel& m, Square from, Square to) {
        if (m.WhiteToMove()) seen.push_back(MoveText(from, to));
      };
      control.SetSearchDepth(1);
      control.SetPonderDepth(kDepth);
      control.SetComputerPlaysBlack(true);
      control.StartThinking();
      ASSERT_TRUE(model.MakeMove(Square::D2, Square::D4));
      ASSERT_TRUE(WaitProcessingEvents([&] { return seen.size() == 1; }, kLongWaitMs)) << "the first reply";
      control.SetSearchDepth(kDepth);
      if (pondering) {
        std::optional<BoardPosition> current;
        ASSERT_TRUE(WaitProcessingEvents([&] { return (current = ponderer.Current()).has_value(); }, kLongWaitMs))
            << "a reply being searched on the player's time";
        move = *MoveTo(model, [&](const BoardPosition& p) { return p == *current; });
      }
      ASSERT_TRUE(model.MakeMove(move.from, move.to));
      ASSERT_TRUE(WaitProcessingEvents([&] { return seen.size() == 2; }, kLongWaitMs)) << "the second reply";
      // Found ready or waited for, never searched again; a search of that depth nearly always
      // outlasts the few milliseconds between seeing it under way and the move.
      if (pondering) {
        EXPECT_EQ(ponderer.Hits(), 1u);
        if (!restorable) {
          EXPECT_EQ(ponderer.HandedOver(), ponderer.TakenOver());
        }
      }
      control.StopThinking();
    }
    EXPECT_EQ(replies[0], replies[1]);
  }
}

// Every reply is searched in its turn: the ranking leaves none out and lists none twice,
// promotions to each piece, en passant and castling included; only the expected reply,
// searched before, is skipped. A stop ends it with nothing.
TEST(Pondering, RanksEveryReplyOnceButTheOneSearchedFirst) {
  const char* const kPositions[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1",
      "r3k2r/8/8/8/4pP2/8/6p1/R3K2R b KQkq f3 0 1",
  };
  Engine engine;
  for (const char* fen : kPositions) {
    ChessModel model;
    ASSERT_TRUE(LoadFen(model, fen)) << fen;
    const auto legal = model.LegalMoves();
    const BoardPosition skip = After(model, legal.back());
    const auto ranked = RankReplies(engine, Now(model), skip);
    EXPECT_EQ(ranked.size(), legal.size() - 1) << fen;
    for (std::size_t i = 0; i + 1 < legal.size(); ++i) {
      const BoardPosition reply = After(model, legal[i]);
      EXPECT_EQ(std::count(ranked.begin(), ranked.end(), reply), 1) << fen << " " << UciMoveText(legal[i]);
    }
    EXPECT_EQ(std::count(ranked.begin(), ranked.end(), skip), 0) << fen;
  }
  ChessModel model;
  engine.StopRequested.store(true);
  EXPECT_TRUE(RankReplies(engine, Now(model), std::nullopt).empty());
}

// The threads of this process now.
int ProcessThreads() {
  return static_cast<int>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// While the computer thinks on the player's time on several threads, a take back, a new
// game, opening a game or the end of the control ends it at once: no thread goes on and no
// reply is delivered afterwards.
enum class Change { TakeBack, NewGame, OpenGame, Close };

class PonderStopTest : public ThinkingTest, public ::testing::WithParamInterface<Change> {};

TEST_P(PonderStopTest, EndsAtOnceAndNothingIsDeliveredLate) {
  constexpr int kThreads = 3;
  control->SetPonderThreads(kThreads);
  control->GetPonderer()->SetIdleClass(false);
  control->SetSearchDepth(1);
  control->SetPonderDepth(8);  // far longer than the test
  control->SetComputerPlaysBlack(true);
  control->StartThinking();
  ASSERT_TRUE(model.MakeMove(Square::E2, Square::E4));
  ASSERT_TRUE(WaitFor([&] { return moves.size() == 2; })) << "the computer's reply";
  const Ponderer* ponderer = control->GetPonderer();
  ASSERT_TRUE(WaitFor([&] { return ponderer->FinishedSearches() >= 1 && ponderer->Searched().size() == kThreads; }))
      << "thinking on the player's time on every thread";
  ASSERT_EQ(ponderer->RunningThreads(), kThreads);
  const int threadsWhilePondering = ProcessThreads();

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
    case Change::OpenGame:
      SetUpPosition(kBusyMiddlegame, true);
      expected = kBusyMiddlegame;
      break;
    case Change::Close:
      expected = model.Position();
      control.reset();
      break;
  }
  if (control) {
    EXPECT_FALSE(ponderer->Searching());
    EXPECT_EQ(ponderer->RunningThreads(), 0);
    EXPECT_EQ(ProcessThreads(), threadsWhilePondering - kThreads);
    control->StartThinking();
    const auto cycles = control->WorkerCycles();
    ASSERT_TRUE(WaitFor([&] { return control->WorkerCycles() >= cycles + 3; }));
  } else {
    // The worker and every pondering thread have ended.
    EXPECT_EQ(ProcessThreads(), threadsWhilePondering - kThreads - 1);
    // A hand-back posted before the end must not run.
    ASSERT_TRUE(WaitForPostedEvents());
  }
  EXPECT_EQ(moves.size(), 2u);
  EXPECT_EQ(model.Position(), expected);
  EXPECT_TRUE(model.WhiteToMove());
}

std::string ChangeName(const ::testing::TestParamInfo<Change>& info) {
  constexpr const char* kNames[] = {"TakeBack", "NewGame", "OpenGame", "Close"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Changes, PonderStopTest,
                         ::testing::Values(Change::TakeBack, Change::NewGame, Change::OpenGame, Change::Close),
                         ChangeName);

}  // namespace
}  // namespace tabulim::testing
