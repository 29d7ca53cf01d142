/*
 * Shows a fixed-size, frameless picture with the version text, centred over its owner, and hides
 * it on a click, Escape, Return or Enter. Hiding keeps the object alive, so the same box can be
 * shown again.
 */
#include "app/about_box.h"

#include "app/version_picture.h"
#include "storage/text_helpers.h"

#include <QKeyEvent>

namespace tabulim {

TFrmSobre::TFrmSobre(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint),
      owner_(owner),
      picture_(QStringLiteral(":/images/app/about.png")) {
  setFixedSize(picture_.isNull() ? QSize(400, 260) : picture_.deviceIndependentSize().toSize());
  setWindowTitle(QStringLiteral("Sobre o Tabulim"));
  setAccessibleName(QStringLiteral("Sobre o Tabulim, versão ") + ShownVersionText());
  setCursor(Qt::PointingHandCursor);
}

void TFrmSobre::showEvent(QShowEvent* e) {
  // Placed at every show rather than at creation, so the box follows an owner that has moved; a
  // 400x260 box starts 200 left of and 130 above the owner's centre.
  if (owner_) move(owner_->geometry().center() - QPoint(width() / 2, height() / 2));
  QWidget::showEvent(e);
}

void TFrmSobre::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintVersionPicture(painter, rect(), picture_, QStringLiteral("Tabulim  ·  versão ") + ShownVersionText());
}

void TFrmSobre::mousePressEvent(QMouseEvent*) { hide(); }

void TFrmSobre::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) hide();
  else QWidget::keyPressEvent(e);
}

}  // namespace tabulim
