// The floating piece image over the parent window, and the slide of a move's piece.

#include "board/view/chess_brd.h"
#include "board/view/floating_image.h"

#include <QElapsedTimer>

#include <cstdlib>

namespace tabulim {

QWidget* TChessBrd::ImageHost() { return parentWidget() ? parentWidget() : this; }

QPoint TChessBrd::BoardOffset() const { return parentWidget() ? pos() : QPoint(0, 0); }

void TChessBrd::ShowFloatingImage(int index, QPoint at) {
  QWidget* host = ImageHost();
  if (!floating_ || floating_->parentWidget() != host) {
    delete floating_.data();
    floating_ = new FloatingImage(host);
  }
  floating_->SetImage(images_.Image(index));
  floating_->move(at);
  floating_->raise();
  floating_->show();
  imageShowing_ = true;
}

void TChessBrd::MoveFloatingImage(QPoint at) {
  if (!floating_ || !imageShowing_) return;
  const QRect before = floating_->geometry();
  floating_->move(at);
  // During a slide nothing else runs, so the host is repainted here and now.
  if (animating_ && !inPaintEvent_ && floating_->isVisible())
    ImageHost()->repaint(before.united(floating_->geometry()));
}

void TChessBrd::HideFloatingImage() {
  if (floating_) floating_->hide();
  imageShowing_ = false;
}

void TChessBrd::AnimationStep(QPoint at, int driver, int d) {
  QElapsedTimer t0;
  t0.start();
  MoveFloatingImage(at);
  const bool wait = d > 0 && driver % 5 == 0;
  if (wait) {
    // Busy wait: no event may run during a slide. elapsed() is a 64-bit difference.
    while (t0.elapsed() <= d) {
    }
  }
  if (OnAnimationStep) OnAnimationStep(at, wait);
}

void TChessBrd::SlideHorizontal(int x1, int x2, int d, int y) {
  const int step = x2 < x1 ? -1 : 1;
  for (int x = x1;; x += step) {
    AnimationStep(QPoint(x, y), x, d);
    if (x == x2) break;
  }
}

void TChessBrd::SlideVertical(int y1, int y2, int d, int x) {
  const int step = y2 < y1 ? -1 : 1;
  for (int y = y1;; y += step) {
    AnimationStep(QPoint(x, y), y, d);
    if (y == y2) break;
  }
}

void TChessBrd::SlideStraight(int x1, int y1, int x2, int y2, int d) {
  if (x1 == x2 && y1 == y2) return;
  const int dx = x2 - x1;
  const int dy = y2 - y1;
  if (std::abs(dy) > std::abs(dx)) {
    // x advances by dx / |dy| per step, computed from the start so that no error
    // builds up and the last step lands on the destination.
    const int step = dy < 0 ? -1 : 1;
    for (int i = 0, y = y1;; ++i, y += step) {
      AnimationStep(QPoint(static_cast<int>(x1 + static_cast<double>(dx) * i / std::abs(dy)), y), y, d);
      if (y == y2) break;
    }
  } else {
    const int step = dx < 0 ? -1 : 1;
    for (int i = 0, x = x1;; ++i, x += step) {
      AnimationStep(QPoint(x, static_cast<int>(y1 + static_cast<double>(dy) * i / std::abs(dx))), x, d);
      if (x == x2) break;
    }
  }
}

void TChessBrd::AnimateMove(Square origin, Square destination, int delay) {
  // A drag of the user under way: no slide, and its image goes until the next drag-over.
  if (!imageShowing_) {
    const char letter = PieceAt(origin);
    const QPoint offset = BoardOffset();
    const QPoint from = SquareOrigin(origin) + offset;
    const QPoint to = SquareOrigin(destination) + offset;
    animating_ = true;
    ShowFloatingImage(PieceImageIndex(letter), from);
    const int d = 4 * delay;
    if (letter == 'n' || letter == 'N') {
      SlideHorizontal(from.x(), to.x(), d, from.y());
      SlideVertical(from.y(), to.y(), d, to.x());
    } else {
      SlideStraight(from.x(), from.y(), to.x(), to.y(), d);
    }
    animating_ = false;
  }
  HideFloatingImage();
}

}  // namespace tabulim
