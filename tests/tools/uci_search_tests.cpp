// The engine's commands in the UCI front: go depth, go perft, the Depth option, bench.
#include "uci_go.h"
#include "uci_search.h"
#include "uci_session.h"

#include "board/uci/level_ratings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tabulim {
namespace {

class UciSearchTest : public ::testing::Test {
 protected:
  std::ostringstream out;
  UciSession session{out};
  std::shared_ptr<UciSearchHandle> search = AddSearchCommands(session);

  // Each line's answers in full: a search is waited for.
  std::vector<std::string> Send(std::initializer_list<const char*> lines) {
    out.str("");
    for (const char* l : lines) {
      session.HandleLine(l);
      search->Wait();
    }
    std::vector<std::string> result;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }

  // Depth and node count of each info line.
  static std::vector<std::pair<int, long long>> Infos(const std::vector<std::string>& lines) {
    static const std::regex info(
        R"(info depth (\d+) score (?:cp|mate) (-?\d+) nodes (\d+) time (\d+) nps (\d+) pv( [a-h][1-8][a-h][1-8][nbrq]?)+)");
    std::vector<std::pair<int, long long>> result;
    std::smatch m;
    for (const auto& l : lines) {
      if (l.rfind("info", 0) != 0 || l.rfind("info string", 0) == 0) continue;
      EXPECT_TRUE(std::regex_match(l, m, info)) << l;
      if (!m.empty()) result.emplace_back(std::stoi(m[1]), std::stoll(m[3]));
    }
    return result;
  }
};

// The clock's budget: a reserve of 50 ms or a tenth of what is left, and on a short clock
// an answer from the first finished iteration (a soft budget of zero).
TEST(UciBudget, ReserveAndShortClock) {
  struct Case {
    std::vector<std::string> go;
    double soft, hard;
  };
  const Case cases[] = {
      {{"wtime", "3050", "btime", "1"}, 100, 300},  // (3050 - 50) / 30
      {{"wtime", "1000", "btime", "1", "winc", "100"}, 1000.0 * 0.95 / 30 + 75, (1000.0 * 0.95 / 30 + 75) * 3},
      {{"wtime", "400", "btime", "1"}, 12, 36},  // a tenth kept: (400 - 40) / 30
      {{"wtime", "200", "btime", "1"}, 0, 18},   // short: reserve 20, soft 0
      {{"wtime", "200", "btime", "1", "movetime", "5"}, 0, 1},
      {{"movetime", "200"}, 190, 190},
  };
  for (const Case& c : cases) {
    const TimeBudget budget = BudgetFor(ParseGo(c.go), true);
    ASSERT_TRUE(budget.soft && budget.hard);
    EXPECT_NEAR(budget.soft->count(), c.soft, 1e-6) << c.go[1];
    EXPECT_NEAR(budget.hard->count(), c.hard, 1e-6) << c.go[1];
  }
}

TEST_F(UciSearchTest, DeclaresItsOptions) {
  EXPECT_EQ(
      Send({"uci"}),
      (std::vector<std::string>{
          "id name Tabulim", "id author the Tabulim developers", "option name Depth type spin default 5 min 1 max 8",
          "option name Level type spin default 0 min 0 max 6", "option name Ponder type check default false",
          "option name UCI_LimitStrength type check default false",
          "option name UCI_Elo type spin default " + std::to_string(MinLevelElo()) + " min " +
              std::to_string(MinLevelElo()) + " max " + std::to_string(MaxLevelElo()),
          "uciok"}));
  EXPECT_EQ(Send({"setoption name Hash value 16", "setoption name Depth value x", "setoption name Ponder value true"}),
            (std::vector<std::string>{"info string unknown option Hash", "info string invalid value for Depth"}));
}

// A level searches as the game's level does: its own depth while the game has had
// fewer than seven half-moves (counted from the FEN's move number on), then one below,
// at or above it.
TEST_F(UciSearchTest, LevelAndRatingChooseTheDepthAsTheGameDoes) {
  const char* opening = "position fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 3 moves a1a2";  // five half-moves
  const char* later = "position fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 4 moves a1a2";    // seven
  for (int level = 1; level <= 6; ++level) {
    const std::string set = "setoption name Level value " + std::to_string(level);
    EXPECT_EQ(Infos(Send({set.c_str(), opening, "go"})).size(), static_cast<std::size_t>(level));
    for (int i = 0; i < 4; ++i) {
      const auto depth = static_cast<int>(Infos(Send({later, "go"})).size());
      EXPECT_GE(depth, std::max(1, level - 1));
      EXPECT_LE(depth, level + 1);
    }
    // An explicit depth still rules.
    EXPECT_EQ(Infos(Send({opening, "go depth 2"})).size(), 2u);
  }
  // A rating plays at the level measured nearest to it.
  for (const LevelRating& r : kLevelRatings) {
    const std::string elo = "setoption name UCI_Elo value " + std::to_string(r.elo + 1);
    EXPECT_EQ(Infos(Send({"setoption name Level value 0", "setoption name UCI_LimitStrength value true", elo.c_str(),
                          opening, "go"}))
                  .size(),
              static_cast<std::size_t>(r.level));
  }
  EXPECT_EQ(Infos(Send({"setoption name UCI_LimitStrength value false", "setoption name Depth value 2", opening, "go"}))
                .size(),
            2u);
}

// The counts themselves are the engine's tests; here, what a perft run prints.
TEST_F(UciSearchTest, GoPerftPrintsEachRootMoveThenTheTotal) {
  const auto lines = Send({"position startpos moves e2e4 d7d5 e4e5 f7f5", "go perft 2"});
  ASSERT_EQ(lines.size(), 31u + 3u);
  long long sum = 0;
  for (std::size_t i = 0; i < 31; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, std::regex(R"([a-h][1-8][a-h][1-8][nbrq]?: (\d+))"))) << lines[i];
    sum += std::stoll(m[1]);
  }
  EXPECT_EQ(lines[31], "");
  EXPECT_EQ(lines[32], "Nodes searched: " + std::to_string(sum));
  EXPECT_EQ(lines[33], "");
  // The en passant capture is one of the root moves after a double step beside a pawn.
  EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("e5f6: ", 0) == 0; }),
            lines.end());
  EXPECT_EQ(Send({"go perft 0"}), (std::vector<std::string>{"", "Nodes searched: 1", ""}));
}

