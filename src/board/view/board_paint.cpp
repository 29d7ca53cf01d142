// Drawing the board into its canvas: border with coordinates and frames, squares,
// grid lines and pieces, and the single-square redraws of the moves.

#include "board/view/chess_brd.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace tabulim {

namespace {

// A square texture runs across the whole board from its top-left corner: the brush
// origin stays at (0, 0) whatever area is filled.
void Tile(QPainter& p, const QRect& area, const QImage& texture) { p.fillRect(area, QBrush(texture)); }

}  // namespace

// Makes canvas_ match the widget in device pixels: at a ratio of 1.5 a side of 400 becomes 600,
// while painters keep using logical coordinates. A new QImage starts with undefined pixels, so
// Paint draws border, squares and pieces right after this call.
void TChessBrd::PrepareCanvas() {
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = size() * dpr;
  if (canvas_.size() != pixels || canvas_.devicePixelRatio() != dpr) {
    canvas_ = QImage(pixels, QImage::Format_RGB32);
    canvas_.setDevicePixelRatio(dpr);
  }
  // Point sizes of the coordinate font as on screen.
  const int dpm = qRound(logicalDpiX() / 0.0254);
  canvas_.setDotsPerMeterX(dpm);
  canvas_.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
}

// The common last step of the drawing methods. update() only schedules a paint event. The chooser
// is checked here because a redraw may follow a change of position; CloseChooser clears chooser_
// first, so a nested call finds nothing left to close.
void TChessBrd::ShowCanvas() {
  update();
  CheckChooser();
}

