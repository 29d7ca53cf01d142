/*
 * Shows one pixmap from the widget's top left corner, resizing the widget to fit each new image.
 */
#include "board/view/floating_image.h"

#include <QPainter>

namespace tabulim {

FloatingImage::FloatingImage(QWidget* host) : QWidget(host) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void FloatingImage::SetImage(const QPixmap& image) {
  image_ = image;
  // A null pixmap measures 0 x 0; paintEvent then draws nothing.
  resize(image.isNull() ? QSize(1, 1) : image.size());
  update();
}

void FloatingImage::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.drawPixmap(0, 0, image_);
}

}  // namespace tabulim
