// Which pairs of squares the side to move may play, and the king-attack tests.
#include "model_test_util.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

using testing::Sq;

// Decides single from-to pairs against given positions and checks the attack tests behind them.
// The table cases each load a FEN and ask IsLegalMove about one pair; the later tests ask
// WhiteKingAttacked and BlackKingAttacked directly. HasLegalMove and LegalMoves must agree with
// the same rules, including the freeze that a threefold repetition puts on the game. Positions
// that no game reaches, such as a board without a king, are written with SetPosition.
struct LegalCase {
  const char* name;
  const char* fen;
  const char* from;
  const char* to;
  bool legal;
};

class LegalityTest : public ::testing::TestWithParam<LegalCase> {};

// Nothing is played here: the answer comes from the loaded position alone, so side to move,
// castling rights and en passant square in the FEN matter as much as the pieces.
TEST_P(LegalityTest, DecidesThePair) {
  const LegalCase& c = GetParam();
  ChessModel m;
  ASSERT_TRUE(LoadFen(m, c.fen));
  EXPECT_EQ(m.IsLegalMove(Sq(c.from), Sq(c.to)), c.legal);
}

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// White's king and both rooks are at home with nothing between them. The castling cases below
// change one thing in this position, so each shows what a single obstacle does.
constexpr const char* kCastle = "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1";

