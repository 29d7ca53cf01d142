// Search results: mate and stalemate scores, horizon, ties, the kept line, stop.
#include "engine_test_support.h"

#include "board/engine/engine_bench.h"

namespace tabulim::test {
namespace {

struct Result {
  std::string move;
  int score = 0;
  std::uint64_t nodes = 0;
  std::vector<int> depths;
};

Result Search(EngineFixture& f, std::string_view fen, int depth) {
  f.Load(fen, depth);
  Result r;
  f.engine->OnIteration = [&](const SearchIteration& it) {
    r.score = it.score;
    r.depths.push_back(it.depth);
    if (it.pvLength > 0) {
      EXPECT_EQ(it.pv[0], f.engine->PrincipalMove(0));
    }
  };
  f.engine->FindBestMove();
  r.move = engine_move::Text(f.engine->PrincipalMove(0));
  r.nodes = f.engine->Nodes();
  return r;
}

TEST(EngineSearch, MateAndStalemateScores) {
  EngineFixture f;
  Engine& mated = f.Load("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(mated.AlphaBeta(-10000, 10000, 2), -10000);
  EXPECT_EQ(mated.CaptureSearch(-10000, 10000), -10000);

  Engine& stalemated = f.Load("7k/8/6QK/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(stalemated.AlphaBeta(-10000, 10000, 2), 0);

  // Mate one ply below the root: 10000 - 1 for the mating side.
  const Result r = Search(f, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
  EXPECT_EQ(r.move, "a1a8");
  EXPECT_EQ(r.score, 9999);
}

TEST(EngineSearch, DepthOneAnswersEachRootMoveWithCapturesOnly) {
  // Taking the knight opens the back rank to a quiet mate that depth 1 cannot see.
  const char* fen = "3r2k1/5ppp/8/n7/8/8/5PPP/R5K1 w - - 0 1";
  EngineFixture f;
  const Result one = Search(f, fen, 1);
  EXPECT_EQ(one.move, "a1a5");
  const Result two = Search(f, fen, 2);
  EXPECT_NE(two.move, "a1a5");
  EXPECT_GT(two.score, -9000);
  EXPECT_EQ(two.depths, (std::vector<int>{1, 2}));
}

TEST(EngineSearch, FirstOfEqualMovesStays) {
  // Kd2, Ke2 and Kf2 all score 5; they are generated in that order.
  EngineFixture f;
  const Result r = Search(f, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1);
  EXPECT_EQ(r.move, "e1d2");
  EXPECT_EQ(r.score, 5);
}

TEST(EngineSearch, CheckExtendsTheDepthAndTheHistoryCountsIt) {
  EngineFixture f;
  Engine& e = f.Load("k3r3/8/8/8/8/8/8/4K3 w - - 0 1");
  e.AlphaBeta(-10000, 10000, 1);
  const std::uint32_t best = e.PrincipalMove(0);
  EXPECT_EQ(e.HistoryAt(engine_move::Origin(best), engine_move::Destination(best)), 2);
  // The reply below the extended root was searched full width, so the line has two moves.
  EXPECT_EQ(e.PrincipalLength(), 2);
}

TEST(EngineSearch, SameInputsGiveSameMoveScoreAndNodes) {
  const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  EngineFixture a, b;
  const Result ra = Search(a, fen, 4);
  const Result rb = Search(b, fen, 4);
  EXPECT_EQ(ra.move, rb.move);
  EXPECT_EQ(ra.score, rb.score);
  EXPECT_EQ(ra.nodes, rb.nodes);
  EXPECT_EQ(ra.depths, (std::vector<int>{1, 2, 3, 4}));

  // The kept line changes the order of the next search, not its move.
  const Result again = Search(a, fen, 4);
  EXPECT_EQ(again.move, ra.move);
  EXPECT_EQ(again.score, ra.score);
  EXPECT_NE(again.nodes, ra.nodes);
  a.engine->ClearPrincipalVariation();
  EXPECT_EQ(Search(a, fen, 4).nodes, ra.nodes);
}

// The carried state is all one search leaves to the next: an engine given another's
// carried state searches as that one does, whatever else its tables hold from before
// (searches of other positions, one stopped half way).
TEST(EngineSearch, TheCarriedStateIsAllThatOneSearchLeavesTheNext) {
  const char* first = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  const char* next = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4";
  const char* other = "r4rk1/1b2qppp/p2bpn2/1p6/3N4/P1N1P3/1P2BPPP/R2Q1RK1 w - - 0 15";
  EngineFixture a, b;
  Search(a, first, 4);
  Search(b, other, 5);
  b.engine->SetNodeLimit(3000);
  Search(b, first, 6);
  b.engine->SetNodeLimit(~std::uint64_t{0});
  b.engine->StopRequested.store(false);

  Engine::CarriedState carried, fromA, fromB;
  a.engine->SaveCarried(carried);
  b.engine->SaveCarried(fromB);
  ASSERT_FALSE(carried == fromB);
  b.engine->RestoreCarried(carried);
  for (int depth : {3, 5}) {
    const Result ra = Search(a, next, depth);
    const Result rb = Search(b, next, depth);
    EXPECT_EQ(ra.move, rb.move) << depth;
    EXPECT_EQ(ra.score, rb.score) << depth;
    EXPECT_EQ(ra.nodes, rb.nodes) << depth;
    a.engine->SaveCarried(fromA);
    b.engine->SaveCarried(fromB);
    EXPECT_TRUE(fromA == fromB) << depth;
  }
}

// Move, score, node count and line of middlegame searches, fresh and again with
// the kept line: any change to generation, ordering, legality or evaluation shows.
TEST(EngineSearch, MiddlegameSearchesArePinned) {
  const struct {
    const char* fen;
    const char* line;
    int score;
    std::uint64_t freshNodes;
    std::uint64_t againNodes;
  } cases[] = {
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
       "b1c3 f8c5 d2d3 f6g4 h1f1 g4f2 f1f2 c5f2 e1f2", 14, 308345, 309465},
      {"r4rk1/1b2qppp/p2bpn2/1p6/3N4/P1N1P3/1P2BPPP/R2Q1RK1 w - - 0 15", "c3b5 d6e5 a1c1 f8d8 e2d3", 120, 524842,
       528057},
  };
  for (const auto& c : cases) {
    EngineFixture f;
    for (std::uint64_t nodes : {c.freshNodes, c.againNodes}) {
      const Result r = Search(f, c.fen, 5);
      std::string line;
      for (int i = 0; i < f.engine->PrincipalLength(); ++i)
        line += (i ? " " : "") + engine_move::Text(f.engine->PrincipalMove(i));
      EXPECT_EQ(line, c.line) << c.fen;
      EXPECT_EQ(r.score, c.score) << c.fen;
      EXPECT_EQ(r.nodes, nodes) << c.fen;
    }
  }
}

// The total nodes of the bench set: the engine's signature.
TEST(EngineSearch, BenchSignature) {
  auto engine = std::make_unique<Engine>();
  std::vector<std::string> firstSearch;
  const std::uint64_t total = RunBench(*engine, [&](const BenchPosition&, const Engine& e) {
    if (firstSearch.empty()) firstSearch = {std::to_string(e.Nodes()), engine_move::Text(e.PrincipalMove(0))};
  });
  EXPECT_EQ(total, 6579471u);
  EXPECT_EQ(firstSearch, (std::vector<std::string>{"368052", "e2e4"}));
}

TEST(EngineSearch, NoLegalMoveLeavesThePreviousBestMove) {
  EngineFixture f;
  const Result first = Search(f, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 2);
  const Result mated = Search(f, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 2);
  EXPECT_EQ(mated.move, first.move);
  EXPECT_EQ(mated.score, -10000);
}

TEST(EngineSearch, StopRequestUnwindsAtOnce) {
  EngineFixture f;
  Engine& e = f.Load("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 5);
  e.StopRequested = true;
  EXPECT_EQ(e.AlphaBeta(-10000, 10000, 3), 0);
  bool reported = false;
  e.OnIteration = [&](const SearchIteration&) { reported = true; };
  e.FindBestMove();
  EXPECT_EQ(e.Nodes(), 0u);
  EXPECT_FALSE(reported);
}

}  // namespace
}  // namespace tabulim::test

namespace tabulim::test {
namespace {

// Lines that would run past the ply tables or the move stack end in Evaluate;
// short of those ends nothing changes.
TEST(EngineSearch, TablesBoundTheLineWithoutChangingResultsShortOfTheirEnds) {
  const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8";
  EngineFixture f;
  Engine& e = f.Load(fen);
  const int atRoot = e.AlphaBeta(-10000, 10000, 3);

  f.Load(fen);
  e.StartAt(20, 1500);
  EXPECT_EQ(e.AlphaBeta(-10000, 10000, 3), atRoot);
  EXPECT_EQ(e.Ply(), 20);

  const struct {
    int ply;
    int firstIndex;
  } ends[] = {{Engine::kMaxPly - 1, 0},
              {Engine::kMaxPly - 3, 0},
              {0, Engine::kMoveStackSize - 10},
              {30, Engine::kMoveStackSize}};
  for (const auto& end : ends) {
    f.Load(fen);
    e.StartAt(end.ply, end.firstIndex);
    const int score = e.AlphaBeta(-10000, 10000, 4);
    EXPECT_GT(score, -10000);
    EXPECT_LT(score, 10000);
    EXPECT_EQ(e.Ply(), end.ply);
    f.Load(fen);
    e.StartAt(end.ply, end.firstIndex);
    e.CaptureSearch(-10000, 10000);
    EXPECT_EQ(e.Ply(), end.ply);
  }
}

}  // namespace
}  // namespace tabulim::test
