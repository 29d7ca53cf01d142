#pragma once
// The look shared by the program's small dialogs: their background picture, brass
// buttons, and for the borderless ones the drag strip and the centring on their owner.

#include "design/style_sheet.h"

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace tabulim {

QPushButton* DesignButton(QWidget* parent, const QString& text, QRect at);
// A dark drop-down list with ivory text.
QComboBox* DesignCombo(QWidget* parent, QRect at);
// The dark list of saved names, in "Times New Roman".
QListWidget* DesignList(QWidget* parent, QRect at);
// A dark list of rows in columns with brass headings; `widths` in pixels, the last
// column takes what is left.
QTreeWidget* DesignTable(QWidget* parent, QRect at, const QStringList& headings, const QList<int>& widths);
// The row of the selected item, or -1.
int SelectedRow(const QListWidget& list);

class DesignDialog : public QDialog {
  Q_OBJECT
 public:
  // A borderless dialog of fixed size with a strip that moves it, else (strip 0) a tool window.
  DesignDialog(QWidget& owner, QSize size, const QString& picture, int stripHeight = 0);

  // Whether a press at this global position starts moving the window.
  bool InMoveStrip(QPoint globalPos) const;
  void setVisible(bool visible) override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QWidget& owner_;
  int stripHeight_ = 0;
};

}  // namespace tabulim
