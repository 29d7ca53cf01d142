// Pictures of the main window: background, menus, turn frames, scoreboard pieces and the
// take-back buttons. Positions follow the window's control layout (client area 800 x 600).

#include <QLinearGradient>
#include <QRadialGradient>

#include <array>
#include <cmath>

#include "art_common.h"
#include "art_pictures.h"

namespace art {

namespace {

// Paints the main window's pictures and hands them to Save one at a time, with positions in
// logical pixels of the 800 x 600 window. MakeMainWindow drives the work: it gives Save a name, a
// size and a lambda, and the lambda calls one of the painters above it. The background is built
// from the shared rectangles below, while buttons, frames and pieces are separate pictures with
// their own (0, 0). Painters outside the anonymous namespace have external linkage, so other
// sources can share them. The rectangles mirror the control layout and have to move together with
// it.
constexpr QSizeF kWindow(800, 600);

// Scoreboard column and its parts.
constexpr QRectF kScoreColumn(20, 160, 137, 418);
// TurnFrame later draws around these same two player rectangles, so a change here also moves the
// glow in the turn pictures.
constexpr QRectF kUpperPlayer(28, 176, 123, 142);
constexpr QRectF kLowerPlayer(28, 346, 123, 144);
constexpr QRectF kStatusBar(28, 503, 123, 29);
// A seat is 4 px larger than a 25 x 23 step button on each side: a button at x = 51 leaves 4 px on
// the left (47 + 4) and 4 px on the right (51 + 25 + 4 = 80, the seat's right edge).
constexpr QRectF kBackSeat(47, 540, 33, 31);
constexpr QRectF kForwardSeat(106, 540, 33, 31);
// Board well: holds the off-line board panel (163, 98, 466 x 466), the on-line one
// (209, 90, 370 x 370) and the chat panel below it (163, 468, 462 x 97).
constexpr QRectF kWellInner(161, 87, 470, 479);
// Right column: the menu panel (642, 141, 104 x 172) and the move list (645, 348, 100 x 202).
constexpr QRectF kMenuInset(638, 135, 114, 184);
// Starts 7 px left of the move list and 6 px above it. The gap between the menu inset's bottom
// (135 + 184 = 319) and this top at 342 holds the JOGADAS caption, so neither inset can grow into
// it.
constexpr QRectF kListInset(638, 342, 114, 214);
// Window buttons: about, minimise, close.
constexpr std::array<QPointF, 3> kWindowButtons = {QPointF(693.5, 44), QPointF(724.5, 44), QPointF(756.5, 44)};
// The centres are 31 and 32 px apart, so discs of this radius leave gaps of 7 and 8 px.
constexpr double kWindowButtonRadius = 12;

// Turn pictures: where they sit and the player panel they frame.
constexpr QRectF kVezUpper(0, 168, 156, 158);
// Gives both the size of the turn picture and its origin in the window. It has to enclose the
// player panel with room for the glow: the lower panel spans 28 to 151 across a picture 158 wide.
constexpr QRectF kVezLower(0, 339, 158, 156);

void PlayerPanel(QPainter& p, const QRectF& r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(0x1c, 0x14, 0x0f));
  g.setColorAt(1, QColor(0x15, 0x0f, 0x0b));
  p.setPen(QPen(QColor(0x3b, 0x2b, 0x1d), 1));
  p.setBrush(g);
  // The half-pixel inset puts the 1 px pen on pixel centres, which keeps straight edges sharp
  // under antialiasing: a left edge at 28 is stroked at 28.5 and covers just pixel column 28.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  p.restore();
}

// Stacks a shadow, a brass disc, a smaller dark disc and a glyph, so the order of the steps
// matters. A kind other than 0, 1 or 2 leaves the disc blank.
void WindowButton(QPainter& p, QPointF c, int kind) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double r = kWindowButtonRadius;
  // The device reports its size in device pixels, but c is in logical ones. Dividing by the ratio
  // brings both to the same units: 1600 pixels at ratio 2 give 800.
  const QSizeF canvas(p.device()->width() / p.device()->devicePixelRatioF(),
                      p.device()->height() / p.device()->devicePixelRatioF());
  SoftShadow(
      p, canvas, [&](QPainter& q) { q.drawEllipse(c, r, r); }, 3, QPointF(0, 1.5), QColor(0, 0, 0, 200));
  // Brass rim.
  QLinearGradient rim(c - QPointF(0, r), c + QPointF(0, r));
  rim.setColorAt(0, QColor(0xf2, 0xdc, 0xa2));
  rim.setColorAt(0.5, kBrass);
  rim.setColorAt(1, QColor(0x6e, 0x52, 0x24));
  p.setPen(Qt::NoPen);
  p.setBrush(rim);
  p.drawEllipse(c, r, r);
  // Dark face.
  QRadialGradient face(c - QPointF(0, r * 0.4), r);
  face.setColorAt(0, QColor(0x3a, 0x29, 0x1b));
  face.setColorAt(1, QColor(0x16, 0x0f, 0x0b));
  p.setBrush(face);
  // The radius is 2 px smaller than the brass disc, and the ring left uncovered is the rim.
  p.drawEllipse(c, r - 2, r - 2);
  // Glyph.
  QLinearGradient ink(c - QPointF(0, 6), c + QPointF(0, 6));
  // The gradient runs from 6 px above the centre to 6 px below, about the reach of the glyphs, so
  // strokes and filled shapes get the same fall from light to dark.
  ink.setColorAt(0, QColor(0xf6, 0xe4, 0xb0));
  ink.setColorAt(1, kBrass);
  const QPen pen(QBrush(ink), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (kind) {
    case 0: {  // about: an "i"
      // The letter is made of filled shapes, so the stroke pen has to go or it would fatten them.
      // Around the centre the dot runs from -6.9 to -3.5 and the stem from -1.8 to 6.8, which
      // balances the glyph.
      p.setPen(Qt::NoPen);
      p.setBrush(QBrush(ink));
      p.drawEllipse(c + QPointF(0, -5.2), 1.7, 1.7);
      p.drawRoundedRect(QRectF(c.x() - 1.25, c.y() - 1.8, 2.5, 8.6), 0.8, 0.8);
      break;
    }
    case 1:  // minimise
      p.drawLine(c + QPointF(-5, 4), c + QPointF(5, 4));
      break;
    case 2:  // close
      p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
      p.drawLine(c + QPointF(4.5, -4.5), c + QPointF(-4.5, 4.5));
      break;
  }
  p.restore();
}

// Works from back to front: the wood goes down first because it would cover anything drawn
// earlier, and the player panels follow the inset that holds them. The scale is needed for the
// wood image alone; the other calls draw straight through the painter.
void MainBackground(QPainter& p, qreal scale) {
  p.drawImage(QPointF(0, 0), WalnutTable(kWindow, scale, 11, QPointF(400, 40)));
  WindowEdge(p, kWindow);

  // Top strip: medallion and wordmark on the left, window buttons on the right.
  KnightMedallion(p, QPointF(48, 43), 24);
  BrassLettering(p, QPointF(164, 57), "Tabulim", SerifBold(38, 0.6));
  Caption(p, QRectF(262, 43.5, 120, 20), QString::fromUtf8("XADREZ"), Sans(10, true, 1.6),
          QColor(0xbf, 0xb2, 0x9a, 150), Qt::transparent, Qt::AlignLeft | Qt::AlignVCenter);
  // The index is both the position and the glyph kind, so the order of kWindowButtons must match
  // the cases in WindowButton.
  for (int i = 0; i < 3; ++i) WindowButton(p, kWindowButtons[i], i);

  BoardWell(p, kWindow, kWellInner);

  // Scoreboard column.
  Inset(p, kScoreColumn, 6);
  PlayerPanel(p, kUpperPlayer);
  PlayerPanel(p, kLowerPlayer);
  Inset(p, kStatusBar, 3, QColor(0x0c, 0x09, 0x07));
  ButtonSeat(p, kBackSeat);
  ButtonSeat(p, kForwardSeat);

  // Menu and move list.
  Inset(p, kMenuInset, 5);
  Inset(p, kListInset, 5, QColor(0x08, 0x06, 0x05));
  Caption(p, QRectF(kListInset.left(), 320, kListInset.width(), 21), "JOGADAS", Sans(10, true, 1.6), kBrass,
          QColor(0, 0, 0, 160));
}

// One picture of the off-line menu: the plaque fills the picture but for a 1 px seam,
// so that the stacked pictures read as separate plaques.
void MenuPlaque(QPainter& p, QSizeF size, const QString& caption, PlaqueState state) {
  // The fill supplies the colour of the seam that the plaque leaves free. In a 105 x 30 picture
  // the plaque measures 103 x 28.
  p.fillRect(QRectF(QPointF(0, 0), size), kInset);
  const QRectF r(1, 1, size.width() - 2, size.height() - 2);
  Plaque(p, r, state, 3.5);
  // The lit state puts a pale tint behind its caption; normal and disabled share a dark one.
  const QColor shadow = state == PlaqueState::Lit ? QColor(255, 244, 210, 120) : QColor(0, 0, 0, 200);
  Caption(p, r.adjusted(0, 0, 0, -0.5), caption, SerifBold(12.5, 0.5), CaptionColour(state), shadow);
}

// One picture of the on-line menu: emblem above the caption.
void OnlinePlaque(QPainter& p, QSizeF size, const QString& caption, const QString& emblem, PlaqueState state) {
  p.fillRect(QRectF(QPointF(0, 0), size), kInset);
  const QRectF r(1, 1, size.width() - 2, size.height() - 2);
  Plaque(p, r, state, 4);
  // The emblem turns dark on a lit plaque, and the disabled grey is also translucent (alpha 110 of
  // 255), so the plaque shows through it.
  QColor ink = state == PlaqueState::Lit      ? QColor(0x3a, 0x26, 0x12)
               : state == PlaqueState::Normal ? kBrass
                                              : QColor(0x9a, 0x92, 0x86, 110);
  // Centred across the picture: at width 104 it spans x from 41 to 63. It ends at y = 30, which
  // leaves 3 px before the caption box at 33.
  Emblem(p, emblem, QRectF(size.width() / 2 - 11, 8, 22, 22), ink);
  const QColor shadow = state == PlaqueState::Lit ? QColor(255, 244, 210, 120) : QColor(0, 0, 0, 200);
  Caption(p, QRectF(0, 33, size.width(), 16), caption, SerifBold(12, 0.4), CaptionColour(state), shadow);
}

// Draws the frame that marks whose turn it is. The panel is given in the picture's own
// coordinates, not the window's, and must lie far enough inside size for the glow and the side
// points.
void TurnFrame(QPainter& p, const QSizeF& size, const QRectF& panel) {
  // Warm glow around the panel, strongest on its edge.
  SoftShadow(
      p, size,
      [&](QPainter& q) {
        // The glow comes from a ring, not a full rectangle, so the middle of the panel is not
        // flooded with colour. The ring reaches 2 px outside the edge and 3 px inside it, a band 5
        // px wide.
        QPainterPath ring;
        ring.addRoundedRect(panel.adjusted(-2, -2, 2, 2), 6, 6);
        QPainterPath hole;
        hole.addRoundedRect(panel.adjusted(3, 3, -3, -3), 3, 3);
        q.drawPath(ring.subtracted(hole));
      },
      5, QPointF(0, 0), QColor(0xf0, 0xb8, 0x5a, 210));
  // A faint warm wash inside keeps the white labels readable.
  RoundedFill(p, panel, 4, QColor(0xe6, 0xb0, 0x60, 16));
  BrassHairline(p, panel.adjusted(0.5, 0.5, -0.5, -0.5), 4, 1.2);
  // Small brass points at the middle of the long sides.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x3a, 0x28, 0x14), 0.8));
  p.setBrush(kBrassLight);
  // The same half-pixel inset as the hairline centres the points on it. In the upper picture the
  // panel ends at 151, so the right point is centred on 150.5 and its tip reaches 153.7, within
  // the width of 156.
  for (double x : {panel.left() + 0.5, panel.right() - 0.5}) {
    const double y = panel.center().y();
    const QPointF d[] = {{x, y - 5}, {x + 3.2, y}, {x, y + 5}, {x - 3.2, y}};
    p.drawPolygon(d, 4);
  }
  p.restore();
}

// The take-back (left) and step-forward (right) glyphs: a brass arrow head with a stem.
void StepGlyph(QPainter& p, bool forward, bool enabled) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (forward) {
    // The path below points left. Shifting by the picture width and flipping maps x to 25 - x, so
    // the tip at 4.5 lands on 20.5; the 25 must stay equal to the width passed to Save.
    p.translate(25, 0);
    p.scale(-1, 1);
  }
  QPainterPath arrow;
  // The outline is symmetric about y = 11.5, half the picture height of 23: the head spans 4.5 to
  // 18.5 and the stem 8.6 to 14.4. The two quadratic curves round the tail's corners.
  arrow.moveTo(4.5, 11.5);
  arrow.lineTo(12.5, 4.5);
  arrow.lineTo(12.5, 8.6);
  arrow.lineTo(20.5, 8.6);
  arrow.quadTo(21.8, 8.6, 21.8, 9.9);
  arrow.lineTo(21.8, 13.1);
  arrow.quadTo(21.8, 14.4, 20.5, 14.4);
  arrow.lineTo(12.5, 14.4);
  arrow.lineTo(12.5, 18.5);
  arrow.closeSubpath();
  QLinearGradient g(0, 4, 0, 19);
  if (enabled) {
    g.setColorAt(0, QColor(0xf6, 0xe4, 0xb0));
    g.setColorAt(0.5, kBrass);
    g.setColorAt(1, QColor(0x8a, 0x6a, 0x32));
  } else {
    // The disabled arrow keeps the same shape but uses translucent greys, so the seat behind it
    // shows through.
    g.setColorAt(0, QColor(0x8e, 0x87, 0x7c, 120));
    g.setColorAt(1, QColor(0x5e, 0x58, 0x50, 120));
  }
  p.setPen(QPen(enabled ? QColor(0x1a, 0x11, 0x0a, 230) : QColor(0x1a, 0x11, 0x0a, 90), 1.1, Qt::SolidLine,
                Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(g);
  p.drawPath(arrow);
  p.restore();
}

void ScorePiece(QPainter& p, bool black) {
  // The piece's box is centred on x = 22.5 and ends at y = 50. The shadow ellipse shares that
  // centre and bottom edge, and is drawn first so that the piece stands on top of it.
  const QRectF r(0.5, 6, 44, 44);
  SoftShadow(
      p, QSizeF(45, 51), [&](QPainter& q) { q.drawEllipse(QRectF(7, 44, 31, 6)); }, 2.5, QPointF(0, 0),
      QColor(0, 0, 0, 160));
  Piece(p, "king", black, r);
}

}  // namespace

void WindowEdge(QPainter& p, const QSizeF& size) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x07, 0x05, 0x03), 1));
  p.setBrush(Qt::NoBrush);
  // Insetting by half a pixel and reducing the size by one keeps the whole 1 px stroke inside the
  // picture; on the bare rectangle half of it would be cut off.
  p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
  p.restore();
  BrassHairline(p, QRectF(4.5, 4.5, size.width() - 9, size.height() - 9), 6, 1.0, 0.5);
}