// Refusals are mostly paired with a close position where the move is allowed. In
// EnPassantExposingKing the king on a5 and the rook on h5 share a rank; taking on c6 removes both
// b5 and c5 from it at once, which a test of the moving pawn alone would overlook. Castling needs
// e1, the square crossed and the target free of attack. On the queen's side these are e1, d1 and
// c1, so an attacked b1 does no harm while an attacked d1 does. The names become test names, so
// they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Pairs, LegalityTest,
    ::testing::Values(
        LegalCase{"DoubleStep", kStart, "e2", "e4", true}, LegalCase{"SingleStep", kStart, "e2", "e3", true},
        LegalCase{"Knight", kStart, "g1", "f3", true}, LegalCase{"TripleStep", kStart, "e2", "e5", false},
        LegalCase{"OtherSidesPawn", kStart, "e7", "e5", false}, LegalCase{"OntoOwnPiece", kStart, "a1", "a2", false},
        LegalCase{"SameSquare", kStart, "e2", "e2", false}, LegalCase{"EmptySquare", kStart, "e4", "e5", false},
        LegalCase{"DoubleStepBlocked", "4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2", "e4", false},
        LegalCase{"StepOntoPiece", "4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2", "e3", false},
        LegalCase{"DoubleStepOverPiece", "4k3/8/8/8/8/4N3/4P3/4K3 w - - 0 1", "e2", "e4", false},
        LegalCase{"EnPassant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", true},
        LegalCase{"DiagonalWithoutEnPassant", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5", "d6", false},
        LegalCase{"BlackEnPassant", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4", "e3", true},
        // Taking en passant would open the rank between the king and the rook.
        LegalCase{"EnPassantExposingKing", "8/8/8/KPp4r/8/8/8/7k w - c6 0 1", "b5", "c6", false},
        LegalCase{"EnPassantNotExposing", "8/8/8/KPp5/8/8/8/7k w - c6 0 1", "b5", "c6", true},
        LegalCase{"CastleKingSide", kCastle, "e1", "g1", true}, LegalCase{"CastleQueenSide", kCastle, "e1", "c1", true},
        LegalCase{"CastleWithoutRight", "4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "e1", "g1", false},
        LegalCase{"CastleBlocked", "4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", "e1", "g1", false},
        LegalCase{"CastleOutOfCheck", "4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", "e1", "g1", false},
        LegalCase{"CastleThroughAttack", "4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1", "g1", false},
        LegalCase{"CastleIntoAttack", "4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1", "g1", false},
        LegalCase{"CastleQueenSideWithB1Attacked", "1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1", "c1", true},
        LegalCase{"CastleQueenSideWithD1Attacked", "3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1", "c1", false},
        LegalCase{"BlackCastles", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8", "c8", true},
        LegalCase{"KingTwoSquaresElsewhere", "4k3/8/8/8/8/8/8/3K4 w - - 0 1", "d1", "f1", false},
        LegalCase{"PinnedBishop", "k7/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2", "d3", false},
        LegalCase{"BishopCapturesChecker", "k7/8/8/8/8/8/3B4/2K1r3 w - - 0 1", "d2", "e1", true},
        LegalCase{"KingNextToKing", "8/8/8/4k3/8/4K3/8/8 w - - 0 1", "e3", "e4", false},
        LegalCase{"KingNotNextToKing", "8/8/8/4k3/8/4K3/8/8 w - - 0 1", "e3", "d3", true},
        LegalCase{"KnightOntoOwnPiece", "4k3/8/8/8/8/8/3P4/1N2K3 w - - 0 1", "b1", "d2", false},
        LegalCase{"KnightCaptures", "4k3/8/8/8/8/8/3p4/1N2K3 w - - 0 1", "b1", "d2", true},
        LegalCase{"RookThroughPiece", "4k3/8/8/8/8/8/8/R1n1K3 w - - 0 1", "a1", "d1", false},
        LegalCase{"RookCapturesBlocker", "4k3/8/8/8/8/8/8/R1n1K3 w - - 0 1", "a1", "c1", true},
        LegalCase{"BishopOffDiagonal", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", "c1", "c3", false},
        LegalCase{"QueenDiagonal", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1", "h5", true},
        LegalCase{"KingCapturesChecker", "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "e1", "e2", true},
        LegalCase{"IgnoresCheck", "4k3/4r3/8/8/8/8/P7/4K3 w - - 0 1", "a2", "a3", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Legality, SquaresOutsideTheBoardAreRefused) {
  ChessModel m;
  // Squares run from 1 to 64, so 0 and 65 are the nearest values outside. Both ends of the pair
  // are tried, since either one would index outside the cells.
  for (int bad : {0, 65, 200, 255}) {
    EXPECT_FALSE(m.IsLegalMove(static_cast<Square>(bad), Square::E4));
    EXPECT_FALSE(m.IsLegalMove(Square::E2, static_cast<Square>(bad)));
    EXPECT_FALSE(m.PerformMove(static_cast<Square>(bad), Square::E4));
  }
  EXPECT_EQ(m.Position(), kStartPosition);
}

TEST(KingAttack, MissingKingsAndSameSquareTests) {
  ChessModel m;
  // The 64 cells run from a8 to h1, so index 60 is 56 + 4, the fifth cell of rank 1.
  m.SetPosition(std::string(60, ' ') + "K   ");  // white king on e1 only
  EXPECT_FALSE(m.WhiteKingAttacked(Square::E1, Square::E1));
  // Giving the same square twice asks about the board as it stands. A missing black king counts as
  // attacked.
  EXPECT_TRUE(m.BlackKingAttacked(Square::E8, Square::E8));
  // With no black king every black move leaves "its king" attacked.
  m.SetPosition(std::string(8, 'p') + std::string(52, ' ') + "K   ");
  m.SetWhiteToMove(false);
  EXPECT_FALSE(m.HasLegalMove());
  m.SetPosition(std::string(60, ' ') + "k   ");
  // For White the answer is the opposite: without a white king the test says not attacked. Code
  // that relies on either result must keep this difference.
  EXPECT_FALSE(m.WhiteKingAttacked(Square::E1, Square::E1));
}

TEST(KingAttack, EachAttackerKind) {
  struct Case {
    const char* fen;
    bool attacked;
  };
  // The cases come in contrasts. A pawn on d2 attacks e1 diagonally, while one on e2 merely stands
  // in front of the king. The bishop on a5 reaches e1 through b4, c3 and d2 until a pawn on c3
  // blocks it, and the knight on c1 shields the king from the queen on a1.
  for (const Case& c :
       {Case{"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", true}, Case{"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", false},
        Case{"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", true}, Case{"4k3/8/8/b7/8/8/8/4K3 w - - 0 1", true},
        Case{"4k3/8/8/b7/8/2P5/8/4K3 w - - 0 1", false}, Case{"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", true},
        Case{"4k3/8/8/8/4q3/8/8/4K3 w - - 0 1", true}, Case{"4k3/8/8/8/8/8/8/q1N1K3 w - - 0 1", false}}) {
    ChessModel m;
    ASSERT_TRUE(LoadFen(m, c.fen));
    EXPECT_EQ(m.WhiteKingAttacked(Square::E1, Square::E1), c.attacked) << c.fen;
  }
  ChessModel m;
  ASSERT_TRUE(LoadFen(m, "4k3/3P4/8/8/8/8/8/4K3 b - - 0 1"));
  EXPECT_TRUE(m.BlackKingAttacked(Square::E8, Square::E8));
  // With two different squares the question is about the board after that move. The pawn on d7
  // attacks c8 and e8, so the king is out of reach on f8.
  EXPECT_FALSE(m.BlackKingAttacked(Square::E8, Square::F8));
}

TEST(Legality, HasLegalMoveMatchesTheScan) {
  ChessModel m;
  EXPECT_TRUE(m.HasLegalMove());
  // The queen on b6 covers a7, b7 and b8 without attacking a8.
  ASSERT_TRUE(LoadFen(m, "k7/8/1Q6/8/8/8/8/7K b - - 0 1"));  // stalemate
  EXPECT_FALSE(m.HasLegalMove());
  ASSERT_TRUE(LoadFen(m, "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"));  // mate
  EXPECT_FALSE(m.HasLegalMove());
  // Stalemate again, now with the white king beside the queen; HasLegalMove does not tell it from
  // mate.
  ASSERT_TRUE(LoadFen(m, "k7/8/1QK5/8/8/8/8/8 b - - 0 1"));
  EXPECT_FALSE(m.HasLegalMove());
}

// The list holds what IsLegalMove allows, a promotion once per piece, and follows the
// repetition freeze unless it is turned off.
TEST(Legality, LegalMovesListTheScanAndFollowTheFreeze) {
  ChessModel m;
  ASSERT_TRUE(LoadFen(m, "1r5k/P7/8/8/8/8/8/7K w - - 0 1"));
  std::string listed;
  for (const LegalMove& move : m.LegalMoves()) {
    EXPECT_TRUE(m.IsLegalMove(move.from, move.to));
    listed +=
        SquareName(move.from) + SquareName(move.to) + (move.promotion ? std::string(1, move.promotion) : "") + ' ';
  }
  // Both from and to squares are listed in board order from a8 to h1, which is why G2 and H2
  // precede G1. The two pawn moves become eight entries, each in the order q, r, b, n.
  EXPECT_EQ(listed, "A7A8q A7A8r A7A8b A7A8n A7B8q A7B8r A7B8b A7B8n H1G2 H1H2 H1G1 ");

  m.NewGame();
  // The eighth half-move brings the start placement for the third time, so the list is empty
  // although the board offers moves.
  ASSERT_TRUE(testing::Play(m, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8"));
  EXPECT_TRUE(m.LegalMoves().empty());
  EXPECT_FALSE(m.IsLegalMove(Square::E2, Square::E4));
  m.SetRepetitionFreeze(false);
  // The start position has 16 pawn moves and 4 knight moves once the freeze is off.
  EXPECT_EQ(m.LegalMoves().size(), 20u);
  EXPECT_TRUE(m.HasLegalMove());
  EXPECT_TRUE(m.MakeMove(Square::E2, Square::E4));
  m.SetRepetitionFreeze(true);
  EXPECT_TRUE(m.RepetitionFreeze());
}

}  // namespace
}  // namespace tabulim
