/*
 * Sets up the board widget, keeps its look, converts between pixels and squares, and turns mouse
 * events into clicks, drags or a resize. A press arms a drag and notes a pending click; moving far
 * enough begins the drag, and a release without one goes to ClickSquare. During a drag, DragMoveTo
 * feeds DragOver, whose answer in lastAccept_ decides whether FinishDrag drops the piece or
 * cancels. Most appearance setters store a value and call Paint, which does nothing while loading_
 * is set. An application-wide event filter lives as long as the drag and ends it on Escape or when
 * the window loses the mouse.
 */
#include "board/view/chess_brd.h"

#include "board/view/floating_image.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

// Resources of a static library are registered by hand.
static void InitPieceResources() { Q_INIT_RESOURCE(pieces); }

namespace tabulim {

TChessBrd::TChessBrd(QWidget* parent) : QWidget(parent) {
  SetViewHooks(this);
  coordFont_ = QFont(QStringLiteral("Arial"));
  coordFont_.setPointSize(7);
  // Moves must arrive without a button held: the resize cursor needs them, and so does the check
  // for a release that went elsewhere.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Before anything asks for the board's accessible interface, which is then kept.
  InstallAccessibility();
  setAccessibleName(QStringLiteral("Tabuleiro"));
  resize(8 * squareSize_ + 2 * border_, 8 * squareSize_ + 2 * border_);
  LoadBuiltInPieceSet();
  BuildPieceImages();
  thinker_ = std::make_unique<ThinkingControl>(static_cast<ChessModel&>(*this));
}

// The thinker goes first, while the model it was given is still whole. The floating image usually
// belongs to the parent widget, so it would outlive the board if not deleted here.
TChessBrd::~TChessBrd() {
  thinker_.reset();
  SetViewHooks(nullptr);
  qApp->removeEventFilter(this);
  delete floating_.data();
}

void TChessBrd::LoadBuiltInPieceSet() {
  // The resource must be registered before the path below can be opened.
  InitPieceResources();
  builtInPieceSet_ = QImage(QStringLiteral(":/pieces/SETTAVORN40.png"));
}

void TChessBrd::SetLoading(bool value) {
  loading_ = value;
  thinker_->SetLoading(value);
}

bool TChessBrd::event(QEvent* e) {
  // A paint event may be part of a repaint of the whole window; an engine move started
  // from here must not repaint synchronously inside it.
  const bool painting = e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest;
  // Saved and restored rather than cleared, because events nest. The flag must still be set during
  // CustomEngineCheck below, so that a slide started there skips its immediate repaint.
  const bool wasPainting = inPaintEvent_;
  if (painting) inPaintEvent_ = true;
  if (e->type() == QEvent::UngrabMouse && dragging_) CancelDrag(lastDragPos_);
  const bool result = QWidget::event(e);
  if (thinker_) thinker_->CustomEngineCheck();
  inPaintEvent_ = wasPainting;
  return result;
}

// --- Properties ---

void TChessBrd::SetSizeOfSquare(int value) {
  squareSize_ = value;
  resize(std::max(0, 8 * value + 2 * border_), height());
  // Without a canvas the next paint event runs a full Paint, which works out squareSize_ again
  // from the widget's size.
  canvas_ = QImage();
  update();
}

void TChessBrd::SetSizeOfBorder(int value) {
  border_ = value;
  resize(std::max(0, 8 * squareSize_ + 2 * value), height());
  canvas_ = QImage();
  update();
}

void TChessBrd::SetWhiteOnTop(bool value) {
  whiteOnTop_ = value;
  Paint();
}

void TChessBrd::SetDisplayCoords(CoordSet value) {
  displayCoords_ = value;
  Paint();
}

void TChessBrd::SetCoordFont(const QFont& value) {
  coordFont_ = value;
  Paint();
}

void TChessBrd::SetCoordFontColor(const QColor& value) {
  coordColor_ = value;
  Paint();
}

void TChessBrd::SetBoardLines(bool value) {
  boardLines_ = value;
  Paint();
}

void TChessBrd::SetLineStyle(const QPen& value) {
  lineStyle_ = value;
  Paint();
}

void TChessBrd::SetBorderColor(const QColor& value) {
  borderColor_ = value;
  Paint();
}

void TChessBrd::SetBorderBitmap(const QImage& value) {
  borderBitmap_ = value;
  Paint();
}

void TChessBrd::SetSquareColorLight(const QColor& value) {
  squareColorLight_ = value;
  Paint();
}

void TChessBrd::SetSquareColorDark(const QColor& value) {
  squareColorDark_ = value;
  Paint();
}

void TChessBrd::SetSquareLight(const QImage& value) {
  squareLight_ = value;
  Paint();
}

void TChessBrd::SetSquareDark(const QImage& value) {
  squareDark_ = value;
  Paint();
}

void TChessBrd::SetCustomPieceSet(const QImage& value) {
  // An image that has content but is no valid set is ignored and the current pieces stay. One
  // without content is stored, and BuildPieceImages falls back to the built-in set when the custom
  // one is not valid.
  if (HasImage(value) && !IsValidPieceSet(value)) return;
  customPieceSet_ = value;
  BuildPieceImages();
  Paint();
}

// Each limit is held by the other, so order matters: going from 200..400 to 500..800, the maximum
// must be set first, or the minimum stops at 400. When lowering both, the minimum goes first.
void TChessBrd::SetResizeMinSize(int value) { resizeMinSize_ = std::min(value, resizeMaxSize_); }

void TChessBrd::SetResizeMaxSize(int value) { resizeMaxSize_ = std::max(value, resizeMinSize_); }

// --- Geometry and images ---

Square TChessBrd::SquareAtPixel(int x, int y) const {
  // Squares are numbered by rows from a8 = 1 to h1 = 64. With a border of 20 and squares of 40,
  // pixel (100, 70) is column 2, row 1, so number 11, c7; with white on top it becomes column 5,
  // row 6, so 54, f2.
  x -= border_;
  y -= border_;
  const int extent = 8 * squareSize_;
  // The far edges are outside. This also catches a square size of 0, before the divisions below.
  if (x < 0 || y < 0 || x >= extent || y >= extent) return Square::None;
  int col = std::min(x / squareSize_, 7);
  int row = std::min(y / squareSize_, 7);
  if (whiteOnTop_) {
    col = 7 - col;
    row = 7 - row;
  }
  return SquareFromOrd(row * 8 + col + 1);
}

// The inverse of SquareAtPixel, giving the top-left corner: c7 with a border of 20 and squares of
// 40 is (100, 60).
QPoint TChessBrd::SquareOrigin(Square s) const {
  const int file = FileOf(s);
  const int rank = RankOf(s);
  const int col = whiteOnTop_ ? 8 - file : file - 1;
  const int row = whiteOnTop_ ? rank - 1 : 8 - rank;
  return {col * squareSize_ + border_, row * squareSize_ + border_};
}

bool TChessBrd::IsLightSquare(Square s) {
  const int n = Ord(s) - 1;
  // n % 2 is the column's parity, as rows have eight squares: a8 (n = 0) is light, a7 (n = 8, row
  // 1) is dark.
  return n % 2 == (n / 8) % 2;
}

int TChessBrd::PieceImageIndex(char letter) const {
  const int p = PieceLetterIndex(letter);
  return p < 0 ? -1 : images_.IndexOf(p / 6, p % 6);
}

void TChessBrd::BuildPieceImages() {
  images_.Build(IsValidPieceSet(customPieceSet_) ? customPieceSet_ : builtInPieceSet_);
}

// --- Mouse: drag and drop, resizing ---

void TChessBrd::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (OnMouseDown) OnMouseDown(*this, e->button(), e->modifiers(), pos.x(), pos.y());
  // A press beside an open chooser lets it go; it starts nothing else.
  if (chooser_) {
    PromotionCancelled();
    return;
  }
  // Another button pressed during a drag, or before one begins, must not change its start square.
  if (dragging_ || dragArmed_) return;
  const Square s = SquareAtPixel(pos.x(), pos.y());
  if (e->button() == Qt::LeftButton) {
    pressSquare_ = s;
    clickPending_ = true;
  }
  if (s != Square::None && PieceAt(s) != ' ') {
    dragStartSquare_ = s;
    dragArmed_ = true;
    pressPos_ = pos;
  }
}