// Takes its measures from radius so that one drawing serves different sizes. At radius 24 the
// shadow offset is 2, the dark face has radius 20.64 and the thin inner ring is stroked 1 px wide.
void KnightMedallion(QPainter& p, QPointF c, double radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QSizeF canvas(p.device()->width() / p.device()->devicePixelRatioF(),
                      p.device()->height() / p.device()->devicePixelRatioF());
  SoftShadow(
      p, canvas, [&](QPainter& q) { q.drawEllipse(c, radius, radius); }, radius / 6, QPointF(0, radius / 12),
      QColor(0, 0, 0, 210));
  QLinearGradient rim(c - QPointF(0, radius), c + QPointF(0, radius));
  rim.setColorAt(0, QColor(0xf2, 0xdc, 0xa2));
  rim.setColorAt(0.5, kBrass);
  rim.setColorAt(1, QColor(0x6e, 0x52, 0x24));
  p.setPen(Qt::NoPen);
  p.setBrush(rim);
  p.drawEllipse(c, radius, radius);
  const double inner = radius * 0.86;
  QRadialGradient face(c - QPointF(0, inner * 0.5), inner * 1.2);
  face.setColorAt(0, QColor(0x3d, 0x2b, 0x1c));
  face.setColorAt(1, QColor(0x12, 0x0c, 0x08));
  p.setBrush(face);
  p.drawEllipse(c, inner, inner);
  p.setPen(QPen(QColor(0xe6, 0xc9, 0x87, 70), radius / 24));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, inner * 0.9, inner * 0.9);
  p.restore();
  // The knight's box is 1.5 times the face radius, 30.96 px for a medallion of radius 24, and is
  // raised by 2 percent of that face radius.
  const double k = inner * 1.5;
  Svg(p, "svg/knight-brass.svg", QRectF(c.x() - k / 2, c.y() - k / 2 - inner * 0.02, k, k));
}

