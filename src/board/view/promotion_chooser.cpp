/*
 * Lets the player pick a promotion piece from a column of plaques laid over the board. The
 * constructor reduces the offer to usable letters, then Place turns the board's geometry into the
 * widget's rectangle and the local rectangles of column and note. Painting and hit-testing both go
 * through Plaque, so what is seen is what is clicked. Mouse and keyboard end in Choose or Cancel,
 * which share done_ so that a second outcome is ignored. The move itself is left to the callbacks.
 */
#include "board/view/promotion_chooser.h"

#include "board/view/chess_brd.h"
#include "design/palette.h"
#include "design/style_sheet.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tabulim {

namespace {

const PromotionPieceKey* PieceKey(char letter) {
  for (const PromotionPieceKey& k : kPromotionPieces)
    if (k.letter == letter) return &k;
  return nullptr;
}

// The lower bounds keep small boards legible: a cell of 40 gives 8, raised to 9 pixels.
QFont KeyFont(int cell) { return PixelFont(QStringLiteral("DejaVu Sans"), std::max(9, cell / 5), true); }
QFont NoteFont(int cell) { return PixelFont(QStringLiteral("Liberation Sans"), std::max(10, cell / 4)); }

// The gap between the column and its note.
constexpr int kNoteGap = 3;

}  // namespace

PromotionChooser::PromotionChooser(TChessBrd& board, Square from, Square to, PromotionOffer offer)
    : QWidget(&board), board_(board), from_(from), to_(to), offer_(std::move(offer)) {
  // Only pieces a pawn may become, each once, in the chooser's order; the queen at least.
  std::string pieces;
  // Walking the table instead of the offer fixes the order and drops duplicates and unknown
  // letters.
  for (const PromotionPieceKey& k : kPromotionPieces)
    if (offer_.pieces.find(k.letter) != std::string::npos) pieces += k.letter;
  offer_.pieces = pieces.empty() ? std::string("q") : pieces;
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_NoSystemBackground);
  setAccessibleName(QStringLiteral("Promoção do peão"));
  QString description;
  for (char letter : offer_.pieces) {
    // Dereferenced unchecked, here and in the paint and key handlers: every letter kept, the
    // fallback queen included, must be in kPromotionPieces.
    const PromotionPieceKey& k = *PieceKey(letter);
    if (!description.isEmpty()) description += QStringLiteral(", ");
    description +=
        QString::fromUtf8(k.name) + QStringLiteral(" (") + QChar(QLatin1Char(char(k.key))) + QLatin1Char(')');
  }
  if (!offer_.note.isEmpty()) description += QStringLiteral(". ") + offer_.note;
  setAccessibleDescription(description);
  // Needs the filtered pieces and the note, since both decide the size.
  Place();
}

void PromotionChooser::Place() {
  const int sq = board_.SizeOfSquare();
  const int border = board_.SizeOfBorder();
  const int n = static_cast<int>(offer_.pieces.size());
  const QPoint origin = board_.SquareOrigin(to_);
  cell_ = sq;
  // On the top row the column grows downwards, otherwise upwards. With squares of 40, a border of
  // 24 and four pieces, a bottom-row square at y = 304 puts the column's top at 304 - 120 = 184.
  step_ = origin.y() == border ? 1 : -1;
  QRect column(origin.x(), step_ > 0 ? origin.y() : origin.y() - (n - 1) * sq, sq, n * sq);
  QRect note;
  if (!offer_.note.isEmpty()) {
    const int width = std::min(3 * sq, 8 * sq);
    // Centred on the column, then kept within the squares. With squares of 40 and a border of 24,
    // the leftmost file gives 24 + 20 - 60 = -16, which becomes 24.
    const int x = std::clamp(origin.x() + sq / 2 - width / 2, border, border + 8 * sq - width);
    const QRect text =
        QFontMetrics(NoteFont(sq))
            .boundingRect(QRect(0, 0, width - 12, 1000), Qt::TextWordWrap | Qt::AlignCenter, offer_.note);
    // The 12 is 6 pixels of padding on each side, matching the inset paintEvent gives the text;
    // change them together.
    const int height = std::max(sq, text.height() + 12);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 below the column but not
    // above it.
    const int y = step_ > 0 ? column.bottom() + 1 + kNoteGap : column.top() - kNoteGap - height;
    note = QRect(x, y, width, height);
  }
  // Uniting with a null note leaves just the column. Bounds are in board coordinates, so both
  // parts are shifted by its corner to become local.
  const QRect bounds = column.united(note);
  setGeometry(bounds);
  column_ = column.translated(-bounds.topLeft());
  note_ = note.isNull() ? QRect() : note.translated(-bounds.topLeft());
  update();
}

QRect PromotionChooser::Plaque(int index) const {
  const int n = static_cast<int>(offer_.pieces.size());
  // Index 0 lies on the promotion square in either direction: growing upwards with four pieces, it
  // takes slot 3, the lowest.
  const int slot = step_ > 0 ? index : n - 1 - index;
  return QRect(column_.left(), column_.top() + slot * cell_, cell_, cell_);
}

QRect PromotionChooser::PlaqueOnBoard(char letter) const {
  const auto at = offer_.pieces.find(letter);
  if (at == std::string::npos) return {};
  // Adding pos() turns the local rectangle into board coordinates; a letter not on offer gives an
  // empty one.
  return Plaque(static_cast<int>(at)).translated(pos());
}

