/*
 * Draws the given picture, or a plain framed panel with the program's name when the picture failed
 * to load, then puts the caption in the bottom right corner.
 */
#include "app/version_picture.h"

#include "design/palette.h"

namespace tabulim {

void PaintVersionPicture(QPainter& painter, const QRect& area, const QPixmap& picture, const QString& caption) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (picture.isNull()) {
    painter.fillRect(area, palette::kWalnut);
    painter.setPen(palette::kBrass);
    // A one-pixel outline extends one pixel past the rectangle's width and height, so both shrink
    // by 1 to stay inside the area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setBold(true);
    f.setPixelSize(area.height() / 5);
    painter.setFont(f);
    painter.setPen(palette::kIvory);
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("Tabulim"));
  } else {
    painter.drawPixmap(area, picture);
  }
  QFont small(QStringLiteral("Liberation Sans"));
  small.setPixelSize(12);
  painter.setFont(small);
  painter.setPen(palette::kIvorySecondary);
  painter.drawText(area.adjusted(0, 0, -12, -8), Qt::AlignRight | Qt::AlignBottom, caption);
}

}  // namespace tabulim
