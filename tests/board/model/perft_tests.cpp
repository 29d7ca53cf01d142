// Leaf counts of the rules model against published perft figures: every legal move is
// played through PerformMove and taken back.
#include "board/model/chess_model.h"
#include "board/model/fen.h"
#include "../perft_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tabulim {
namespace {

std::uint64_t Perft(ChessModel& m, int depth) {
  if (depth == 0) return 1;
  std::uint64_t leaves = 0;
  for (const LegalMove& move : m.LegalMoves()) {
    m.SetPromotionPiece(move.promotion == '\0' ? 'q' : move.promotion);
    const std::string before = m.Position();
    EXPECT_TRUE(m.PerformMove(move.from, move.to));
    leaves += Perft(m, depth - 1);
    EXPECT_TRUE(m.TakeBackMove());
    EXPECT_EQ(m.Position(), before);
  }
  return leaves;
}

// Placement, side, castling and en passant of a FEN text.
std::string FirstFields(const std::string& fen) {
  std::size_t end = 0;
  for (int i = 0; i < 4; ++i) end = fen.find(' ', end + 1);
  return fen.substr(0, end);
}

// The model tries every pair of squares at every node: the deepest counts are left to
// the engine's perft, and the unoptimised sanitizer build leaves out a few more.
#ifdef TABULIM_SLOW_TESTS
constexpr std::uint64_t kMaxLeaves = 100000;
#else
constexpr std::uint64_t kMaxLeaves = 250000;
#endif

using test::PerftCase;

class PerftTest : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftTest, LeafCountsMatchPublishedFigures) {
  const PerftCase& c = GetParam();
  int limit = 0;
  while (limit < static_cast<int>(c.counts.size()) && c.counts[limit] <= kMaxLeaves) ++limit;
  ChessModel m;
  ASSERT_TRUE(LoadFen(m, c.fen));
  for (int depth = 1; depth <= limit; ++depth) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(Perft(m, depth), c.counts[depth - 1]);
  }
  // Every move was taken back: the position is the loaded one.
  EXPECT_EQ(FirstFields(ToFen(m)), FirstFields(c.fen));
}

INSTANTIATE_TEST_SUITE_P(Published, PerftTest, ::testing::ValuesIn(test::PublishedPerftCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulim
