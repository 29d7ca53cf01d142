/*
 * Paints a dialog's background and builds the controls that stand on it. PaintBackdrop() takes the
 * design picture if it exists, else draws table, title strip, wells, groups, seats and frame in
 * layers from the Backdrop description. DesignDialog keeps that description, repaints from it on
 * each paint event and uses the same strip height to choose its window frame and to find the area
 * that moves it.
 */
#include "game/design_dialog.h"

#include "game/main_window.h"
#include "game/design_palette.h"
#include "platform/message_boxes.h"

#include <QComboBox>
#include <QFile>
#include <QLinearGradient>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QWindow>

namespace tabulim {

namespace {

using namespace palette;

// Walnut with a warm light falling from above and a faint grain.
void Table(QPainter& p, QSize size) {
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, kWalnutLight);
  g.setColorAt(0.45, kWalnut);
  g.setColorAt(1, QColor(0x15, 0x0f, 0x0b));
  p.fillRect(QRect(QPoint(0, 0), size), g);
  p.save();
  for (int y = 3; y < size.height(); y += 7) {
    // Derived from y alone, so the grain is the same at each repaint. Line y=3 gets alpha 18 + 1 *
    // 4 = 22 and ends one pixel higher, y=10 gets 18 and is level, y=17 gets 34 and ends one pixel
    // lower.
    p.setPen(QColor(0, 0, 0, 18 + (y * 37 % 5) * 4));
    p.drawLine(0, y, size.width(), y + (y % 3) - 1);
  }
  QRadialGradient light(QPointF(size.width() / 2.0, 20), size.width() * 0.7);
  light.setColorAt(0, QColor(0xf0, 0xb8, 0x5a, 34));
  light.setColorAt(1, QColor(0xf0, 0xb8, 0x5a, 0));
  p.fillRect(QRect(QPoint(0, 0), size), light);
  p.restore();
}

// Callers pass coordinates ending in .5, so that the antialiased one-pixel pen covers whole pixels
// and does not blur over two.
void Hairline(QPainter& p, const QRectF& r, const QColor& colour, qreal radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, radius, radius);
  p.restore();
}

void Inset(QPainter& p, const QRect& r) {
  p.fillRect(r, kInset);
  p.setPen(kInsetEdge);
  // drawRect() also fills with the painter's current brush, so the painter has to arrive here
  // without one. The last row and column are taken off because the pen draws one pixel past the
  // rectangle's size.
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

void Group(QPainter& p, const QRect& r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Alpha 170 of 255 lets about a third of the table show through.
  p.setBrush(QColor(0x12, 0x0d, 0x0a, 170));
  p.drawRoundedRect(r, 5, 5);
  p.restore();
  Hairline(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), kBrassDark, 5);
}

void TitleStrip(QPainter& p, QSize size, int height, const QString& title) {
  QLinearGradient g(0, 0, 0, height);
  g.setColorAt(0, QColor(0x33, 0x24, 0x18));
  g.setColorAt(1, QColor(0x1a, 0x12, 0x0d));
  p.fillRect(QRect(0, 0, size.width(), height), g);
  p.setPen(kBrassDark);
  p.drawLine(12, height - 1, size.width() - 13, height - 1);
  // An untitled strip still gets its gradient and rule.
  if (title.isEmpty()) return;
  QFont f = PixelFont(QStringLiteral("DejaVu Serif"), 18, true);
  f.setLetterSpacing(QFont::PercentageSpacing, 104);
  p.setFont(f);
  const QRect band(0, 0, size.width(), height - 2);
  // The dark copy goes first, one pixel down and right, as the shadow of the brass title.
  p.setPen(QColor(0, 0, 0, 200));
  p.drawText(band.translated(1, 1), Qt::AlignCenter, title);
  p.setPen(kBrassLight);
  p.drawText(band, Qt::AlignCenter, title);
}

}  // namespace

