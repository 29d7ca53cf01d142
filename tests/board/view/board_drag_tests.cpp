// Moving pieces with the mouse: the drag threshold, the accept rule, drop and cancel.

#include "board_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulim {
namespace {

using testing::Rgb;
using testing::ShownBoard;
using testing::ThinkingBoard;

// Records what the board reports: the start square of each refused attempt, and each played move
// as two square names, such as "E2E4".
class BoardDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    b.board->OnIllegalMove = [this](ChessModel&, Square s) { illegal.push_back(s); };
    b.board->OnLegalMove = [this](ChessModel&, Square o, Square n) { moves.push_back(SquareName(o) + SquareName(n)); };
  }
  // Grabs the board alone. The dragged image is a child of the host and so does not appear, which
  // lets a test see whether the square itself is drawn with its piece.
  QRgb PixelAt(Square s, QPoint offset) {
    return Rgb(b.board->grab().toImage(), b.board->SquareOrigin(s).x() + offset.x(),
               b.board->SquareOrigin(s).y() + offset.y());
  }
  ShownBoard<ThinkingBoard> b;
  std::vector<Square> illegal;
  std::vector<std::string> moves;
};

TEST_F(BoardDrag, LegalDropPlaysTheMove) {
  b.Drag(b.Centre(Square::E2), b.Centre(Square::E4));
  EXPECT_EQ(moves, std::vector<std::string>{"E2E4"});
  EXPECT_TRUE(illegal.empty());
  EXPECT_EQ(b.board->PieceAt(Square::E4), 'P');
  EXPECT_EQ(b.board->PieceAt(Square::E2), ' ');
  EXPECT_EQ(b.board->DragStartSquare(), Square::E2);
  EXPECT_EQ(b.board->DropSquare(), Square::E4);
  EXPECT_FALSE(b.board->FloatingImageShowing());
  EXPECT_FALSE(b.board->Dragging());
}

TEST_F(BoardDrag, RefusedDropsRestoreThePieceAndReportIt) {
  // Both points are in the board's coordinates, like those from Centre.
  const QPoint offBoard(500, 200);  // in the parent window, right of the board
  const QPoint inBorder(10, 200);
  // The last case differs from a quiet drop on the own square, which reports nothing: while the
  // board is thinking, even that counts as refused.
  struct Case {
    const char* what;
    Square from;
    QPoint to;
    bool thinking;
  } cases[] = {
      {"illegal square", Square::E2, b.Centre(Square::E5), false},
      {"black piece, white to move", Square::E7, b.Centre(Square::E5), false},
      {"outside the board", Square::E2, offBoard, false},
      {"on the border", Square::E2, inBorder, false},
      {"legal square while thinking", Square::E2, b.Centre(Square::E4), true},
      {"own square while thinking", Square::E2, b.Centre(Square::E2), true},
  };
  // No case may change the position, which is also what lets them share one board in any order.
  const std::string start = b.board->Position();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    illegal.clear();
    b.board->thinking = c.thinking;
    const QRgb before = PixelAt(c.from, {20, 22});
    b.Drag(b.Centre(c.from), c.to);
    // The report names the square the piece came from, not the one it was dropped on.
    EXPECT_EQ(illegal, std::vector<Square>{c.from});
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(b.board->Position(), start);
    EXPECT_FALSE(b.board->FloatingImageShowing());
    EXPECT_EQ(PixelAt(c.from, {20, 22}), before);  // the piece is back
  }
}

TEST_F(BoardDrag, DropBackOnTheStartSquarePlaysNothing) {
  std::vector<std::string> events;
  // Source and target are compared with the board itself, so an event that passed null or another
  // object would be logged under a different text.
  b.board->OnDragDrop = [&](TChessBrd&, QObject* source, int, int) {
    events.push_back(source == b.board ? "drop from board" : "drop");
  };
  b.board->OnEndDrag = [&](TChessBrd&, QObject* target, int, int) {
    events.push_back(target == b.board ? "end on board" : "end");
  };
  const QRgb before = PixelAt(Square::G1, {20, 22});
  const QPoint g1 = b.Centre(Square::G1);
  b.Press(g1);
  // Far enough to begin the drag, which takes the piece off its square.
  b.Move(g1 + QPoint(30, -30));
  EXPECT_TRUE(b.board->FloatingImageShowing());
  EXPECT_NE(PixelAt(Square::G1, {20, 22}), before);  // lifted off its square
  // Back within a few pixels of the press. The drag has already begun, so the release is a real
  // drop with its events, not a click.
  b.Move(g1 + QPoint(2, 1));
  b.Release(g1 + QPoint(2, 1));
  EXPECT_TRUE(moves.empty());
  EXPECT_TRUE(illegal.empty());
  EXPECT_EQ(events, (std::vector<std::string>{"drop from board", "end on board"}));
  // The drop square is recorded although no move came of it.
  EXPECT_EQ(b.board->DropSquare(), Square::G1);
  EXPECT_EQ(PixelAt(Square::G1, {20, 22}), before);
}

