// Cells, the position string, the plain setters, reset and the square helpers.
#include "model_test_util.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

using testing::Play;

TEST(PositionString, StartPlacementAfterCreationAndNewGame) {
  ChessModel m;
  EXPECT_EQ(m.Position(), kStartPosition);
  // Squares use the indexes 1 to 64, so a square's ordinal indexes its cell directly. Cell 0 is a
  // filler and cell 65 ends the text.
  EXPECT_EQ(m.Cells()[0], '_');
  EXPECT_EQ(m.Cells()[65], '\0');
  EXPECT_TRUE(m.WhiteToMove());
  EXPECT_EQ(m.CurrentMove(), 1);
  EXPECT_EQ(m.EnPassant(), Square::None);
  EXPECT_EQ(m.CastlingAllowed(), CastleSet::All());
  EXPECT_EQ(m.PromotionPiece(), 'q');
  ASSERT_TRUE(Play(m, "e2e4"));
  m.NewGame();
  EXPECT_EQ(m.Position(), kStartPosition);
}

struct WriteCase {
  const char* name;
  std::string text;
  std::string expected;
};

// The index counts from 0 in the 64-character text, which starts at a8: 0 is a8 and 9 is b7.
std::string WithAt(std::string s, std::size_t index, char c) {
  s[index] = c;
  return s;
}

class PositionWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PositionWriteTest, ReadsBackAsSixtyFourCharacters) {
  ChessModel m;
  m.SetPosition(GetParam().text);
  EXPECT_EQ(m.Position(), GetParam().expected);
  EXPECT_EQ(m.Position().size(), 64u);
  // Square::None maps to the filler cell, which no written text may turn into a piece.
  EXPECT_EQ(m.PieceColor(Square::None), -1);
}

const std::string kEmpty(64, ' ');
const std::string kStart(kStartPosition);

// The keywords work in any mix of cases but must be the whole text. "newgame " with a blank is
// read as a placement, where only 'n' is a piece letter, so a knight lands on a8 and the rest is
// empty. The NUL case gives its length, 16, because a plain literal would be cut at the NUL before
// reaching SetPosition.
INSTANTIATE_TEST_SUITE_P(
    Texts, PositionWriteTest,
    ::testing::Values(WriteCase{"Init", "INIT", kStart}, WriteCase{"InitMixed", "Init", kStart},
                      WriteCase{"NewGame", "NewGame", kStart},
                      WriteCase{"NewGameWithBlank", "newgame ", WithAt(kEmpty, 0, 'n')},
                      WriteCase{"ForeignLetterEmptiesItsSquare", WithAt(kStart, 9, 'x'), WithAt(kStart, 9, ' ')},
                      WriteCase{"ShortText", "rnbqkbnrpp", "rnbqkbnrpp" + std::string(54, ' ')},
                      WriteCase{"NulEndsTheText", std::string("rnbq\0bnrpppppppp", 16), "rnbq" + std::string(60, ' ')},
                      WriteCase{"LongTextUsesItsStart", kStart + "KKKK", kStart}, WriteCase{"Empty", "", kEmpty}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PositionString, WriteLeavesSideRightsAndNumbersAlone) {
  ChessModel m;
  // The king move removes White's rights and d7d5 sets the en passant square, so both differ from
  // a new game's values and a reset by SetPosition would show.
  ASSERT_TRUE(Play(m, "e2e4 e7e5 e1e2 d7d5"));
  const CastleSet rights = m.CastlingAllowed();
  m.SetPosition("init");
  EXPECT_TRUE(m.WhiteToMove());
  EXPECT_EQ(m.CastlingAllowed(), rights);
  EXPECT_EQ(m.EnPassant(), Square::D6);
  EXPECT_EQ(m.CurrentMove(), 3);
  EXPECT_EQ(m.LastMove(), 3);
  EXPECT_EQ(m.Cells()[0], '_');
}

TEST(Setters, EnPassantOnlyOnThirdAndSixthRanksAndMoveNumberIgnored) {
  ChessModel m;
  m.SetEnPassant(Square::E3);
  EXPECT_EQ(m.EnPassant(), Square::E3);
  // Squares off the third and sixth ranks, None included, are ignored and do not clear the value,
  // so E3 stays.
  for (Square s : {Square::None, Square::E4, Square::A8, Square::H1}) {
    m.SetEnPassant(s);
    EXPECT_EQ(m.EnPassant(), Square::E3);
  }
  m.SetEnPassant(Square::H6);
  EXPECT_EQ(m.EnPassant(), Square::H6);
  // The call is accepted but has no effect: the number stays at 1.
  m.SetCurrentMove(7);
  EXPECT_EQ(m.CurrentMove(), 1);
}

TEST(Reset, RestoresEverythingButPromotionPiece) {
  ChessModel m;
  m.SetPromotionPiece('n');
  // Both kings move, so all castling rights are gone before the reset has to bring them back.
  ASSERT_TRUE(Play(m, "e2e4 e7e5 e1e2 e8e7"));
  m.ResetGame();
  EXPECT_EQ(m.Position(), kStartPosition);
  EXPECT_EQ(m.CastlingAllowed(), CastleSet::All());
  EXPECT_EQ(m.PromotionPiece(), 'n');
  EXPECT_EQ(m.CurrentMove(), 1);
  EXPECT_TRUE(m.WhiteToMove());
  EXPECT_EQ(m.LastMove(), 1);
  EXPECT_TRUE(m.LastWhite());
  EXPECT_TRUE(m.FirstWhite());
  EXPECT_EQ(m.EnPassant(), Square::None);
}

TEST(Squares, OrdinalsFilesRanksAndNames) {
  EXPECT_EQ(SquareAt(1, 8), Square::A8);
  EXPECT_EQ(SquareAt(8, 1), Square::H1);
  for (auto [f, r] : {std::pair{0, 5}, {9, 5}, {3, 0}, {3, 9}}) EXPECT_EQ(SquareAt(f, r), Square::None);
  // Ordinals run from a8 along each rank and then down: E2 is six full ranks of 8 plus file 5,
  // which is 53.
  EXPECT_EQ(Ord(Square::E2), 53);
  EXPECT_EQ(FileOf(Square::E2), 5);
  EXPECT_EQ(RankOf(Square::E2), 2);
  EXPECT_EQ(FileOf(Square::None), 0);
  EXPECT_EQ(PieceLetterIndex('K'), 5);
  EXPECT_EQ(PieceLetterIndex('p'), 6);
  EXPECT_EQ(PieceLetterIndex(' '), -1);
  EXPECT_EQ(PieceLetterIndex('\0'), -1);
  // Goes through all 64 squares, so file and rank, and the name, must each lead back to the same
  // square.
  for (int o = 1; o <= 64; ++o) {
    const auto s = static_cast<Square>(o);
    EXPECT_EQ(SquareAt(FileOf(s), RankOf(s)), s);
    EXPECT_EQ(SquareFromName(SquareName(s)), s);
  }
}

TEST(Squares, PieceColorByLetterRanges) {
  ChessModel m;
  // White is 1, Black is 0 and an empty square is -1, so the result cannot be used as a plain true
  // or false.
  EXPECT_EQ(m.PieceColor(Square::E1), 1);
  EXPECT_EQ(m.PieceColor(Square::E8), 0);
  EXPECT_EQ(m.PieceColor(Square::E4), -1);
  EXPECT_EQ(m.PieceColor(Square::None), -1);  // the filler cell
}

}  // namespace
}  // namespace tabulim