TEST_F(UciSearchTest, GoDepthReportsEveryIterationThenTheBestMove) {
  const auto lines = Send({"position startpos", "go depth 3"});
  const auto infos = Infos(lines);
  ASSERT_EQ(infos.size(), 3u);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(infos[d].first, d + 1);
  EXPECT_LT(infos[0].second, infos[2].second);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex("bestmove [a-h][1-8][a-h][1-8] ponder [a-h][1-8][a-h][1-8]")))
      << lines.back();
}

TEST_F(UciSearchTest, DepthIsClampedAndGoWithoutDepthUsesTheOption) {
  const char* endgame = "position fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 1";
  EXPECT_EQ(Infos(Send({endgame, "go depth 0"})).size(), 1u);
  EXPECT_EQ(Infos(Send({endgame, "go depth 99"})).size(), 8u);
  EXPECT_EQ(Infos(Send({endgame, "go"})).size(), 5u);
  EXPECT_EQ(Infos(Send({"setoption name Depth value 2", endgame, "go wtime 1000 btime 1000"})).size(), 2u);
  EXPECT_EQ(Infos(Send({"setoption name depth value 12", endgame, "go"})).size(), 8u);
  EXPECT_EQ(Infos(Send({"setoption name Hash value 3", endgame, "go"})).size(), 8u);
}

TEST_F(UciSearchTest, BestMoveCarriesThePromotionLetterAndNoMoveGivesNullMove) {
  EXPECT_EQ(Send({"position fen 1r5k/P7/8/8/8/8/8/7K w - - 0 1", "go depth 3"}).back().rfind("bestmove a7b8q", 0), 0u);
  EXPECT_EQ(Send({"position fen k7/8/1Q6/8/8/8/8/7K b - - 0 1", "go depth 3"}),
            (std::vector<std::string>{"bestmove 0000"}));
  EXPECT_EQ(Send({"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go depth 3"}),
            (std::vector<std::string>{"bestmove 0000"}));
}

TEST_F(UciSearchTest, TheLineIsKeptBetweenSearchesUntilANewGame) {
  const char* position = "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  const auto first = Send({position, "go depth 4"});
  const auto again = Send({position, "go depth 4"});
  const auto fresh = Send({"ucinewgame", position, "go depth 4"});
  EXPECT_NE(Infos(first).back().second, Infos(again).back().second);
  EXPECT_EQ(Infos(first).back().second, Infos(fresh).back().second);
  EXPECT_EQ(first.back(), again.back());
}

// One line per bench search, then the total of their nodes; the total itself is the
// engine's signature, tested with the engine.
TEST_F(UciSearchTest, BenchPrintsEachSearchThenTheTotal) {
  const auto lines = Send({"bench"});
  ASSERT_EQ(lines.size(), 12u + 4u);
  long long sum = 0;
  for (std::size_t i = 0; i < 12; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        lines[i], m,
        std::regex(R"(bench (\d+)/12 depth [1-8] nodes (\d+) bestmove [a-h][1-8][a-h][1-8][nbrq]? fen .+)")))
        << lines[i];
    EXPECT_EQ(std::stoul(m[1]), i + 1);
    sum += std::stoll(m[2]);
  }
  EXPECT_EQ(lines[12], "");
  EXPECT_TRUE(std::regex_match(lines[13], std::regex(R"(Total time \(ms\) : \d+)"))) << lines[13];
  EXPECT_EQ(lines[14], "Nodes searched  : " + std::to_string(sum));
  EXPECT_TRUE(std::regex_match(lines[15], std::regex(R"(Nodes/second    : \d+)"))) << lines[15];
}

}  // namespace
}  // namespace tabulim