void TChessBrd::paintEvent(QPaintEvent* e) {
  // A resize or a new screen scale shows up as a size mismatch and costs a full Paint; otherwise
  // only squares whose marks changed are redrawn.
  if (!CanvasReady() || canvas_.size() != size() * devicePixelRatioF()) Paint();
  else RefreshMarks();
  QPainter p(this);
  // While loading_ is set, Paint returns without making a canvas, so a plain fill stands in.
  if (!CanvasReady()) {
    p.fillRect(e->rect(), borderColor_);
    return;
  }
  p.drawImage(0, 0, canvas_);
  // The keyboard's focus, in the marks' colour, over the board's edge.
  if (hasFocus()) {
    p.setPen(QPen(markColor_.lighter(115), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

void TChessBrd::Paint() {
  if (loading_) return;
  if (OnPaint) OnPaint(*this);
  if (!firstPaintDone_) BuildPieceImages();
  // The board is always square; its square size follows the mean of width and height.
  squareSize_ = std::max(0, ((width() + height()) / 2 - 2 * border_) / 8);
  // With width 400, height 360 and a border of 20, the square is (380 - 40) / 8 = 42 and the side
  // 376. The same sum on 376 by 376 gives 42 again, so the size settles in one pass.
  const int side = std::max(0, 8 * squareSize_ + 2 * border_);
  if (size() != QSize(side, side)) resize(side, side);
  // Must follow the resize, since the canvas takes its size from the widget.
  PrepareCanvas();
  PaintBorder();
  PaintSquares();
  PaintPieces();
  ShowCanvas();
  if (chooser_) chooser_->Place();
  if (!firstPaintDone_) {
    firstPaintDone_ = true;
    if (thinker_) thinker_->StartHeartbeat();
  }
}

void TChessBrd::PaintBorder() {
  if (!CanvasReady()) return;
  const int b = border_;
  const int w = width();
  const int h = height();
  QPainter p(&canvas_);
  // Clipped to the ring around the squares, so the fill leaves the grid alone.
  p.setClipRegion(QRegion(0, 0, w, h).subtracted(QRegion(b, b, w - 2 * b, h - 2 * b)));
  if (HasImage(borderBitmap_)) {
    Tile(p, QRect(0, 0, w, h), borderBitmap_);
  } else {
    p.fillRect(0, 0, w, h, borderColor_);
  }

  if (displayCoords_) {
    p.setFont(coordFont_);
    p.setPen(coordColor_);
    p.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics fm(coordFont_, &canvas_);
    // pointSize() is -1 for a font set in pixels. With squares of 40, a border of 20 and size 7, a
    // is 16 and bb is 7, so the first rank stands at y = 36.
    const int f = coordFont_.pointSize() > 0 ? coordFont_.pointSize() : coordFont_.pixelSize();
    const int a = (squareSize_ - f) / 2;
    const int bb = (b - f) / 2 + 1;
    const int c = fm.height() / 4;
    // Text is placed by the top-left corner of its cell.
    auto text = [&](int x, int y, QChar ch) { p.drawText(x, y + fm.ascent(), QString(ch)); };
    for (int i = 0; i < 8; ++i) {
      const QChar rank = QChar('0' + (whiteOnTop_ ? i + 1 : 8 - i));
      const QChar file = QChar((whiteOnTop_ ? "HGFEDCBA" : "ABCDEFGH")[i]);
      const int along = i * squareSize_ + b + a;
      if (displayCoords_ & DisplayCoord::West) text(bb, along, rank);
      if (displayCoords_ & DisplayCoord::East) text(w - b + bb, along, rank);
      if (displayCoords_ & DisplayCoord::North) text(along, bb - c, file);
      if (displayCoords_ & DisplayCoord::South) text(along, h - b + bb - c, file);
    }
  }

  // Width and style are taken from lineStyle_ here; DrawLines later changes only the colour of
  // this pen.
  canvasPen_ = lineStyle_;
  p.setPen(canvasPen_);
  p.setBrush(Qt::NoBrush);
  // Both frames use w for the height too, relying on the square side set by Paint. With b = 20 and
  // w = 360 the grid covers 20 to 339 and the inner frame runs at 19 and 340, just outside it.
  const QPoint outer[] = {{0, 0}, {w - 1, 0}, {w - 1, w - 1}, {0, w - 1}, {0, 0}};
  const QPoint inner[] = {{b - 1, b - 1}, {w - b, b - 1}, {w - b, w - b}, {b - 1, w - b}, {b - 1, b - 1}};
  p.drawPolyline(outer, 5);
  p.drawPolyline(inner, 5);
}

void TChessBrd::PaintSquareBackground(QPainter& p, const QRect& area, bool light) {
  const QImage& texture = light ? squareLight_ : squareDark_;
  if (HasImage(texture)) {
    Tile(p, area, texture);
  } else {
    p.fillRect(area, light ? squareColorLight_ : squareColorDark_);
  }
}

void TChessBrd::PaintSquares() {
  if (!CanvasReady()) return;
  const int b = border_;
  const QRect grid(b, b, 8 * squareSize_, 8 * squareSize_);
  // Parity of screen row and column serves both orientations: turning the board maps row + col to
  // 14 - (row + col), which has the same parity.
  QRegion light;
  QRegion dark;
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const QRect r(col * squareSize_ + b, row * squareSize_ + b, squareSize_, squareSize_);
      if ((row + col) % 2 == 0) {
        light += r;
      } else {
        dark += r;
      }
    }
  }
  QPainter p(&canvas_);
  p.setClipRect(grid);
  p.save();
  p.setClipRegion(dark, Qt::IntersectClip);
  PaintSquareBackground(p, grid, false);
  p.restore();
  // The clips intersect, so without the restore the light region would be cut by the dark one and
  // nothing would be painted.
  p.save();
  p.setClipRegion(light, Qt::IntersectClip);
  PaintSquareBackground(p, grid, true);
  p.restore();
  // Recording what is painted lets RefreshMarks redraw just the differences later.
  drawn_ = CurrentMarks();
  if (drawn_.squares) {
    p.save();
    // Each pass takes the lowest set bit and clears it: a mask of 9 gives squares 1 and 4.
    for (quint64 m = drawn_.squares; m; m &= m - 1) PaintMark(p, SquareFromOrd(__builtin_ctzll(m) + 1));
    p.restore();
  }
  if (boardLines_) DrawLines(p, lineStyle_.color());
}

void TChessBrd::DrawLines(QPainter& p, const QColor& colour) {
  const int b = border_;
  const int w = width();
  const int h = height();
  canvasPen_.setColor(colour);
  p.setPen(canvasPen_);
  // End points are left out, as the frame passes through them.
  for (int i = 1; i <= 7; ++i) {
    const int at = i * squareSize_ + b;
    p.drawLine(at, b, at, h - b - 1);
    p.drawLine(b, at, w - b - 1, at);
  }
}

// DragOver calls this after RedrawSquare, to give the black segments around the lifted piece's
// square the chosen colour again.
void TChessBrd::DrawBoardLines() {
  if (!boardLines_ || !CanvasReady()) return;
  QPainter p(&canvas_);
  DrawLines(p, lineStyle_.color());
  ShowCanvas();
}

// Restores a square without its piece, which the caller adds if wanted. The mark comes from
// drawn_, so RefreshMarks updates that before calling.
void TChessBrd::RedrawSquareOn(QPainter& p, Square s) {
  const QRect area(SquareOrigin(s), QSize(squareSize_, squareSize_));
  p.save();
  p.setClipRect(area);
  PaintSquareBackground(p, area, IsLightSquare(s));
  if (drawn_.squares & (quint64(1) << (Ord(s) - 1))) PaintMark(p, s);  // inside this save
  // The segments on the square's edges come back black whatever the line colour.
  if (boardLines_) DrawLines(p, palette::kBoardLines);
  p.restore();
}

void TChessBrd::RedrawSquare(Square s) {
  if (!CanvasReady() || s == Square::None) return;
  QPainter p(&canvas_);
  RedrawSquareOn(p, s);
  ShowCanvas();
}

void TChessBrd::DrawPieceOn(QPainter& p, Square s, char letter) {
  const QPixmap& image = images_.Image(PieceImageIndex(letter));
  if (image.isNull()) return;
  const int offset = (squareSize_ - images_.Cell()) / 2;
  p.drawPixmap(SquareOrigin(s) + QPoint(offset, offset), image);
}

// Draws over what the square shows without clearing it; putting a different piece there needs
// RedrawSquareOn first, as in PlacePromotedPiece.
void TChessBrd::DrawPiece(Square s, char letter) {
  if (!CanvasReady() || s == Square::None) return;
  QPainter p(&canvas_);
  DrawPieceOn(p, s, letter);
  ShowCanvas();
}

void TChessBrd::PaintPieces() {
  if (!CanvasReady()) return;
  QPainter p(&canvas_);
  for (int n = 1; n <= 64; ++n) {
    const Square s = SquareFromOrd(n);
    if (PieceAt(s) != ' ') DrawPieceOn(p, s, PieceAt(s));
  }
}

void TChessBrd::RedrawChangedSquares(const std::string& earlier) {
  if (!CanvasReady()) return;
  {
    QPainter p(&canvas_);
    for (int n = 1; n <= 64; ++n) {
      const Square s = SquareFromOrd(n);
      // Past the end of a short string '\0' stands in, which is neither a piece letter nor the
      // blank, so an empty string redraws the whole board.
      const char before = n <= static_cast<int>(earlier.size()) ? earlier[n - 1] : '\0';
      if (PieceAt(s) == before) continue;
      RedrawSquareOn(p, s);
      if (PieceAt(s) != ' ') DrawPieceOn(p, s, PieceAt(s));
    }
    if (boardLines_) DrawLines(p, lineStyle_.color());
  }
  ShowCanvas();
}

void TChessBrd::PlacePromotedPiece(Square s) {
  // The model has written the promoted letter into the cell already.
  if (!CanvasReady() || s == Square::None) return;
  {
    QPainter p(&canvas_);
    RedrawSquareOn(p, s);
    if (PieceAt(s) != ' ') DrawPieceOn(p, s, PieceAt(s));
    if (boardLines_) DrawLines(p, lineStyle_.color());
  }
  ShowCanvas();
}

}  // namespace tabulim