void TitleStrip(QPainter& p, const QSizeF& size, double height, const QString& title, const QString& emblem) {
  const double cy = height / 2 + 2;
  // The medallion is capped at radius 17, reached from a height of 46; a strip of 40 gives 14. The
  // height must exceed 12, or the radius is no longer positive.
  const double r = std::min(17.0, height / 2 - 6);
  if (emblem.isEmpty()) {
    KnightMedallion(p, QPointF(20 + r, cy), r);
  } else {
    KnightMedallion(p, QPointF(20 + r, cy), r);
  }
  const QFont font = SerifBold(20, 0.5);
  // The lettering is placed by its middle, so the title is measured first. Half its width is added
  // to the wanted left edge, which is 20 + 2 * 17 + 12 = 66 for a full-size medallion.
  QPainterPath probe;
  probe.addText(0, 0, font, title);
  BrassLettering(p, QPointF(20 + 2 * r + 12 + probe.boundingRect().width() / 2, cy + 7), title, font, 1.2);
  // A brass rule closes the strip.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, size.width(), 0);
  g.setColorAt(0, QColor(0xc9, 0xa3, 0x5b, 0));
  g.setColorAt(0.15, QColor(0xc9, 0xa3, 0x5b, 150));
  g.setColorAt(0.85, QColor(0xc9, 0xa3, 0x5b, 150));
  g.setColorAt(1, QColor(0xc9, 0xa3, 0x5b, 0));
  p.setPen(QPen(QBrush(g), 1));
  p.drawLine(QPointF(12, height - 0.5), QPointF(size.width() - 12, height - 0.5));
  p.setPen(QPen(QColor(0, 0, 0, 120), 1));
  // The brass line takes the strip's last pixel row and this dark one the row just below, so the
  // rule extends one row past height.
  p.drawLine(QPointF(12, height + 0.5), QPointF(size.width() - 12, height + 0.5));
  p.restore();
}

