#pragma once
// The picture shown while the program starts, with the running version.

#include <QWidget>

namespace tabulim {

class TFrmSplash : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmSplash(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QPixmap picture_;
};

}  // namespace tabulim