void TChessBrd::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (OnMouseMove) OnMouseMove(*this, e->modifiers(), pos.x(), pos.y());
  if (resizable_) ResizeMouseMove(e);
  if (e->buttons() == Qt::NoButton) {
    // The release went elsewhere (a window opened over the board, the grab was lost):
    // nothing may follow the pointer without a button held.
    dragArmed_ = false;
    clickPending_ = false;
    if (dragging_) {
      CancelDrag(pos);
      return;
    }
  }
  // The same event may begin the drag and move it, so the piece lifts at once at the pointer.
  if (dragArmed_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) BeginDrag();
  if (dragging_) DragMoveTo(pos);
}

void TChessBrd::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (OnMouseUp) OnMouseUp(*this, e->button(), e->modifiers(), pos.x(), pos.y());
  resizing_ = false;
  // With several buttons down, only the last release ends the drag or click.
  if (e->buttons() != Qt::NoButton) return;
  // A press that never moved far enough was a click, not a drag.
  dragArmed_ = false;
  if (dragging_) {
    clickPending_ = false;
    FinishDrag(pos);
  } else if (clickPending_ && e->button() == Qt::LeftButton) {
    clickPending_ = false;
    // The click counts for the square pressed, even if the pointer slipped to a neighbour within
    // the drag distance.
    ClickSquare(pressSquare_);
  }
}

