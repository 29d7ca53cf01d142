/*
 * Turns raw mouse, key and focus events into the handlers a window sets on a picture. A left press
 * is remembered in pressed_, and the release decides whether it was a click; Enter and Space lead
 * to the same OnClick.
 */
#include "design/picture_box.h"

#include "design/palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tabulim {

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) {
  setMouseTracking(true);
  setScaledContents(true);
}

void PictureBox::SetPicture(const QString& resourcePath) {
  pictureName_ = resourcePath;
  SetPicture(QPixmap(resourcePath));
  // Set after the call because the pixmap overload clears the name.
  pictureName_ = resourcePath;
}

void PictureBox::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  pictureName_.clear();
  setPixmap(picture);
}

PictureBox* Backdrop(QWidget* parent, const QString& resourcePath) {
  auto* backdrop = new PictureBox(parent);
  backdrop->setGeometry(parent->rect());
  backdrop->SetPicture(resourcePath);
  backdrop->lower();
  return backdrop;
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    pressed_ = true;
    // A handled press, such as the start of a window move, must not end as a click, so it is
    // forgotten.
    if (OnMouseDown && OnMouseDown(e->globalPosition().toPoint())) {
      pressed_ = false;
      return;
    }
  }
  // With no handler for presses or clicks the event goes on to the parent, which lets a backdrop
  // leave dragging to its dialog.
  if (!OnClick && !OnDblClick && !OnMouseDown) e->ignore();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
  const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  pressed_ = false;
  if (click && OnClick) OnClick();
}

// Qt sends this in place of the second press, so pressed_ stays false and the release that follows
// does not click again. Without OnDblClick it counts as a click, and fast clicking loses none.
void PictureBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (OnDblClick) OnDblClick();
  else if (OnClick) OnClick();
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) OnMouseMove(e->position().toPoint());
  QLabel::mouseMoveEvent(e);
}

void PictureBox::keyPressEvent(QKeyEvent* e) {
  // Menu pictures that take the focus answer Enter and Space like a click.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && OnClick) {
    // Once per press: a held key's repeats would run the action again inside itself
    // while it waits for events.
    if (!e->isAutoRepeat()) OnClick();
    return;
  }
  QLabel::keyPressEvent(e);
}

}  // namespace tabulim

namespace tabulim {

void PictureBox::focusInEvent(QFocusEvent* e) {
  QLabel::focusInEvent(e);
  update();
  if (OnFocusIn) OnFocusIn();
}

void PictureBox::focusOutEvent(QFocusEvent* e) {
  QLabel::focusOutEvent(e);
  update();
}

void PictureBox::paintEvent(QPaintEvent* e) {
  QLabel::paintEvent(e);
  if (!hasFocus()) return;
  QPainter p(this);
  p.setPen(QPen(palette::kBrass, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tabulim
