/*
 * Makes the styled controls and the modal, fixed-size window that small dialogs build on. Each
 * control helper creates a child at a given rectangle, colours it through StyleSheet() and returns
 * a plain pointer that the parent owns. DesignDialog lays a picture behind its controls and
 * centres itself on its owner when shown. A positive strip height makes it borderless, and a left
 * press within that strip is handed to the window system as a move.
 */
#include "design/design_dialog.h"

#include "design/style_sheet.h"

#include "design/picture_box.h"
#include "platform/message_boxes.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

namespace tabulim {

QPushButton* DesignButton(QWidget* parent, const QString& text, QRect at) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(at);
  button->setFont(PixelFont(QStringLiteral("Liberation Sans"), 13, true));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(StyleSheet(QStringLiteral(
      "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @walnutLight, stop:1 @walnutShade);"
      " color: @ivory; border: 1px solid @brassDark; border-radius: 4px; }"
      "QPushButton:hover, QPushButton:focus { border-color: @brassLight; color: @brassLight; }"
      "QPushButton:pressed { background: @brassDark; color: @walnut; }"
      "QPushButton:disabled { color: @ivoryDisabled; border-color: @insetEdge; }")));
  return button;
}

QComboBox* DesignCombo(QWidget* parent, QRect at) {
  auto* combo = new QComboBox(parent);
  combo->setGeometry(at);
  combo->setStyleSheet(StyleSheet(QStringLiteral(
      "QComboBox { background: @inset; color: @ivory; border: 1px solid @brassDark; border-radius: 2px; padding: 0 4px; }")));
  return combo;
}

QListWidget* DesignList(QWidget* parent, QRect at) {
  auto* list = new QListWidget(parent);
  list->setGeometry(at);
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setFont(PixelFont(QStringLiteral("Times New Roman"), 14));
  list->setStyleSheet(
      StyleSheet(QStringLiteral("QListWidget { background: @inset; color: @ivory; outline: none; }"
                                "QListWidget::item { height: 17px; padding-left: 6px; }"
                                "QListWidget::item:selected { background: @brassDark; color: @ivory; }")));
  list->setAccessibleName(QStringLiteral("Jogos salvos"));
  return list;
}

// The labels come first because they create the columns that the loop then sizes, so `widths` must
// not be longer than `headings`. With widths {120, 0, 60}, columns 0 and 2 stay at 120 and 60
// pixels and column 1 stretches over the rest, its own width having no lasting effect.
QTreeWidget* DesignTable(QWidget* parent, QRect at, const QStringList& headings, const QList<int>& widths) {
  auto* table = new QTreeWidget(parent);
  table->setGeometry(at);
  table->setFrameShape(QFrame::NoFrame);
  table->setRootIsDecorated(false);
  table->setUniformRowHeights(true);
  table->setAllColumnsShowFocus(true);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setHeaderLabels(headings);
  // Every column as wide as given, the second taking what is left.
  table->header()->setStretchLastSection(false);
  table->header()->setSectionsMovable(false);
  for (int i = 0; i < widths.size(); ++i) {
    table->setColumnWidth(i, widths[i]);
    table->header()->setSectionResizeMode(i, i == 1 ? QHeaderView::Stretch : QHeaderView::Fixed);
  }
  table->setFont(PixelFont(QStringLiteral("Liberation Sans"), 13));
  table->header()->setFont(PixelFont(QStringLiteral("Liberation Sans"), 12, true));
  table->setStyleSheet(StyleSheet(QStringLiteral(
      "QTreeWidget { background: @inset; color: @ivory; outline: none; }"
      "QTreeWidget::item { height: 22px; border: none; padding: 0 4px; }"
      "QTreeWidget::item:selected { background: @brassDark; color: @ivory; border: none; padding: 0 4px; }"
      "QTreeWidget:focus { border: 1px solid @brassLight; }"
      "QHeaderView::section { background: @walnutLight; color: @brassLight; border: none;"
      " border-bottom: 1px solid @brassDark; padding: 3px 7px; }")));
  return table;
}

// Asks for the selection and not the current row, since a list can have a current item while
// nothing is selected.
int SelectedRow(const QListWidget& list) {
  const auto selected = list.selectedItems();
  return selected.isEmpty() ? -1 : list.row(selected.front());
}

DesignDialog::DesignDialog(QWidget& owner, QSize size, const QString& picture, int stripHeight)
    : QDialog(&owner, stripHeight > 0 ? Qt::Dialog | Qt::FramelessWindowHint
                                      : Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      owner_(owner),
      stripHeight_(stripHeight) {
  // The size has to be fixed before Backdrop(), which copies the dialog's rectangle once and does
  // not follow later changes.
  setFixedSize(size);
  setModal(true);
  Backdrop(this, picture);
}

// The dialog is a top-level window, so geometry() is already in global coordinates. At (100, 50),
// 300 wide with a strip of 24, the strip takes x from 100 to 400 and y from 50 to 74, both ends
// included.
bool DesignDialog::InMoveStrip(QPoint globalPos) const {
  if (stripHeight_ <= 0) return false;
  const QRect r = QRect(0, 0, width(), stripHeight_).translated(geometry().topLeft());
  // Edges included, as the window system's hit test gives them.
  return globalPos.x() >= r.left() && globalPos.x() <= r.left() + r.width() && globalPos.y() >= r.top() &&
         globalPos.y() <= r.top() + r.height();
}

// The backdrop has no handlers and ignores its presses, which is how they arrive here.
// windowHandle() is null until the native window exists, and startSystemMove() returns false where
// the platform cannot do it; the press then gets the usual handling.
void DesignDialog::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && InMoveStrip(e->globalPosition().toPoint()) && windowHandle() &&
      windowHandle()->startSystemMove())
    return;
  QDialog::mousePressEvent(e);
}

// Centring happens before the base call, so the window does not appear elsewhere first. A dialog
// already on screen is left where the user dragged it.
void DesignDialog::setVisible(bool visible) {
  // Each time it is shown the dialog sits centred on its owner, whatever a window
  // manager would choose.
  if (visible && !isVisible()) CentreOnWindow(*this, &owner_);
  QDialog::setVisible(visible);
}

}  // namespace tabulim