bool TChessBrd::eventFilter(QObject* watched, QEvent* e) {
  // The filter sits on the application, so Escape works whichever widget has the focus. Returning
  // true keeps the key from reaching that widget too.
  if (dragging_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    CancelDrag(lastDragPos_);
    return true;
  }
  // A modal window over the board or another active window takes the mouse away: the
  // drag ends with it, as a cancelled drag.
  if (dragging_ && watched == window() && (e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowDeactivate))
    CancelDrag(lastDragPos_);
  return QWidget::eventFilter(watched, e);
}

void TChessBrd::ResizeMouseMove(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const Qt::CursorShape shape = cursor().shape();
  // Remembers the cursor from before the resize shape, to put back when the pointer leaves the
  // corner.
  if (shape != Qt::SizeFDiagCursor && shape != Qt::SizeHorCursor && shape != Qt::SizeVerCursor) savedCursor_ = cursor();
  const int w = width();
  const int h = height();
  if (w - 10 <= pos.x() && pos.x() <= w && h - 10 <= pos.y() && pos.y() <= h) {
    setCursor(Qt::SizeFDiagCursor);
    if (e->buttons() & Qt::LeftButton) resizing_ = true;
  } else if (!resizing_) {
    setCursor(savedCursor_);
  }
  if (resizing_) {
    // The larger coordinate counts, held within the limits: pointer (420, 390) with limits 200 and
    // 400 gives 400.
    const int v = std::min(std::max(std::max(pos.x(), pos.y()), resizeMinSize_), resizeMaxSize_);
    if (v != w) resize(v, h);
  }
}

void TChessBrd::BeginDrag() {
  dragArmed_ = false;
  dragging_ = true;
  overBoard_ = false;
  lastAccept_ = false;
  qApp->installEventFilter(this);
  clickPending_ = false;
  // Cleared directly instead of through ClearSelection, so the marks are refreshed once, with the
  // new targets.
  selected_ = Square::None;
  cursorChoice_ = false;
  SetTargetsFrom(dragStartSquare_);
  if (OnStartDrag) OnStartDrag(*this);
}