void ButtonSeat(QPainter& p, const QRectF& r) { Inset(p, r, 4, QColor(0x0e, 0x0a, 0x08)); }

void BoardWell(QPainter& p, const QSizeF& canvas, const QRectF& inner) {
  // The shadow has to come before the fill, which then hides the part that falls inside the well.
  SoftShadow(
      p, canvas, [&](QPainter& q) { q.drawRoundedRect(inner.adjusted(-2, -2, 2, 2), 3, 3); }, 9, QPointF(0, 3),
      QColor(0, 0, 0, 200));
  p.save();
  // Without antialiasing the fill covers whole pixels, so no blended fringe appears where the
  // outline meets it.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(inner, kBoardPanel);
  p.restore();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Brass hairline just outside the well, a dark line outside that.
  p.setPen(QPen(QColor(0x0a, 0x07, 0x05), 1));
  p.setBrush(Qt::NoBrush);
  // Two 1 px rings surround the well without touching its area: this dark one lies between 1 and 2
  // px outside, and the hairline at -0.5 fills the pixel between it and the well.
  p.drawRoundedRect(inner.adjusted(-1.5, -1.5, 1.5, 1.5), 2.5, 2.5);
  p.restore();
  BrassHairline(p, inner.adjusted(-0.5, -0.5, 0.5, 0.5), 1.5, 1.0);
}