// A picture that exists replaces everything: title, wells, groups, seats and edge are then not
// drawn at all. Otherwise the order matters, each layer covering the one before, with the frame
// last.
void PaintBackdrop(QPainter& p, QSize size, const Backdrop& b) {
  if (!b.picture.isEmpty() && QFile::exists(b.picture)) {
    p.drawPixmap(QRect(QPoint(0, 0), size), QPixmap(b.picture));
    return;
  }
  Table(p, size);
  if (b.stripHeight > 0) TitleStrip(p, size, b.stripHeight, b.title);
  // Grown by 4 pixels on each side so that a rim shows around the control: a list of 200 by 100 at
  // (20, 40) gets an inset of 208 by 108 at (16, 36).
  for (const QRect& r : b.wells) Inset(p, r.adjusted(-4, -4, 4, 4));
  for (const QRect& r : b.groups) Group(p, r);
  for (const QRect& r : b.seats) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(QRectF(r).adjusted(-2, -2, 2, 2), 5, 5);
    p.restore();
  }
  if (b.edge) {
    // Two frames: one on the outermost pixels, one 3 pixels further in with slightly rounded
    // corners.
    Hairline(p, QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), kBrassDark, 0);
    Hairline(p, QRectF(3.5, 3.5, size.width() - 7, size.height() - 7), kBrass, 2);
  }
}

// The colours are written out as numbers here, so a change in the palette has to be repeated by
// hand; #8a6a32, for example, is kBrassDark.
QPushButton* DesignButton(QWidget* parent, const QString& text, QRect at) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(at);
  button->setFont(PixelFont(QStringLiteral("Liberation Sans"), 13, true));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral(
      "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2b1e15, stop:1 #1a120d);"
      " color: #f3ead7; border: 1px solid #8a6a32; border-radius: 4px; }"
      "QPushButton:hover, QPushButton:focus { border-color: #e6c987; color: #e6c987; }"
      "QPushButton:pressed { background: #8a6a32; color: #1d1510; }"
      "QPushButton:disabled { color: rgba(243, 234, 215, 102); border-color: #4a3726; }"));
  return button;
}

QComboBox* DesignCombo(QWidget* parent, QRect at) {
  auto* combo = new QComboBox(parent);
  combo->setGeometry(at);
  combo->setStyleSheet(QStringLiteral(
      "QComboBox { background: #120d0a; color: #f3ead7; border: 1px solid #8a6a32; border-radius: 2px; padding: 0 4px; }"));
  return combo;
}

QListWidget* DesignList(QWidget* parent, QRect at) {
  auto* list = new QListWidget(parent);
  list->setGeometry(at);
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setFont(PixelFont(QStringLiteral("Times New Roman"), 14));
  list->setStyleSheet(
      QStringLiteral("QListWidget { background: #120d0a; color: #f3ead7; outline: none; }"
                     "QListWidget::item { height: 17px; padding-left: 6px; }"
                     "QListWidget::item:selected { background: #8a6a32; color: #f3ead7; }"));
  list->setAccessibleName(QStringLiteral("Jogos salvos"));
  return list;
}

// Goes by the selection, which can be empty while the list still has a current row.
int SelectedRow(const QListWidget& list) {
  const auto selected = list.selectedItems();
  return selected.isEmpty() ? -1 : list.row(selected.front());
}

QFont PixelFont(const QString& family, int px, bool bold) {
  QFont f(family);
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

// The base class is initialised first, so it reads the strip height before the backdrop is moved
// into its member.
DesignDialog::DesignDialog(TForm1& main, QSize size, Backdrop backdrop)
    : QDialog(&main, backdrop.stripHeight > 0 ? Qt::Dialog | Qt::FramelessWindowHint
                                              : Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      main_(main),
      backdrop_(std::move(backdrop)) {
  setFixedSize(size);
  setModal(true);
}

void DesignDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBackdrop(p, size(), backdrop_);
}

// The height of 0 is ruled out first because the inclusive edges below would still match one row
// of pixels.
bool DesignDialog::InMoveStrip(QPoint globalPos) const {
  if (backdrop_.stripHeight <= 0) return false;
  const QRect r = QRect(0, 0, width(), backdrop_.stripHeight).translated(geometry().topLeft());
  // Edges included, as the window system's hit test gives them.
  return globalPos.x() >= r.left() && globalPos.x() <= r.left() + r.width() && globalPos.y() >= r.top() &&
         globalPos.y() <= r.top() + r.height();
}

// Only a move that the window system accepts ends the event here; without a native window, or
// where it declines, the press is handled as in any dialog.
void DesignDialog::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && InMoveStrip(e->globalPosition().toPoint()) && windowHandle() &&
      windowHandle()->startSystemMove())
    return;
  QDialog::mousePressEvent(e);
}

// Only the change from hidden to shown centres the dialog, so showing it again while open does not
// undo a drag.
void DesignDialog::setVisible(bool visible) {
  // Each time it is shown the dialog sits centred on the main window, whatever a window
  // manager would choose.
  if (visible && !isVisible()) CentreOnWindow(*this, &main_);
  QDialog::setVisible(visible);
}

}  // namespace tabulim
