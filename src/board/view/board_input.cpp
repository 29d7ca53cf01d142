// Moving by clicks and by the keyboard, the marks of the chosen piece, its targets and
// the last move, and what the board tells assistive technology.

#include "board/view/chess_brd.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace tabulim {

namespace {

constexpr quint64 Bit(Square s) { return quint64(1) << (Ord(s) - 1); }

// Half-move index of a record entry, as the record orders them.
constexpr long long EntryIndex(int moveNumber, bool white) { return 2LL * moveNumber + (white ? 0 : 1); }

bool IsOwn(char piece, bool whiteToMove) { return whiteToMove ? IsWhitePiece(piece) : IsBlackPiece(piece); }

QString PieceName(char piece) {
  switch (piece) {
    case 'P': return QStringLiteral("peão branco");
    case 'N': return QStringLiteral("cavalo branco");
    case 'B': return QStringLiteral("bispo branco");
    case 'R': return QStringLiteral("torre branca");
    case 'Q': return QStringLiteral("dama branca");
    case 'K': return QStringLiteral("rei branco");
    case 'p': return QStringLiteral("peão preto");
    case 'n': return QStringLiteral("cavalo preto");
    case 'b': return QStringLiteral("bispo preto");
    case 'r': return QStringLiteral("torre preta");
    case 'q': return QStringLiteral("dama preta");
    case 'k': return QStringLiteral("rei preto");
    default: return QStringLiteral("vazia");
  }
}

// The board as assistive technology sees it: its description is read live, so it always
// tells the position as it is now.
class BoardAccessible : public QAccessibleWidget {
 public:
  explicit BoardAccessible(TChessBrd* board) : QAccessibleWidget(board, QAccessible::Table) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description) return static_cast<const TChessBrd*>(widget())->SpokenDescription();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* BoardAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tabulim::TChessBrd") && object && object->isWidgetType())
    return new BoardAccessible(static_cast<TChessBrd*>(object));
  return nullptr;
}

}  // namespace

void TChessBrd::InstallAccessibility() {
  static const bool installed = (QAccessible::installFactory(BoardAccessibleFactory), true);
  (void)installed;
}

void TChessBrd::SetMarkSelection(bool value) {
  markSelection_ = value;
  RefreshMarks();
}

void TChessBrd::SetMarkTargets(bool value) {
  markTargets_ = value;
  RefreshMarks();
}

void TChessBrd::SetMarkLastMove(bool value) {
  markLastMove_ = value;
  RefreshMarks();
}

void TChessBrd::SetMarkColor(const QColor& value) {
  markColor_ = value;
  if (CanvasReady()) Paint();
}

std::pair<Square, Square> TChessBrd::LastMoveSquares() const {
  const int move = WhiteToMove() ? CurrentMove() - 1 : CurrentMove();
  const bool white = !WhiteToMove();
  if (EntryIndex(move, white) < EntryIndex(FirstMove(), FirstWhite())) return {Square::None, Square::None};
  const MoveInfo& entry = HistoryEntry(move, white);
  if (entry.Position.size() != 64) return {Square::None, Square::None};
  return {entry.OldSq, entry.NewSq};
}

TChessBrd::MarkState TChessBrd::CurrentMarks() const {
  MarkState m;
  if (markSelection_ && selected_ != Square::None) m.selected = selected_;
  if (markTargets_) m.targets = targets_;
  if (markLastMove_) std::tie(m.from, m.to) = LastMoveSquares();
  if (hasFocus() && cursor_ != Square::None) m.cursor = cursor_;
  for (Square s : {m.selected, m.cursor, m.from, m.to})
    if (s != Square::None) m.squares |= Bit(s);
  m.squares |= m.targets;
  return m;
}

