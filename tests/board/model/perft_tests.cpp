// Leaf counts of the rules model against published perft figures: every pair of squares
// is tried through IsLegalMove, played through PerformMove and taken back.
#include "board/model/chess_model.h"
#include "board/model/fen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tabulim {
namespace {

bool IsPromotion(const ChessModel& m, Square from, Square to) {
  const char c = m.PieceAt(from);
  return (c == 'P' && RankOf(to) == 8) || (c == 'p' && RankOf(to) == 1);
}

std::uint64_t Perft(ChessModel& m, int depth) {
  if (depth == 0) return 1;
  std::uint64_t leaves = 0;
  for (int o = 1; o <= 64; ++o) {
    for (int n = 1; n <= 64; ++n) {
      const auto from = static_cast<Square>(o);
      const auto to = static_cast<Square>(n);
      if (!m.IsLegalMove(from, to)) continue;
      const bool promotion = IsPromotion(m, from, to);
      for (char piece : promotion ? std::string("qrbn") : std::string("q")) {
        m.SetPromotionPiece(piece);
        const std::string before = m.Position();
        EXPECT_TRUE(m.PerformMove(from, to));
        leaves += Perft(m, depth - 1);
        EXPECT_TRUE(m.TakeBackMove());
        EXPECT_EQ(m.Position(), before);
      }
    }
  }
  return leaves;
}

// Placement, side, castling and en passant of a FEN text.
std::string FirstFields(const std::string& fen) {
  std::size_t end = 0;
  for (int i = 0; i < 4; ++i) end = fen.find(' ', end + 1);
  return fen.substr(0, end);
}

struct PerftCase {
  const char* name;
  const char* fen;
  std::uint64_t counts[4];  // depths 1 to 4; 0 where not published here
};

// The unoptimised sanitizer build leaves out the depths with the most leaves.
#ifdef TABULIM_SLOW_TESTS
constexpr std::uint64_t kMaxLeaves = 100000;
#else
constexpr std::uint64_t kMaxLeaves = 1000000;
#endif

class PerftTest : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftTest, LeafCountsMatchPublishedFigures) {
  const PerftCase& c = GetParam();
  int limit = 0;
  while (limit < 4 && c.counts[limit] != 0 && c.counts[limit] <= kMaxLeaves) ++limit;
  ChessModel m;
  ASSERT_TRUE(LoadFen(m, c.fen));
  for (int depth = 1; depth <= limit; ++depth) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(Perft(m, depth), c.counts[depth - 1]);
  }
  // Every move was taken back: the position is the loaded one.
  EXPECT_EQ(FirstFields(ToFen(m)), FirstFields(c.fen));
}

INSTANTIATE_TEST_SUITE_P(
    Published, PerftTest,
    ::testing::Values(
        PerftCase{"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281}},
        PerftCase{"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                  {48, 2039, 97862, 0}},
        PerftCase{"Position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238}},
        PerftCase{"Position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                  {6, 264, 9467, 0}},
        PerftCase{"Position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulim
