/*
 * Shows the start-up picture, frameless and above other windows, with the version drawn over it at
 * each repaint.
 */
#include "app/splash_window.h"

#include "app/version_picture.h"
#include "storage/text_helpers.h"

namespace tabulim {

TFrmSplash::TFrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(QStringLiteral(":/images/app/splash.png")) {
  // The size in device-independent pixels keeps a high-density picture at its intended size;
  // without a picture, 480x300 leaves room for the drawn substitute.
  setFixedSize(picture_.isNull() ? QSize(480, 300) : picture_.deviceIndependentSize().toSize());
  setWindowTitle(QStringLiteral("Tabulim"));
}

void TFrmSplash::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintVersionPicture(painter, rect(), picture_, QStringLiteral("Versão ") + ShownVersionText());
}

}  // namespace tabulim
