#pragma once
// Shared pieces of the board widget tests: the application object, a board shown in a
// parent window, pixel helpers and mouse input with the button held.

#include "board/view/chess_brd.h"
#include "../../support/qt_test_app.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace tabulim::testing {

inline QRgb Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0x00FFFFFFu; }
inline QRgb Rgb(const QColor& c) { return c.rgb() & 0x00FFFFFFu; }

// Stands in for a worker in mid-search.
class ThinkingBoard : public TChessBrd {
 public:
  using TChessBrd::TChessBrd;
  bool Thinking() const override { return thinking; }
  bool thinking = false;
};

// A board at (10, 20) inside a parent window, as on the main window.
template <class Board = TChessBrd>
struct ShownBoard {
  ShownBoard() {
    App();
    host = std::make_unique<QWidget>();
    host->resize(700, 700);
    board = new Board(host.get());
    board->move(kLeft, kTop);
    host->show();
    board->Paint();
  }
  // Centre of a square in board coordinates.
  QPoint Centre(Square s) const {
    const int half = board->SizeOfSquare() / 2;
    return board->SquareOrigin(s) + QPoint(half, half);
  }
  void Press(QPoint at) { QTest::mousePress(board, Qt::LeftButton, Qt::NoModifier, at); }
  // A move with the left button held.
  void Move(QPoint at) {
    QMouseEvent e(QEvent::MouseMove, at, board->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(board, &e);
  }
  void Release(QPoint at) { QTest::mouseRelease(board, Qt::LeftButton, Qt::NoModifier, at); }
  // Press on `from`, move in steps beyond the drag threshold, then to `to`, release there.
  void Drag(QPoint from, QPoint to) {
    Press(from);
    Move(from + QPoint(3, 0));
    Move(from + QPoint(QApplication::startDragDistance() + 4, 0));
    Move((from + to) / 2);
    Move(to);
    Release(to);
  }

  static constexpr int kLeft = 10;
  static constexpr int kTop = 20;
  std::unique_ptr<QWidget> host;
  Board* board = nullptr;  // owned by host
};

}  // namespace tabulim::testing
