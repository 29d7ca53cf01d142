#pragma once
// Draws a picture of the design with the program's version under its wordmark.

#include <QPainter>
#include <QPixmap>

namespace tabulim {

void PaintVersionPicture(QPainter& painter, const QRect& area, const QPixmap& picture, const QString& caption);

}  // namespace tabulim
