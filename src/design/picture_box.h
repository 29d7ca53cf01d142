#pragma once
// A picture control of the window design: shows a pixmap (or nothing, as a click spot)
// and reports clicks, double clicks and pointer movement to its handlers.

#include <QLabel>
#include <QPixmap>

#include <functional>

namespace tabulim {

class PictureBox : public QLabel {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);

  // Loads a picture of the design by its resource path; a missing one shows nothing.
  void SetPicture(const QString& resourcePath);
  void SetPicture(const QPixmap& picture);
  const QPixmap& Picture() const { return picture_; }
  const QString& PictureName() const { return pictureName_; }

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  std::function<void(QPoint localPos)> OnMouseMove;
  // A press with the left button, in global coordinates. Returns true when handled.
  std::function<bool(QPoint globalPos)> OnMouseDown;
  // The keyboard focus arrived (a menu picture lights up as under the pointer).
  std::function<void()> OnFocusIn;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // A brass frame while the control has the keyboard's focus.
  void paintEvent(QPaintEvent* e) override;

 private:
  QPixmap picture_;
  QString pictureName_;
  bool pressed_ = false;
};

// A picture of the design filling `parent` behind its controls: a window's background.
PictureBox* Backdrop(QWidget* parent, const QString& resourcePath);

}  // namespace tabulim
