// Input a player can rely on: a drag ends with its button, click-to-move, keyboard play,
// the marks and what the board says to assistive technology.

#include "board_test_support.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QKeyEvent>

#include <string>
#include <vector>

namespace tabulim {
namespace {

using testing::Rgb;
using testing::ShownBoard;
using testing::ThinkingBoard;

class BoardInput : public ::testing::Test {
 protected:
  void SetUp() override {
    b.board->OnIllegalMove = [this](ChessModel&, Square s) { illegal.push_back(s); };
    b.board->OnLegalMove = [this](ChessModel&, Square o, Square n) { moves.push_back(SquareName(o) + SquareName(n)); };
  }
  void ClickOn(Square s) {
    const QPoint at = b.Centre(s);
    b.Press(at);
    b.Release(at);
  }
  void Key(Qt::Key key) { QTest::keyClick(b.board, key); }
  ShownBoard<ThinkingBoard> b;
  std::vector<Square> illegal;
  std::vector<std::string> moves;
};

TEST_F(BoardInput, AModalWindowMidDragCancelsItAndNothingFollowsThePointer) {
  std::vector<QObject*> ends;
  b.board->OnEndDrag = [&](TChessBrd&, QObject* target, int, int) { ends.push_back(target); };
  const QPoint e2 = b.Centre(Square::E2);
  b.Press(e2);
  b.Move(e2 + QPoint(QApplication::startDragDistance() + 4, 0));
  b.Move(b.Centre(Square::E3));
  ASSERT_TRUE(b.board->Dragging());

  // A box opens over the window; the button is released while it is up.
  QDialog box(b.host.get());
  box.setModal(true);
  box.show();
  QTest::mouseRelease(&box, Qt::LeftButton);
  box.close();
  EXPECT_FALSE(b.board->Dragging());
  EXPECT_FALSE(b.board->FloatingImageShowing());
  EXPECT_EQ(b.board->PieceAt(Square::E2), 'P');
  EXPECT_EQ(illegal, std::vector<Square>{Square::E2});
  EXPECT_EQ(ends, std::vector<QObject*>{nullptr});

  // Moving and clicking afterwards plays nothing.
  QMouseEvent hover(QEvent::MouseMove, b.Centre(Square::E4), b.board->mapToGlobal(b.Centre(Square::E4)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(b.board, &hover);
  ClickOn(Square::E4);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(b.board->PieceAt(Square::E4), ' ');
}

TEST_F(BoardInput, AMoveWithoutAButtonEndsALostDrag) {
  const QPoint e2 = b.Centre(Square::E2);
  b.Press(e2);
  b.Move(e2 + QPoint(QApplication::startDragDistance() + 4, 0));
  ASSERT_TRUE(b.board->Dragging());
  QMouseEvent lost(QEvent::MouseMove, b.Centre(Square::E4), b.board->mapToGlobal(b.Centre(Square::E4)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(b.board, &lost);
  EXPECT_FALSE(b.board->Dragging());
  EXPECT_EQ(b.board->PieceAt(Square::E2), 'P');
  EXPECT_EQ(illegal, std::vector<Square>{Square::E2});
}

TEST_F(BoardInput, ClickToMove) {
  // Choose, then a refused target: the hint's event, and the choice is gone.
  ClickOn(Square::E2);
  EXPECT_EQ(b.board->SelectedSquare(), Square::E2);
  ClickOn(Square::E5);
  EXPECT_EQ(illegal, std::vector<Square>{Square::E2});
  EXPECT_EQ(b.board->SelectedSquare(), Square::None);
  // Choose, choose another piece instead, click it again to let go.
  ClickOn(Square::E2);
  ClickOn(Square::G1);
  EXPECT_EQ(b.board->SelectedSquare(), Square::G1);
  ClickOn(Square::G1);
  EXPECT_EQ(b.board->SelectedSquare(), Square::None);
  // Escape lets go too.
  ClickOn(Square::G1);
  Key(Qt::Key_Escape);
  EXPECT_EQ(b.board->SelectedSquare(), Square::None);
  // A legal target plays the move as a drop would: no slide.
  int slides = 0;
  b.board->OnAnimationStep = [&](QPoint, bool) { ++slides; };
  ClickOn(Square::G1);
  ClickOn(Square::F3);
  EXPECT_EQ(moves, std::vector<std::string>{"G1F3"});
  EXPECT_EQ(slides, 0);
  // A piece of the side not to move is refused at once.
  ClickOn(Square::D2);
  EXPECT_EQ(illegal.back(), Square::D2);
  EXPECT_EQ(b.board->SelectedSquare(), Square::None);
  // While the computer thinks nothing is chosen and a target click is refused.
  ClickOn(Square::E7);
  b.board->thinking = true;
  ClickOn(Square::E5);
  EXPECT_EQ(illegal.back(), Square::E7);
  EXPECT_EQ(moves.size(), 1u);
  ClickOn(Square::D7);
  EXPECT_EQ(b.board->SelectedSquare(), Square::None);
}

TEST(BoardKeyboard, PlaysAShortGameEitherWayUp) {
  for (bool whiteOnTop : {false, true}) {
    SCOPED_TRACE(whiteOnTop);
    ShownBoard<> b;
    std::vector<std::string> moves;
    b.board->OnLegalMove = [&](ChessModel&, Square o, Square n) { moves.push_back(SquareName(o) + SquareName(n)); };
    b.board->SetWhiteOnTop(whiteOnTop);
    b.board->setFocus();
    const auto key = [&](Qt::Key k) { QTest::keyClick(b.board, k); };
    // The cursor starts on the king of the side to move; Up goes towards the top.
    key(Qt::Key_Left);
    EXPECT_EQ(b.board->CursorSquare(), Square::E1);
    const Qt::Key towardsBlack = whiteOnTop ? Qt::Key_Down : Qt::Key_Up;
    const Qt::Key towardsWhite = whiteOnTop ? Qt::Key_Up : Qt::Key_Down;
    key(towardsBlack);
    EXPECT_EQ(b.board->CursorSquare(), Square::E2);
    key(Qt::Key_Space);
    key(towardsBlack);
    key(towardsBlack);
    key(Qt::Key_Return);
    EXPECT_EQ(moves, std::vector<std::string>{"E2E4"});
    // Black: e7-e5 from where the cursor stands.
    for (int i = 0; i < 3; ++i) key(towardsBlack);
    EXPECT_EQ(b.board->CursorSquare(), Square::E7);
    key(Qt::Key_Enter);
    key(towardsWhite);
    key(towardsWhite);
    key(Qt::Key_Space);
    EXPECT_EQ(moves, (std::vector<std::string>{"E2E4", "E7E5"}));
    // Left and right follow the orientation too.
    key(Qt::Key_Right);
    EXPECT_EQ(b.board->CursorSquare(), whiteOnTop ? Square::D5 : Square::F5);
  }
}

// The cursor carries the piece of the side to move it stands on: a one-step move beside the
// cursor is arrow, arrow, Enter. Enter holds a piece while the cursor crosses other pieces;
// leaving the carried piece's reach lets it go.
TEST(BoardKeyboard, TheCursorCarriesThePieceItStandsOn) {
  ShownBoard<> b;
  std::vector<std::string> moves;
  b.board->OnLegalMove = [&](ChessModel&, Square o, Square n) { moves.push_back(SquareName(o) + SquareName(n)); };
  b.board->setFocus();
  int presses = 0;
  const auto key = [&](Qt::Key k) {
    QTest::keyClick(b.board, k);
    ++presses;
  };
  key(Qt::Key_Left);  // the cursor appears on the king, which has no move: nothing carried
  EXPECT_EQ(b.board->SelectedSquare(), Square::None);
  presses = 0;
  key(Qt::Key_Up);
  EXPECT_EQ(b.board->SelectedSquare(), Square::E2);
  key(Qt::Key_Up);
  EXPECT_EQ(b.board->SelectedSquare(), Square::E2) << "kept on one of its targets";
  key(Qt::Key_Return);
  EXPECT_EQ(moves, std::vector<std::string>{"E2E3"});
  EXPECT_EQ(presses, 3);

  // Black: f7 held with Enter crosses e7, another pawn, on its way to f5.
  for (int i = 0; i < 4; ++i) key(Qt::Key_Up);
  EXPECT_EQ(b.board->SelectedSquare(), Square::E7);
  key(Qt::Key_Right);
  EXPECT_EQ(b.board->SelectedSquare(), Square::F7) << "the cursor's new piece replaces the carried one";
  key(Qt::Key_Return);
  EXPECT_EQ(b.board->SelectedSquare(), Square::F7);
  for (Qt::Key k : {Qt::Key_Left, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}) key(k);
  EXPECT_EQ(b.board->SelectedSquare(), Square::F7) << "a held piece stays chosen";
  key(Qt::Key_Return);
  EXPECT_EQ(moves, (std::vector<std::string>{"E2E3", "F7F5"}));

  // White: off the carried piece's reach nothing is chosen, and Enter there plays nothing.
  for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}) key(k);
  EXPECT_EQ(b.board->SelectedSquare(), Square::F2);
  key(Qt::Key_Left);
  EXPECT_EQ(b.board->SelectedSquare(), Square::None);
  key(Qt::Key_Return);
  EXPECT_EQ(moves.size(), 2u);

  // The piece under the cursor when the turn comes back is carried by the first arrow.
  key(Qt::Key_Up);
  key(Qt::Key_Up);
  key(Qt::Key_Return);
  b.board->ClickSquare(Square::D7);
  b.board->ClickSquare(Square::D6);
  ASSERT_EQ(b.board->CursorSquare(), Square::E4);
  presses = 0;
  key(Qt::Key_Up);
  key(Qt::Key_Return);
  EXPECT_EQ(moves, (std::vector<std::string>{"E2E3", "F7F5", "E3E4", "D7D6", "E4E5"}));
  EXPECT_EQ(presses, 2);
}

TEST_F(BoardInput, MarksAreOffByDefaultAndDrawnUnderThePiecesWhenOn) {
  const QImage plain = b.board->grab().toImage();
  ClickOn(Square::E2);
  EXPECT_EQ(b.board->grab().toImage(), plain) << "the component's defaults draw no marks";
  b.board->SetMarkSelection(true);
  b.board->SetMarkTargets(true);
  b.board->SetMarkLastMove(true);
  const QImage marked = b.board->grab().toImage();
  const auto pixel = [&](const QImage& img, Square s, QPoint offset) {
    return Rgb(img, b.board->SquareOrigin(s).x() + offset.x(), b.board->SquareOrigin(s).y() + offset.y());
  };
  const int half = b.board->SizeOfSquare() / 2;
  EXPECT_NE(pixel(marked, Square::E2, {3, 3}), pixel(plain, Square::E2, {3, 3})) << "chosen square";
  EXPECT_NE(pixel(marked, Square::E4, {half, half}), pixel(plain, Square::E4, {half, half})) << "target dot";
  EXPECT_EQ(pixel(marked, Square::E5, {half, half}), pixel(plain, Square::E5, {half, half})) << "no target";
  ClickOn(Square::E4);
  const QImage after = b.board->grab().toImage();
  EXPECT_NE(pixel(after, Square::E2, {3, 3}), pixel(plain, Square::E2, {3, 3})) << "last move, from";
  EXPECT_EQ(pixel(after, Square::E3, {half, half}), pixel(plain, Square::E3, {half, half})) << "targets gone";
  // A full paint draws the same marks as the single-square redraws.
  b.board->Paint();
  EXPECT_EQ(b.board->grab().toImage(), after);
}

TEST_F(BoardInput, AssistiveTechnologyReadsThePieceAndTheTurn) {
  b.board->setFocus();
  QAccessibleInterface* board = QAccessible::queryAccessibleInterface(b.board);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->text(QAccessible::Name), "Tabuleiro");
  Key(Qt::Key_Up);  // the cursor appears on e1
  EXPECT_EQ(board->text(QAccessible::Description), QString::fromUtf8("e1, rei branco; vez das brancas"));
  Key(Qt::Key_Up);
  EXPECT_EQ(board->text(QAccessible::Description), QString::fromUtf8("e2, peão branco, escolhida; vez das brancas"));
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);
  Key(Qt::Key_Space);
  EXPECT_EQ(board->text(QAccessible::Description), QString::fromUtf8("e4, peão branco; vez das pretas"));
}

}  // namespace
}  // namespace tabulim
