#pragma once
// The image that follows the pointer during a drag and slides during an animation:
// a child of the board's parent window, drawn above the board, blind to the mouse.

#include <QPixmap>
#include <QWidget>

namespace tabulim {

class FloatingImage : public QWidget {
  Q_OBJECT
 public:
  explicit FloatingImage(QWidget* host);
  void SetImage(const QPixmap& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap image_;
};

}  // namespace tabulim