TEST_F(BoardDrag, NoDragFromAnEmptySquareOrBelowTheThreshold) {
  int starts = 0;
  // Counts drags that really begin; a press alone must not raise it.
  b.board->OnStartDrag = [&](TChessBrd&) { ++starts; };
  // Empty square.
  b.Drag(b.Centre(Square::E4), b.Centre(Square::E5));
  // A piece, but the pointer never leaves the threshold.
  const QPoint e2 = b.Centre(Square::E2);
  // Done by hand, not with Drag, to keep the pointer one pixel from the press.
  b.Press(e2);
  b.Move(e2 + QPoint(1, 0));
  b.Release(e2 + QPoint(1, 0));
  EXPECT_EQ(starts, 0);
  EXPECT_TRUE(illegal.empty());
  EXPECT_TRUE(moves.empty());
  EXPECT_FALSE(b.board->FloatingImageShowing());
  EXPECT_EQ(b.board->DragStartSquare(), Square::E2);  // set by the press all the same
}

TEST_F(BoardDrag, EventsFireInOrderAndTheImageFollowsThePointer) {
  std::vector<std::string> events;
  b.board->OnMouseDown = [&](TChessBrd&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    events.push_back("down");
  };
  b.board->OnStartDrag = [&](TChessBrd&) { events.push_back("start"); };
  b.board->OnDragOver = [&](TChessBrd&, QObject*, int, int, DragState state, bool& accept) {
    events.push_back(state == DragState::DragEnter ? "enter" : "over");
    EXPECT_TRUE(accept);  // True on entry when a handler is assigned
    // Refusing here does not stop the drop: d2-d4 is legal, so the board's own rule accepts it and
    // the events below still include "drop".
    accept = false;       // the rule may still accept
  };
  b.board->OnDragDrop = [&](TChessBrd&, QObject*, int, int) { events.push_back("drop"); };
  b.board->OnEndDrag = [&](TChessBrd&, QObject*, int, int) { events.push_back("end"); };
  b.board->OnMouseUp = [&](TChessBrd&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { events.push_back("up"); };

  const QPoint d2 = b.Centre(Square::D2);
  // Unequal offsets, so that mixing up x and y would show in the image's position.
  const QPoint at = d2 + QPoint(7, -33);
  b.Press(d2);
  b.Move(at);
  QWidget* image = nullptr;
  // Finds the floating image as the visible widget under the host that is not the board.
  for (auto* w : b.host->findChildren<QWidget*>())
    if (w != b.board && w->isVisible()) image = w;
  ASSERT_NE(image, nullptr);
  // Hot spot at the top-left corner, half a square up and left of the pointer, in the
  // parent's coordinates.
  EXPECT_EQ(image->pos(), at + QPoint(ShownBoard<>::kLeft - 20, ShownBoard<>::kTop - 20));
  // The 20 subtracted above is half of this side, which centres the image on the pointer.
  EXPECT_EQ(image->size(), QSize(40, 40));
  b.Move(b.Centre(Square::D4));
  b.Release(b.Centre(Square::D4));
  // The first move gives "start" and "enter", the second "over". On release the button event comes
  // before the drop, and "end" closes the drag.
  EXPECT_EQ(events, (std::vector<std::string>{"down", "start", "enter", "over", "up", "drop", "end"}));
  EXPECT_EQ(moves, std::vector<std::string>{"D2D4"});
}

TEST_F(BoardDrag, OnDragOverCanAcceptWhatTheRulesRefuse) {
  // Leaves accept untouched. It arrives as true once a handler is assigned, so an empty handler
  // accepts any square.
  b.board->OnDragOver = [](TChessBrd&, QObject*, int, int, DragState, bool&) {};
  b.Drag(b.Centre(Square::E2), b.Centre(Square::E5));
  // Accepted, so dropped: MakeMove refuses the illegal move quietly, no report.
  EXPECT_TRUE(illegal.empty());
  EXPECT_TRUE(moves.empty());
  // Shows that the drop took place even though the move was refused.
  EXPECT_EQ(b.board->DropSquare(), Square::E5);
  EXPECT_EQ(b.board->PieceAt(Square::E2), 'P');
}

TEST_F(BoardDrag, EscapeCancelsTheDrag) {
  const QPoint e2 = b.Centre(Square::E2);
  b.Press(e2);
  b.Move(b.Centre(Square::E4));
  ASSERT_TRUE(b.board->Dragging());
  // The button is still down at this point, so the later move and release reach a board that has
  // no drag.
  QTest::keyClick(b.board, Qt::Key_Escape);
  EXPECT_FALSE(b.board->Dragging());
  // Cancelling is reported like a refused drop, with the start square.
  EXPECT_EQ(illegal, std::vector<Square>{Square::E2});
  b.Move(b.Centre(Square::E3));
  b.Release(b.Centre(Square::E3));
  EXPECT_TRUE(moves.empty());
  // Still one report: the release after the cancel must neither play a move nor report a second
  // time.
  EXPECT_EQ(illegal.size(), 1u);
  EXPECT_EQ(b.board->PieceAt(Square::E2), 'P');
}

}  // namespace
}  // namespace tabulim
