// The player chooses the piece a promoted pawn becomes: the chooser over the promotion
// square, its keys, Escape, and a position that changes under it.

#include "board_test_support.h"

#include "board/model/fen.h"
#include "board/model/pgn.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace tabulim {
namespace {

using testing::ShownBoard;

// White's pawn on b7 and Black's on g2, each one step from promoting; Black to move in
// the second.
constexpr const char* kWhitePromotes = "7k/1P6/8/8/8/8/8/4K3 w - - 0 40";
constexpr const char* kBlackPromotes = "7k/8/8/8/8/8/6p1/K7 b - - 0 40";

enum class Opening { Click, Drag, Keyboard };
enum class Picking { Click, Key, Arrows };

class BoardPromotion : public ::testing::Test {
 public:
  void SetUp() override {
    b.board->SetChoosePromotion(true);
    b.board->OnLegalMove = [this](ChessModel&, Square o, Square n) { moves.push_back(SquareName(o) + SquareName(n)); };
    b.board->OnPromotion = [this](ChessModel&, Square, Square, char& piece) { promoted.push_back(piece); };
  }
  void ClickOn(Square s) {
    b.Press(b.Centre(s));
    b.Release(b.Centre(s));
  }
  void Open(Opening how, Square from, Square to) {
    switch (how) {
      case Opening::Click:
        ClickOn(from);
        ClickOn(to);
        break;
      case Opening::Drag: b.Drag(b.Centre(from), b.Centre(to)); break;
      case Opening::Keyboard:
        // The cursor starts on the king; it walks to the pawn, carries it, and Enter plays.
        b.board->setFocus();
        QTest::keyClick(b.board, Qt::Key_Left);
        while (b.board->CursorSquare() != from) {
          const QPoint step = b.board->SquareOrigin(from) - b.board->SquareOrigin(b.board->CursorSquare());
          QTest::keyClick(b.board, step.x() < 0   ? Qt::Key_Left
                                   : step.x() > 0 ? Qt::Key_Right
                                   : step.y() < 0 ? Qt::Key_Up
                                                  : Qt::Key_Down);
        }
        QTest::keyClick(b.board, Qt::Key_Return);
        QTest::keyClick(b.board,
                        b.board->SquareOrigin(to).y() < b.board->SquareOrigin(from).y() ? Qt::Key_Up : Qt::Key_Down);
        QTest::keyClick(b.board, Qt::Key_Return);
        break;
    }
  }
  std::string LastSan() const {
    const std::vector<std::string> sans = GameSan(GameFromModel(*b.board, start));
    return sans.empty() ? std::string() : sans.back();
  }
  ShownBoard<> b;
  std::string start;
  std::vector<std::string> moves;
  std::string promoted;
};

// Every piece, opened each way and chosen each way, for both colours and both ways up:
// the pawn becomes the chosen piece, the handlers see it, the record writes it, and the
// piece in force for the other moves stays the queen.
TEST_F(BoardPromotion, EachPieceByEachInput) {
  struct Case {
    char piece;
    Opening opening;
    Picking picking;
    bool black;
    bool whiteOnTop;
  };
  const Case cases[] = {
      {'q', Opening::Click, Picking::Key, false, false},      {'r', Opening::Click, Picking::Key, false, false},
      {'b', Opening::Drag, Picking::Key, false, false},       {'n', Opening::Keyboard, Picking::Key, false, false},
      {'q', Opening::Drag, Picking::Click, false, false},     {'r', Opening::Click, Picking::Click, false, true},
      {'b', Opening::Click, Picking::Click, false, false},    {'n', Opening::Drag, Picking::Click, false, false},
      {'n', Opening::Click, Picking::Key, true, false},       {'r', Opening::Drag, Picking::Click, true, true},
      {'b', Opening::Keyboard, Picking::Arrows, true, false}, {'n', Opening::Click, Picking::Arrows, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.piece) + " opening " + std::to_string(int(c.opening)) + " picking " +
                 std::to_string(int(c.picking)) + (c.black ? " black" : " white") + (c.whiteOnTop ? " flipped" : ""));
    start = c.black ? kBlackPromotes : kWhitePromotes;
    ASSERT_TRUE(LoadFen(*b.board, start));
    b.board->SetWhiteOnTop(c.whiteOnTop);
    moves.clear();
    promoted.clear();
    const Square from = c.black ? Square::G2 : Square::B7;
    const Square to = c.black ? Square::G1 : Square::B8;
    Open(c.opening, from, to);

    PromotionChooser* chooser = b.board->Chooser();
    ASSERT_NE(chooser, nullptr) << "the move waits for the choice";
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(b.board->PieceAt(from), c.black ? 'p' : 'P');
    EXPECT_EQ(chooser->Offer().pieces, "qrbn");
    // The queen stands on the promotion square, the others follow towards the middle.
    const QRect queen = chooser->PlaqueOnBoard('q');
    EXPECT_EQ(queen.topLeft(), b.board->SquareOrigin(to));
    const QRect knight = chooser->PlaqueOnBoard('n');
    EXPECT_EQ(knight.x(), queen.x());
    EXPECT_EQ(std::abs(knight.y() - queen.y()), 3 * b.board->SizeOfSquare());
    EXPECT_LT(std::abs(knight.center().y() - b.board->height() / 2),
              std::abs(queen.center().y() - b.board->height() / 2));

    switch (c.picking) {
      case Picking::Key: {
        const Qt::Key keys[] = {Qt::Key_D, Qt::Key_T, Qt::Key_B, Qt::Key_C};
        QTest::keyClick(chooser, keys[std::string("qrbn").find(c.piece)]);
        break;
      }
      case Picking::Click: {
        const QPoint at = chooser->PlaqueOnBoard(c.piece).center() - chooser->pos();
        QTest::mouseClick(chooser, Qt::LeftButton, Qt::NoModifier, at);
        break;
      }
      case Picking::Arrows: {
        // From the queen towards the middle of the board, as the column stands on the screen.
        const bool columnGoesDown = knight.y() > queen.y();
        for (std::size_t i = 0; i < std::string("qrbn").find(c.piece); ++i)
          QTest::keyClick(chooser, columnGoesDown ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(chooser, Qt::Key_Return);
        break;
      }
    }
    const char expected = c.black ? c.piece : static_cast<char>(c.piece - 'a' + 'A');
    EXPECT_EQ(b.board->Chooser(), nullptr);
    EXPECT_EQ(moves, std::vector<std::string>{SquareName(from) + SquareName(to)});
    EXPECT_EQ(promoted, std::string(1, c.piece));
    EXPECT_EQ(b.board->PieceAt(to), expected);
    EXPECT_EQ(b.board->PieceAt(from), ' ');
    EXPECT_EQ(LastSan().substr(0, 4), SquareName(to) == "B8" ? std::string("b8=") + char(std::toupper(c.piece))
                                                             : std::string("g1=") + char(std::toupper(c.piece)));
    EXPECT_EQ(b.board->PromotionPiece(), 'q');
  }
}

// Take back brings the pawn back, and stepping forward the chosen piece.
TEST_F(BoardPromotion, TakeBackAndStepForwardKeepTheChosenPiece) {
  start = kWhitePromotes;
  ASSERT_TRUE(LoadFen(*b.board, start));
  Open(Opening::Click, Square::B7, Square::B8);
  ASSERT_NE(b.board->Chooser(), nullptr);
  QTest::keyClick(b.board->Chooser(), Qt::Key_C);
  ASSERT_EQ(b.board->PieceAt(Square::B8), 'N');
  ASSERT_TRUE(b.board->TakeBackMove());
  EXPECT_EQ(b.board->PieceAt(Square::B7), 'P');
  EXPECT_EQ(b.board->PieceAt(Square::B8), ' ');
  ASSERT_TRUE(b.board->ForwardMove());
  EXPECT_EQ(b.board->PieceAt(Square::B8), 'N');
  // Played again after the take back: the chooser again, and the other piece this time.
  ASSERT_TRUE(b.board->TakeBackMove());
  Open(Opening::Drag, Square::B7, Square::B8);
  ASSERT_NE(b.board->Chooser(), nullptr);
  QTest::keyClick(b.board->Chooser(), Qt::Key_T);
  EXPECT_EQ(b.board->PieceAt(Square::B8), 'R');
  EXPECT_EQ(LastSan(), "b8=R+");
}

// Escape, a press beside the chooser, and a position that changes under it each leave
// the move unplayed and the pawn where it was; the player may then move again.
TEST_F(BoardPromotion, NothingIsPlayedWithoutAChoice) {
  struct Case {
    const char* name;
    std::function<void(BoardPromotion&)> leave;
    bool positionChanged;
  };
  const Case cases[] = {
      {"Escape", [](BoardPromotion& t) { QTest::keyClick(t.b.board->Chooser(), Qt::Key_Escape); }, false},
      {"a press beside it", [](BoardPromotion& t) { t.ClickOn(Square::E4); }, false},
      {"a key of no piece",
       [](BoardPromotion& t) {
         QTest::keyClick(t.b.board->Chooser(), Qt::Key_X);
         ASSERT_NE(t.b.board->Chooser(), nullptr) << "the chooser stays";
         QTest::keyClick(t.b.board->Chooser(), Qt::Key_Escape);
       },
       false},
      {"a new position", [](BoardPromotion& t) { LoadFen(*t.b.board, "7k/1P6/8/8/8/8/8/3K4 w - - 0 41"); }, true},
      {"a new game", [](BoardPromotion& t) { t.b.board->NewGame(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start = kWhitePromotes;
    ASSERT_TRUE(LoadFen(*b.board, start));
    moves.clear();
    Open(Opening::Click, Square::B7, Square::B8);
    ASSERT_NE(b.board->Chooser(), nullptr);
    c.leave(*this);
    EXPECT_EQ(b.board->Chooser(), nullptr);
    EXPECT_TRUE(moves.empty());
    if (c.positionChanged) continue;
    EXPECT_EQ(b.board->PieceAt(Square::B7), 'P');
    EXPECT_EQ(b.board->SelectedSquare(), Square::None);
    Open(Opening::Drag, Square::B7, Square::B8);
    ASSERT_NE(b.board->Chooser(), nullptr);
    QTest::keyClick(b.board->Chooser(), Qt::Key_D);
    EXPECT_EQ(b.board->PieceAt(Square::B8), 'Q');
  }
}

// The game may narrow the offer: the queen alone, with the reason under it; only its key
// and Enter choose.
TEST_F(BoardPromotion, AnOfferOfTheQueenAloneSaysWhy) {
  const QString why = QStringLiteral("Só a dama: é o motivo.");
  b.board->OnPromotionOffer = [&](TChessBrd&, Square from, Square to, PromotionOffer& offer) {
    EXPECT_EQ(from, Square::B7);
    EXPECT_EQ(to, Square::B8);
    offer.pieces = "q";
    offer.note = why;
  };
  start = kWhitePromotes;
  ASSERT_TRUE(LoadFen(*b.board, start));
  Open(Opening::Click, Square::B7, Square::B8);
  PromotionChooser* chooser = b.board->Chooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->Offer().pieces, "q");
  EXPECT_EQ(chooser->Offer().note, why);
  EXPECT_TRUE(chooser->accessibleDescription().contains(why));
  EXPECT_TRUE(chooser->PlaqueOnBoard('n').isNull());
  for (Qt::Key key : {Qt::Key_T, Qt::Key_B, Qt::Key_C}) QTest::keyClick(chooser, key);
  ASSERT_EQ(b.board->Chooser(), chooser) << "no other piece is chosen";
  QTest::keyClick(chooser, Qt::Key_Enter);
  EXPECT_EQ(b.board->PieceAt(Square::B8), 'Q');
}

// Drawn in the design: the plaque Enter would choose lit in brass, the others raised walnut,
// each with its piece; the note on a dark inset.
TEST_F(BoardPromotion, ThePlaquesAndTheNoteAreDrawnInTheDesign) {
  const auto near = [](QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) < 24 && std::abs(qGreen(a) - b.green()) < 24 &&
           std::abs(qBlue(a) - b.blue()) < 24;
  };
  start = kWhitePromotes;
  ASSERT_TRUE(LoadFen(*b.board, start));
  Open(Opening::Click, Square::B7, Square::B8);
  PromotionChooser* chooser = b.board->Chooser();
  ASSERT_NE(chooser, nullptr);
  const QImage shown = chooser->grab().toImage();
  const auto at = [&](char letter, QPoint inside) {
    return shown.pixel(chooser->PlaqueOnBoard(letter).topLeft() - chooser->pos() + inside);
  };
  EXPECT_TRUE(near(at('q', {3, 3}), palette::kBrassLight));
  EXPECT_TRUE(near(at('r', {3, 3}), palette::kWalnutRaised));
  EXPECT_TRUE(near(at('n', {3, 3}), palette::kWalnutRaised));
  // The piece's own picture in the middle of its plaque: neither brass nor walnut there.
  const int middle = b.board->SizeOfSquare() / 2;
  EXPECT_FALSE(near(at('r', {middle, middle}), palette::kWalnutRaised));
  QTest::keyClick(chooser, Qt::Key_Escape);

  b.board->OnPromotionOffer = [](TChessBrd&, Square, Square, PromotionOffer& offer) {
    offer.pieces = "q";
    offer.note = QStringLiteral("Só a dama.");
  };
  Open(Opening::Click, Square::B7, Square::B8);
  chooser = b.board->Chooser();
  ASSERT_NE(chooser, nullptr);
  const QImage narrowed = chooser->grab().toImage();
  // Below the queen's plaque, the note's inset.
  const QRect queen = chooser->PlaqueOnBoard('q').translated(-chooser->pos());
  EXPECT_TRUE(near(narrowed.pixel(queen.left() + 4, queen.bottom() + 10), palette::kInset));
}

// Without the chooser (the component's default) the move is played at once, with the
// piece in force, as before.
TEST(BoardPromotionOff, APawnBecomesThePieceInForce) {
  ShownBoard<> b;
  ASSERT_TRUE(LoadFen(*b.board, kWhitePromotes));
  b.board->SetPromotionPiece('r');
  b.Drag(b.Centre(Square::B7), b.Centre(Square::B8));
  EXPECT_EQ(b.board->Chooser(), nullptr);
  EXPECT_EQ(b.board->PieceAt(Square::B8), 'R');
}

}  // namespace
}  // namespace tabulim