void TChessBrd::DragMoveTo(QPoint pos) {
  lastDragPos_ = pos;
  if (rect().contains(pos)) {
    DragOver(this, pos.x(), pos.y(), overBoard_ ? DragState::DragMove : DragState::DragEnter, lastAccept_);
    overBoard_ = true;
    return;
  }
  // Off the board the pointer is over something that takes no drop.
  if (overBoard_) {
    // The answer to a leave is thrown away; off the board lastAccept_ is false, so a release there
    // cancels.
    bool ignored = false;
    DragOver(this, pos.x(), pos.y(), DragState::DragLeave, ignored);
    overBoard_ = false;
  }
  lastAccept_ = false;
  if (imageShowing_) {
    const int half = squareSize_ / 2;
    MoveFloatingImage(QPoint(pos.x() - half, pos.y() - half) + BoardOffset());
  }
}

void TChessBrd::FinishDrag(QPoint pos) {
  // A release away from the last move must be judged at its own position, or lastAccept_ would
  // tell of another square.
  if (pos != lastDragPos_) DragMoveTo(pos);
  // Cleared before any handler runs: a window opened from one would otherwise reach eventFilter
  // and cancel the drag a second time.
  dragging_ = false;
  qApp->removeEventFilter(this);
  SetTargetsFrom(Square::None);
  if (overBoard_ && lastAccept_) {
    DragDrop(this, pos.x(), pos.y());
    if (OnEndDrag) OnEndDrag(*this, this, pos.x(), pos.y());
  } else {
    DragCanceled();
    if (OnEndDrag) OnEndDrag(*this, nullptr, pos.x(), pos.y());
  }
}

void TChessBrd::CancelDrag(QPoint pos) {
  dragging_ = false;
  qApp->removeEventFilter(this);
  SetTargetsFrom(Square::None);
  DragCanceled();
  if (OnEndDrag) OnEndDrag(*this, nullptr, pos.x(), pos.y());
}

void TChessBrd::DragOver(QObject* source, int x, int y, DragState state, bool& accept) {
  // Without a handler the answer starts as no; with one it starts as yes and the handler may
  // refuse. A legal move of the board's own piece, or its return to its square, is accepted below
  // whatever the handler said.
  accept = false;
  if (OnDragOver) {
    accept = true;
    OnDragOver(*this, source, x, y, state, accept);
  }
  const Square t = SquareAtPixel(x, y);
  const int half = squareSize_ / 2;
  const QPoint at = QPoint(x - half, y - half) + BoardOffset();
  // The piece is lifted on the first drag-over, and again if a move played meanwhile hid the
  // image. RedrawSquare wipes it from the canvas before the floating image takes over.
  if (!imageShowing_) {
    RedrawSquare(dragStartSquare_);
    DrawBoardLines();
    ShowFloatingImage(PieceImageIndex(PieceAt(dragStartSquare_)), at);
  }
  MoveFloatingImage(at);
  if (source == this && !Thinking() &&
      (t == dragStartSquare_ || (t != Square::None && IsLegalMove(dragStartSquare_, t))))
    accept = true;
}

void TChessBrd::DragDrop(QObject* source, int x, int y) {
  if (OnDragDrop) OnDragDrop(*this, source, x, y);
  if (imageShowing_) HideFloatingImage();
  const Square t = SquareAtPixel(x, y);
  dropSquare_ = t;
  if (t != dragStartSquare_) {
    PlayPlayersMove(dragStartSquare_, t);
  } else if (PieceAt(dragStartSquare_) != ' ') {
    // Dropped back on its own square, the lifted piece is drawn again and no move is tried.
    DrawPiece(dragStartSquare_, PieceAt(dragStartSquare_));
  }
}

void TChessBrd::DragCanceled() {
  HideFloatingImage();
  // The square may have been emptied by a move during the drag; otherwise the lifted piece is put
  // back.
  if (PieceAt(dragStartSquare_) != ' ') DrawPiece(dragStartSquare_, PieceAt(dragStartSquare_));
  if (OnIllegalMove) OnIllegalMove(*this, dragStartSquare_);
}

}  // namespace tabulim