void TChessBrd::PaintMark(QPainter& p, Square s) const {
  // Called inside the caller's save and restore: only fills first, the smoothed shapes last.
  const MarkState& m = drawn_;
  const QRect area(SquareOrigin(s), QSize(squareSize_, squareSize_));
  QColor fill = markColor_;
  if (s == m.from || s == m.to) {
    // Seen at a glance on light and dark squares alike: a light wash and a dark ring.
    fill.setAlpha(110);
    p.fillRect(area, fill);
    p.setPen(QPen(markColor_.darker(170), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(area).adjusted(1.5, 1.5, -1.5, -1.5));
  }
  if (s == m.selected) {
    fill.setAlpha(120);
    p.fillRect(area, fill);
    p.setPen(QPen(markColor_.lighter(130), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(area).adjusted(1, 1, -1, -1));
  }
  if (m.targets & Bit(s)) {
    QColor dot = markColor_.darker(160);
    dot.setAlpha(170);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (PieceAt(s) == ' ') {
      p.setPen(Qt::NoPen);
      p.setBrush(dot);
      const qreal r = squareSize_ / 7.0;
      p.drawEllipse(QRectF(area).center(), r, r);
    } else {
      p.setPen(QPen(dot, std::max(2, squareSize_ / 14)));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(area).adjusted(3, 3, -3, -3));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
  }
  if (s == m.cursor) {
    p.setPen(QPen(palette::kIvory, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(area).adjusted(2, 2, -2, -2));
  }
}

void TChessBrd::RefreshMarks() {
  // A choice the position no longer allows (the other side moved, a move was taken back).
  if (selected_ != Square::None && !IsOwn(PieceAt(selected_), WhiteToMove())) {
    selected_ = Square::None;
    cursorChoice_ = false;
    targets_ = 0;
  }
  if (!CanvasReady() || animating_) return;
  const MarkState now = CurrentMarks();
  if (now == drawn_) return;
  QAccessibleEvent told(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&told);
  const quint64 changed = now.squares | drawn_.squares;
  drawn_ = now;
  {
    QPainter p(&canvas_);
    for (quint64 m = changed; m; m &= m - 1) {
      const Square s = SquareFromOrd(__builtin_ctzll(m) + 1);
      RedrawSquareOn(p, s);
      // A lifted piece stays off its square until the drag ends.
      if (PieceAt(s) != ' ' && !(imageShowing_ && s == dragStartSquare_)) DrawPieceOn(p, s, PieceAt(s));
    }
    if (boardLines_) DrawLines(p, lineStyle_.color());
  }
  ShowCanvas();
}

quint64 TChessBrd::TargetsOf(Square s) const {
  quint64 targets = 0;
  if (s != Square::None && IsOwn(PieceAt(s), WhiteToMove()) && !Thinking()) {
    for (int n = 1; n <= 64; ++n)
      if (IsLegalMove(s, SquareFromOrd(n))) targets |= Bit(SquareFromOrd(n));
  }
  return targets;
}

void TChessBrd::SetTargetsFrom(Square s) {
  targets_ = TargetsOf(s);
  RefreshMarks();
}

void TChessBrd::ClearSelection() {
  cursorChoice_ = false;
  if (selected_ == Square::None) return;
  selected_ = Square::None;
  SetTargetsFrom(Square::None);
}

void TChessBrd::ClickSquare(Square s) {
  if (s == Square::None) {  // the border: nothing to do with the game
    ClearSelection();
    return;
  }
  const char piece = PieceAt(s);
  const bool own = IsOwn(piece, WhiteToMove());
  if (own && !Thinking() && (s != selected_ || cursorChoice_)) {
    // Enter on the piece the cursor chose holds the choice while the cursor walks anywhere.
    cursorChoice_ = false;
    selected_ = s;
    SetTargetsFrom(s);
    return;
  }
  if (selected_ == Square::None) {
    // A piece that may not move now is refused as its drop would be.
    if (piece != ' ' && OnIllegalMove) OnIllegalMove(*this, s);
    return;
  }
  const Square from = selected_;
  ClearSelection();
  if (s == from) return;
  if (Thinking() || !IsLegalMove(from, s)) {
    if (OnIllegalMove) OnIllegalMove(*this, from);
    return;
  }
  PlayPlayersMove(from, s);
}

void TChessBrd::PlayPlayersMove(Square from, Square to) {
  // Played as a drop on that square: no slide for a move the player made himself.
  dragStartSquare_ = from;
  dropSquare_ = to;
  if (choosePromotion_ && IsPromotion(from, to) && IsLegalMove(from, to)) return OpenChooser(from, to);
  MakeMove(from, to);
}

// --- Promotion ---

void TChessBrd::SetChoosePromotion(bool value) {
  choosePromotion_ = value;
  if (!value) CloseChooser(true);
}

std::string TChessBrd::PositionStamp() const {
  return Position() + (WhiteToMove() ? 'w' : 'b') + std::to_string(CurrentMove());
}

void TChessBrd::OpenChooser(Square from, Square to) {
  CloseChooser(true);
  PromotionOffer offer;
  if (OnPromotionOffer) OnPromotionOffer(*this, from, to, offer);
  // The pawn waits on its own square, also after a drop.
  DrawPiece(from, PieceAt(from));
  chooserStamp_ = PositionStamp();
  focusBeforeChooser_ = QApplication::focusWidget();
  chooser_ = new PromotionChooser(*this, from, to, std::move(offer));
  chooser_->OnChosen = [this](char piece) { PromotionChosen(piece); };
  chooser_->OnCancelled = [this] { PromotionCancelled(); };
  chooser_->show();
  chooser_->raise();
  chooser_->setFocus(Qt::OtherFocusReason);
}

void TChessBrd::CloseChooser(bool redraw) {
  if (!chooser_) return;
  PromotionChooser* chooser = chooser_.data();
  chooser_.clear();
  // Before it hides: a focus left to Qt would walk on to the board as if by Tab.
  if (chooser->hasFocus()) GiveFocusBack();
  // It may be in the middle of its own handler.
  chooser->hide();
  chooser->deleteLater();
  if (redraw && PieceAt(chooser->From()) != ' ') DrawPiece(chooser->From(), PieceAt(chooser->From()));
}

void TChessBrd::CheckChooser() {
  if (chooser_ && PositionStamp() != chooserStamp_) CloseChooser(false);
}

void TChessBrd::PromotionChosen(char piece) {
  const Square from = chooser_->From();
  const Square to = chooser_->To();
  CloseChooser(false);
  if (Thinking() || !IsLegalMove(from, to)) {
    if (OnIllegalMove) OnIllegalMove(*this, from);
    return;
  }
  dragStartSquare_ = from;
  dropSquare_ = to;
  MakeMove(from, to, piece);
}

void TChessBrd::PromotionCancelled() {
  // Nothing was played: the pawn stays where it was, and the player may move again.
  CloseChooser(true);
}

void TChessBrd::GiveFocusBack() {
  // The keys go where they went before the chooser took them.
  if (focusBeforeChooser_) focusBeforeChooser_->setFocus(Qt::OtherFocusReason);
  else setFocus(Qt::OtherFocusReason);
}

void TChessBrd::FollowCursor() {
  // A choice made with Enter or a click stays until Esc, another piece or the move.
  if (selected_ != Square::None && !cursorChoice_) return;
  if (TargetsOf(cursor_) != 0) {
    selected_ = cursor_;
    cursorChoice_ = true;
    SetTargetsFrom(cursor_);
  } else if (selected_ != Square::None && !(targets_ & Bit(cursor_))) {
    // Off the chosen piece's reach: nothing is chosen, so Enter there plays nothing by surprise.
    ClearSelection();
  }
}

void TChessBrd::MoveCursor(int dx, int dy) {
  // The piece the cursor stands on when the turn comes back is the one it carries.
  if (cursor_ != Square::None && selected_ == Square::None) FollowCursor();
  if (cursor_ == Square::None) {
    // The keyboard starts on the chosen piece, else on the king of the side to move.
    cursor_ = selected_;
    for (int n = 1; n <= 64 && cursor_ == Square::None; ++n)
      if (PieceAt(SquareFromOrd(n)) == (WhiteToMove() ? 'K' : 'k')) cursor_ = SquareFromOrd(n);
    if (cursor_ == Square::None) cursor_ = Square::E2;
  } else {
    const QPoint at = SquareOrigin(cursor_) + QPoint(dx * squareSize_, dy * squareSize_);
    const Square next = SquareAtPixel(at.x(), at.y());
    if (next != Square::None) cursor_ = next;
  }
  FollowCursor();
  RefreshMarks();
}

void TChessBrd::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Left: MoveCursor(-1, 0); return;
    case Qt::Key_Right: MoveCursor(1, 0); return;
    case Qt::Key_Up: MoveCursor(0, -1); return;
    case Qt::Key_Down: MoveCursor(0, 1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (cursor_ == Square::None) MoveCursor(0, 0);
      else ClickSquare(cursor_);
      return;
    case Qt::Key_Escape:
      if (selected_ != Square::None) {
        ClearSelection();
        return;
      }
      break;
    default: break;
  }
  QWidget::keyPressEvent(e);
}

void TChessBrd::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // Reached by Tab, the board shows its cursor at once: no key is spent on it.
  if (cursor_ == Square::None && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason))
    MoveCursor(0, 0);
  RefreshMarks();
  update();  // the focus frame
}

void TChessBrd::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  RefreshMarks();
  update();
}

QString TChessBrd::SpokenDescription() const {
  const QString turn = WhiteToMove() ? QStringLiteral("vez das brancas") : QStringLiteral("vez das pretas");
  const Square s = cursor_ != Square::None ? cursor_ : selected_;
  if (s == Square::None) return turn;
  QString text = QString::fromStdString(SquareName(s)).toLower() + QStringLiteral(", ") + PieceName(PieceAt(s));
  if (s == selected_) text += QStringLiteral(", escolhida");
  return text + QStringLiteral("; ") + turn;
}

}  // namespace tabulim