int PromotionChooser::PlaqueAt(QPoint at) const {
  for (int i = 0; i < static_cast<int>(offer_.pieces.size()); ++i)
    if (Plaque(i).contains(at)) return i;
  return -1;
}

void PromotionChooser::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Each plaque: raised walnut, or lit brass where Enter would choose; the piece set's own
  // picture; the key in a corner.
  for (int i = 0; i < static_cast<int>(offer_.pieces.size()); ++i) {
    const QRect r = Plaque(i);
    const bool lit = i == highlighted_;
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, lit ? palette::kBrassLight : palette::kWalnutRaised);
    fill.setColorAt(1, lit ? palette::kBrass : palette::kWalnutRaisedShade);
    p.fillRect(r, fill);
    p.setPen(QPen(lit ? palette::kBrassDark : palette::kInsetEdge, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-pixel pen on whole pixels, so antialiasing does not blur
    // the frame.
    p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    const char letter = offer_.pieces[static_cast<std::size_t>(i)];
    // The colour comes from the pawn still standing on from_; for a white one 'q' becomes 'Q'
    // before the image is looked up.
    const bool white = board_.PieceAt(from_) == 'P';
    const QPixmap& image =
        board_.PieceImage(board_.PieceImageIndex(white ? static_cast<char>(letter - 'a' + 'A') : letter));
    if (!image.isNull()) {
      // Centres the picture, whose cell may differ from the square: 40 in a square of 50 is moved
      // in by 5.
      const int offset = (cell_ - board_.PieceCellSize()) / 2;
      p.drawPixmap(r.topLeft() + QPoint(offset, offset), image);
    }
    // The key on a small dark tab in the corner, readable over any piece.
    const QFont font = KeyFont(cell_);
    const QFontMetrics metrics(font);
    const QString key(QLatin1Char(char(PieceKey(letter)->key)));
    const QSize tab(metrics.horizontalAdvance(key) + 6, metrics.height());
    const QRect badge(r.right() - tab.width() - 1, r.bottom() - tab.height() - 1, tab.width(), tab.height());
    p.setPen(QPen(palette::kBrassDark, 1));
    p.setBrush(palette::kInset);
    p.drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setFont(font);
    p.setPen(palette::kBrassLight);
    p.drawText(badge, Qt::AlignCenter, key);
  }
  // The column's brass frame.
  p.setPen(QPen(palette::kBrass, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(column_).adjusted(1, 1, -1, -1));
  if (!note_.isNull()) {
    p.fillRect(note_, palette::kInset);
    p.setPen(QPen(palette::kBrass, 1));
    p.drawRect(QRectF(note_).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(palette::kInsetEdge, 1));
    p.drawRect(QRectF(note_).adjusted(1.5, 1.5, -1.5, -1.5));
    p.setFont(NoteFont(cell_));
    p.setPen(palette::kIvory);
    p.drawText(note_.adjusted(6, 6, -6, -6), Qt::TextWordWrap | Qt::AlignCenter, offer_.note);
  }
}

// The press alone decides, whichever button it is; no release is awaited.
void PromotionChooser::mousePressEvent(QMouseEvent* e) {
  const int index = PlaqueAt(e->position().toPoint());
  if (index >= 0) return Choose(index);
  // The note is read, not clicked; the empty corners beside it are the board's.
  if (!note_.contains(e->position().toPoint())) Cancel();
}

void PromotionChooser::mouseMoveEvent(QMouseEvent* e) {
  const int index = PlaqueAt(e->position().toPoint());
  // Leaving the plaques keeps the last highlight, so Enter still has a piece to choose.
  if (index >= 0 && index != highlighted_) {
    highlighted_ = index;
    update();
  }
}

void PromotionChooser::keyPressEvent(QKeyEvent* e) {
  const int n = static_cast<int>(offer_.pieces.size());
  switch (e->key()) {
    case Qt::Key_Escape: return Cancel();
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: return Choose(highlighted_);
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // The arrows walk the column as it stands on the screen.
      const int towardsDown = e->key() == Qt::Key_Down ? 1 : -1;
      // Indices run away from the promotion square, so in an upward column Up gives -1 * -1 = +1.
      // The ends stop the highlight; it does not wrap round.
      highlighted_ = std::clamp(highlighted_ + towardsDown * step_, 0, n - 1);
      update();
      return;
    }
    default: break;
  }
  for (int i = 0; i < n; ++i)
    if (PieceKey(offer_.pieces[static_cast<std::size_t>(i)])->key == e->key()) return Choose(i);
  // A piece not on offer, or any other key: the chooser stays, and the key goes no further.
  e->accept();
}

void PromotionChooser::Choose(int index) {
  if (done_ || index < 0 || index >= static_cast<int>(offer_.pieces.size())) return;
  // Set before the callback, so that anything it triggers that leads back to Choose or Cancel
  // returns at once. No member is used after the call.
  done_ = true;
  if (OnChosen) OnChosen(offer_.pieces[static_cast<std::size_t>(index)]);
}

void PromotionChooser::Cancel() {
  if (done_) return;
  // Set even when no handler is assigned, so a later choice is ignored too.
  done_ = true;
  if (OnCancelled) OnCancelled();
}

}  // namespace tabulim
