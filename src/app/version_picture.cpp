#include "app/version_picture.h"

namespace tabulim {

void PaintVersionPicture(QPainter& painter, const QRect& area, const QPixmap& picture, const QString& caption) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (picture.isNull()) {
    painter.fillRect(area, QColor(0x1d, 0x15, 0x10));
    painter.setPen(QColor(0xc9, 0xa3, 0x5b));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setBold(true);
    f.setPixelSize(area.height() / 5);
    painter.setFont(f);
    painter.setPen(QColor(0xf3, 0xea, 0xd7));
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("Tabulim"));
  } else {
    painter.drawPixmap(area, picture);
  }
  QFont small(QStringLiteral("Liberation Sans"));
  small.setPixelSize(12);
  painter.setFont(small);
  painter.setPen(QColor(0xbf, 0xb2, 0x9a));
  painter.drawText(area.adjusted(0, 0, -12, -8), Qt::AlignRight | Qt::AlignBottom, caption);
}

}  // namespace tabulim