// The saved names and sizes are a contract with whatever loads the pictures: the previews, for
// one, fetch them by these names and place them at fixed positions.
void MakeMainWindow() {
  Save("main/Image2", kWindow, [](QPainter& p, qreal s) { MainBackground(p, s); });

  struct Item {
    QSizeF size;
    const char* caption;
  };
  // The heights add up to 173 for a panel 172 high. In the previews the second picture starts at
  // 29, over the last row of the first one, which is 30 high; the others follow without overlap.
  const std::array<Item, 6> menu = {{{{105, 30}, "Novo Jogo"},
                                     {{104, 29}, "Reiniciar"},
                                     {{104, 28}, "Opções"},
                                     {{104, 29}, "Salvar"},
                                     {{104, 29}, "Abrir"},
                                     {{105, 28}, "Sair"}}};
  // File numbers start at 1, so index 0 becomes img_menu_1. The suffix a is the normal state and b
  // the lit one. The lambdas capture this iteration's locals by reference and are valid just while
  // it runs.
  for (int i = 0; i < 6; ++i) {
    const QString caption = QString::fromUtf8(menu[i].caption);
    const QString base = QString("main/img_menu_%1").arg(i + 1);
    Save(base + "a", menu[i].size,
         [&](QPainter& p, qreal) { MenuPlaque(p, menu[i].size, caption, PlaqueState::Normal); });
    Save(base + "b", menu[i].size, [&](QPainter& p, qreal) { MenuPlaque(p, menu[i].size, caption, PlaqueState::Lit); });
  }

  struct Online {
    QSizeF size;
    const char* caption;
    const char* emblem;
    bool hasDisabled;
  };
  // The three heights add up to 172, the height of the menu panel. The last flag decides whether a
  // _disabled picture is written as well.
  const std::array<Online, 3> online = {{{{104, 57}, "Desistir", "flag", true},
                                         {{104, 57}, "Empate", "balance", true},
                                         {{104, 58}, "Sair do jogo", "door", false}}};
  for (int i = 0; i < 3; ++i) {
    const Online& o = online[i];
    const QString base = QString("main/Img_Menu_Online_%1").arg(i + 1);
    Save(base + "a", o.size,
         [&](QPainter& p, qreal) { OnlinePlaque(p, o.size, o.caption, o.emblem, PlaqueState::Normal); });
    Save(base + "b", o.size,
         [&](QPainter& p, qreal) { OnlinePlaque(p, o.size, o.caption, o.emblem, PlaqueState::Lit); });
    if (o.hasDisabled)
      Save(base + "_disabled", o.size,
           [&](QPainter& p, qreal) { OnlinePlaque(p, o.size, o.caption, o.emblem, PlaqueState::Disabled); });
  }

  // Subtracting the picture's origin turns window coordinates into picture coordinates: the upper
  // panel at (28, 176) becomes (28, 8), since the picture sits at (0, 168).
  Save("main/ImgVez2", kVezUpper.size(),
       [](QPainter& p, qreal) { TurnFrame(p, kVezUpper.size(), kUpperPlayer.translated(-kVezUpper.topLeft())); });
  Save("main/ImgVez1", kVezLower.size(),
       [](QPainter& p, qreal) { TurnFrame(p, kVezLower.size(), kLowerPlayer.translated(-kVezLower.topLeft())); });

  Save("main/ImgBranca", QSizeF(45, 51), [](QPainter& p, qreal) { ScorePiece(p, false); });
  Save("main/ImgPreta", QSizeF(45, 51), [](QPainter& p, qreal) { ScorePiece(p, true); });

  // Number 4 steps back and number 5 forward. The disabled versions have the same 25 x 23 size, so
  // they can replace the enabled ones in place.
  Save("main/SpeedButton4", QSizeF(25, 23), [](QPainter& p, qreal) { StepGlyph(p, false, true); });
  Save("main/SpeedButton5", QSizeF(25, 23), [](QPainter& p, qreal) { StepGlyph(p, true, true); });
  Save("main/SpeedButton4_disabled", QSizeF(25, 23), [](QPainter& p, qreal) { StepGlyph(p, false, false); });
  Save("main/SpeedButton5_disabled", QSizeF(25, 23), [](QPainter& p, qreal) { StepGlyph(p, true, false); });
}

}  // namespace art
