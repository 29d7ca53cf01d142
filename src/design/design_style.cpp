/*
 * Gives the whole application one style sheet, so that standard boxes, check boxes, scroll bars,
 * pop-ups and tool tips share the design's colours without styling each widget. The colour names
 * in the text are turned into values by StyleSheet() before Qt parses it.
 */
#include "design/design_style.h"

#include "design/style_sheet.h"

#include <QApplication>

namespace tabulim {

// Replaces whatever sheet the application had, so further global rules belong in this text and not
// in a second call. Where a widget has a sheet of its own, as the DesignButton plaques do, Qt
// prefers that one in a conflict, however specific the rule here is.
void ApplyDesignStyle(QApplication& app) {
  // Transparent borders hold the place of the focus frame: focus changes only their colour, so
  // nothing shifts. The radio indicator is 11 pixels plus a border on each side, 13 in all, and
  // its radius of 6 stays just under half of that, which makes it nearly a circle. The mark of a
  // checked indicator is the gradient itself: brass ends at 0.55 of a radius of 0.6, about a third
  // of the box, and the dark inset starts at 0.6, so the dot has a crisp rim.
  app.setStyleSheet(StyleSheet(QStringLiteral(
      // Message, question and input boxes; their buttons are plain plaques, no stock icons.
      "* { dialogbuttonbox-buttons-have-icons: 0; }"
      "QMessageBox, QInputDialog { background: @walnut; border: 1px solid @brass; }"
      "QMessageBox QLabel, QInputDialog QLabel { color: @ivory; font-family: 'Liberation Sans'; font-size: 13px; }"
      "QMessageBox QLabel#qt_msgbox_label { padding: 8px 6px; }"
      "QMessageBox QPushButton, QInputDialog QPushButton { background: @walnutLight; color: @ivory;"
      " border: 1px solid @brassDark; border-radius: 3px; padding: 4px 18px; min-width: 64px;"
      " font-family: 'DejaVu Serif'; font-weight: bold; font-size: 12px; }"
      "QMessageBox QPushButton:hover, QInputDialog QPushButton:hover,"
      " QMessageBox QPushButton:focus, QInputDialog QPushButton:focus { background: @brass; color: @walnut; }"
      "QInputDialog QLineEdit { background: @inset; color: @ivory; border: 1px solid @brassDark;"
      " border-radius: 2px; padding: 2px 4px; font-size: 13px; }"
      "QInputDialog QLineEdit:focus { border-color: @brass; }"
      // One check box and one radio button: a dark well in brass, filled when on. The
      // indicator keeps its size in every state, so the label never moves.
      "QCheckBox, QRadioButton { color: @ivory; background: transparent; spacing: 7px;"
      " border: 1px solid transparent; border-radius: 2px; padding: 1px; }"
      "QCheckBox:focus, QRadioButton:focus { border-color: @brass; }"
      "QCheckBox::indicator, QRadioButton::indicator { width: 11px; height: 11px; border: 1px solid @brass;"
      " background: @inset; }"
      "QCheckBox::indicator { border-radius: 2px; }"
      "QRadioButton::indicator { border-radius: 6px; }"
      "QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: @brassLight; }"
      "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: qradialgradient(cx:0.5,"
      " cy:0.5, radius:0.6, fx:0.4, fy:0.35, stop:0 @brassLight, stop:0.55 @brass, stop:0.6 @inset,"
      " stop:1 @inset); }"
      // One scroll bar.
      "QScrollBar:vertical { background: @inset; width: 9px; margin: 0; border: none; }"
      "QScrollBar:horizontal { background: @inset; height: 9px; margin: 0; border: none; }"
      "QScrollBar::handle { background: @brassDark; border-radius: 3px; }"
      "QScrollBar::handle:vertical { min-height: 14px; }"
      "QScrollBar::handle:horizontal { min-width: 14px; }"
      "QScrollBar::handle:hover { background: @brass; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
      // One combo box pop-up.
      "QComboBox QAbstractItemView { background: @inset; color: @ivory; border: 1px solid @brassDark;"
      " selection-background-color: @brassDark; selection-color: @ivory; outline: none; }"
      "QComboBox:focus { border-color: @brass; }"
      // One tool tip.
      "QToolTip { background: @walnutLight; color: @ivory; border: 1px solid @brass; padding: 3px 5px;"
      " font-family: 'Liberation Sans'; font-size: 12px; }"
      // The focus frame of the step buttons and the lists.
      "QToolButton { border: 1px solid transparent; border-radius: 2px; background: transparent; }"
      "QToolButton:focus { border-color: @brass; }"
      "QSlider:focus { border: 1px solid @brass; }")));
}

}  // namespace tabulim
