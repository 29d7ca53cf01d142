#pragma once
// The about box: the program's name and version; a click closes it.

#include <QWidget>

namespace tabulim {

class TFrmSobre : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmSobre(QWidget* owner);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QWidget* owner_;
  QPixmap picture_;
};

}  // namespace tabulim
