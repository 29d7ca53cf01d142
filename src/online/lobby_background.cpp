/*
 * Supplies the lobby's background at the size asked for. LobbyBackground prefers the embedded
 * picture and falls back on Drawn, which paints in layers: wood and grain, title strip, emblem and
 * texts, inset, frame. The order matters, since later layers cover earlier ones. Grain and Globe
 * change the pen or brush of the painter they are given and do not restore them, so each following
 * step sets its own.
 */
#include "online/lobby_background.h"
#include "game/design_palette.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace tabulim {

namespace {

using namespace palette;

void Grain(QPainter& p, QRect area) {
  // A fixed seed: the same grain on every start.
  QRandomGenerator rng(1729);
  for (int y = area.top(); y < area.bottom(); y += 2) {
    // The alpha runs from 6 to 15 out of 255, faint enough for the gradient to show through. Both
    // random draws of a row come from one sequence, so adding or swapping a draw changes the whole
    // pattern below it.
    const int alpha = 6 + static_cast<int>(rng.bounded(10));
    p.setPen(QColor(0, 0, 0, alpha));
    // A value from -3 to 3, by which the right end of the line rises or falls.
    const int wave = static_cast<int>(rng.bounded(7)) - 3;
    p.drawLine(area.left(), y, area.right(), y + wave);
  }
}

// A small brass globe: the on-line game's emblem.
void Globe(QPainter& p, QPointF centre, qreal r) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kBrass, 1.4));
  p.drawEllipse(centre, r, r);
  p.setPen(QPen(kBrass, 1.0));
  // The same height as the outline but narrower, which reads as a pair of meridians.
  p.drawEllipse(centre, r * 0.45, r);
  p.drawLine(QPointF(centre.x(), centre.y() - r), QPointF(centre.x(), centre.y() + r));
  p.drawLine(QPointF(centre.x() - r, centre.y()), QPointF(centre.x() + r, centre.y()));
  // The two parallels lie half a radius above and below the centre. There the circle's half width
  // is r times the root of 1 - 0.25, about 0.866 r, so the lines end on the outline: for r = 11, h
  // is 5.5 and w about 9.5.
  const qreal h = r * 0.5;
  const qreal w = r * 0.866;
  p.drawLine(QPointF(centre.x() - w, centre.y() - h), QPointF(centre.x() + w, centre.y() - h));
  p.drawLine(QPointF(centre.x() - w, centre.y() + h), QPointF(centre.x() + w, centre.y() + h));
}

QPixmap Drawn(QSize size) {
  QPixmap pix(size);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect all(QPoint(0, 0), size);

  QLinearGradient table(0, 0, 0, size.height());
  table.setColorAt(0, kWalnutLight);
  table.setColorAt(1, kWalnut);
  // A new QPixmap starts with undefined contents, so this fill has to cover the whole area before
  // anything else is drawn.
  p.fillRect(all, table);
  Grain(p, all);

  // The top strip that drags the window, with the wordmark.
  const int strip = 44;
  QLinearGradient top(0, 0, 0, strip);
  top.setColorAt(0, QColor(0x3a, 0x2a, 0x1d));
  top.setColorAt(1, kWalnutLight);
  p.fillRect(QRect(0, 0, size.width(), strip), top);
  p.setPen(QPen(kBrassDark, 1));
  p.drawLine(0, strip, size.width(), strip);
  p.setPen(QPen(kBrass, 1));
  p.drawLine(0, strip + 1, size.width(), strip + 1);
  // Centred at 32 with radius 11, the globe spans 21 to 43 and leaves a gap before the wordmark at
  // 52.
  Globe(p, QPointF(32, strip / 2.0), 11);
  QFont title(QStringLiteral("DejaVu Serif"));
  title.setPixelSize(18);
  title.setBold(true);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  p.setFont(title);
  p.setPen(kIvory);
  p.drawText(QRect(52, 0, 200, strip), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tabulim"));
  QFont sub(QStringLiteral("Liberation Sans"));
  sub.setPixelSize(12);
  p.setFont(sub);
  p.setPen(kIvorySecondary);
  p.drawText(QRect(0, 0, size.width() - 14, strip), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Jogar on-line"));

  // The inset where the status shows.
  const QRectF inset(14.5, 54.5, 392, 85);
  p.setPen(QPen(kInsetEdge, 1));
  p.setBrush(kInset);
  p.drawRoundedRect(inset, 3, 3);
  p.setPen(QPen(QColor(0, 0, 0, 90), 1));
  p.drawLine(inset.topLeft() + QPointF(1, 1), inset.topRight() + QPointF(-1, 1));

  // A brass hairline frames the whole window.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kBrassDark, 1));
  // The half-pixel offset centres a one-pixel pen on whole pixels; on whole coordinates
  // antialiasing would smear it over two. The right edge falls at width - 0.5, inside the last
  // column. The brush must be off by now, or the rectangle would fill over the painting.
  p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
  p.setPen(QPen(QColor(kBrassLight.red(), kBrassLight.green(), kBrassLight.blue(), 60), 1));
  p.drawRect(QRectF(2.5, 2.5, size.width() - 5, size.height() - 5));
  return pix;
}

}  // namespace

QPixmap LobbyBackground(QSize size) {
  const QString picture = QStringLiteral(":/images/lobby/background.png");
  if (QFile::exists(picture)) {
    QPixmap pix(picture);
    // A picture that exists but does not load falls through to Drawn as well. One of another size
    // is stretched without regard to its proportions, so that it leaves no part of the window
    // bare.
    if (!pix.isNull())
      return pix.size() == size ? pix : pix.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return Drawn(size);
}

}  // namespace tabulim
