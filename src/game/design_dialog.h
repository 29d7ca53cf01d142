#pragma once
// The look shared by the program's small dialogs: their background (the design picture
// when the resources hold it, else the same walnut, brass and title drawn here), brass
// buttons, and for the borderless ones the drag strip and the centring on the main window.

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

class QComboBox;
class QListWidget;
class QPainter;
class QPushButton;

namespace tabulim {

class TForm1;

struct Backdrop {
  QString picture;            // resource path of the design picture
  QString title;              // drawn in the top strip when there is no picture
  int stripHeight = 0;        // the top strip that moves a borderless window; 0 for none
  bool edge = true;           // brass frame around a borderless window
  std::vector<QRect> wells;   // dark insets under lists and boards
  std::vector<QRect> groups;  // framed groups of controls
  std::vector<QRect> seats;   // where the buttons sit
};

void PaintBackdrop(QPainter& p, QSize size, const Backdrop& backdrop);

QPushButton* DesignButton(QWidget* parent, const QString& text, QRect at);
// A dark drop-down list with ivory text.
QComboBox* DesignCombo(QWidget* parent, QRect at);
// The dark list of saved names, in "Times New Roman".
QListWidget* DesignList(QWidget* parent, QRect at);
// The row of the selected item, or -1.
int SelectedRow(const QListWidget& list);
QFont PixelFont(const QString& family, int px, bool bold = false);

class DesignDialog : public QDialog {
  Q_OBJECT
 public:
  // A borderless dialog of fixed size when the backdrop has a strip, else a tool window.
  DesignDialog(TForm1& main, QSize size, Backdrop backdrop);

  // Whether a press at this global position starts moving the window.
  bool InMoveStrip(QPoint globalPos) const;
  void setVisible(bool visible) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

  TForm1& main_;

 private:
  Backdrop backdrop_;
};

}  // namespace tabulim
