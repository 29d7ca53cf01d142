// The engine's commands in the UCI front: go depth, go perft, the Depth option, bench.
#include "uci_search.h"
#include "uci_session.h"

#include <gtest/gtest.h>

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

TEST_F(UciSearchTest, DeclaresTheDepthOption) {
  EXPECT_EQ(Send({"uci"}), (std::vector<std::string>{"id name Tabulim",
                                                     "option name Depth type spin default 5 min 1 max 8", "uciok"}));
}

struct PerftCase {
  const char* position;
  int depth;
  std::size_t rootMoves;
  const char* total;
};

TEST_F(UciSearchTest, GoPerftPrintsEachRootMoveThenTheTotal) {
  const PerftCase cases[] = {
      {"position startpos", 3, 20, "Nodes searched: 8902"},
      {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 48,
       "Nodes searched: 97862"},
      {"position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 14, "Nodes searched: 43238"},
      {"position fen r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 6,
       "Nodes searched: 9467"},
      {"position fen rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 44, "Nodes searched: 62379"},
      {"position startpos moves e2e4 d7d5 e4e5 f7f5", 1, 31, "Nodes searched: 31"},
  };
  for (const auto& c : cases) {
    const std::string go = "go perft " + std::to_string(c.depth);
    const auto lines = Send({c.position, go.c_str()});
    ASSERT_EQ(lines.size(), c.rootMoves + 3) << c.position;
    long long sum = 0;
    for (std::size_t i = 0; i < c.rootMoves; ++i) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(lines[i], m, std::regex(R"([a-h][1-8][a-h][1-8][nbrq]?: (\d+))"))) << lines[i];
      sum += std::stoll(m[1]);
    }
    EXPECT_EQ(lines[c.rootMoves], "");
    EXPECT_EQ(lines[c.rootMoves + 1], c.total) << c.position;
    EXPECT_EQ("Nodes searched: " + std::to_string(sum), c.total);
    EXPECT_EQ(lines[c.rootMoves + 2], "");
  }
  // The en passant capture is one of the root moves after a double step beside a pawn.
  const auto ep = Send({"position startpos moves e2e4 d7d5 e4e5 f7f5", "go perft 1"});
  EXPECT_NE(std::find(ep.begin(), ep.end(), "e5f6: 1"), ep.end());
}

TEST_F(UciSearchTest, GoDepthReportsEveryIterationThenTheBestMove) {
  const auto lines = Send({"position startpos", "go depth 3"});
  const auto infos = Infos(lines);
  ASSERT_EQ(infos.size(), 3u);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(infos[d].first, d + 1);
  EXPECT_LT(infos[0].second, infos[2].second);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex("bestmove [a-h][1-8][a-h][1-8]"))) << lines.back();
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
  EXPECT_EQ(Send({"position fen 1r5k/P7/8/8/8/8/8/7K w - - 0 1", "go depth 3"}).back(), "bestmove a7b8q");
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

TEST_F(UciSearchTest, BenchSignature) {
  const auto lines = Send({"bench"});
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 2], "Nodes searched  : 6579471");
  EXPECT_EQ(lines[0].rfind("bench 1/12 depth 6 nodes 368052 bestmove e2e4 fen ", 0), 0u) << lines[0];
}

}  // namespace
}  // namespace tabulim
