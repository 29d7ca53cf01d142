/*
 * Gives message boxes and input dialogs a dark, brass-edged look through one application-wide
 * style sheet.
 */
#include "app/design_style.h"

#include <QApplication>

namespace tabulim {

void ApplyDesignStyle(QApplication& app) {
  // setStyleSheet replaces the application's whole sheet, so rules added elsewhere by another call
  // would drop these. The selector #qt_msgbox_label matches the object name Qt gives a message
  // box's main text. Focus shares the hover colours, which shows keyboard users the button they
  // are on.
  app.setStyleSheet(QStringLiteral(
      "QMessageBox, QInputDialog { background: #1d1510; border: 1px solid #c9a35b; }"
      "QMessageBox QLabel, QInputDialog QLabel { color: #f3ead7; font-family: 'Liberation Sans'; font-size: 13px; }"
      "QMessageBox QLabel#qt_msgbox_label { min-width: 240px; padding: 8px 6px; }"
      "QMessageBox QPushButton, QInputDialog QPushButton { background: #2b1e15; color: #f3ead7;"
      " border: 1px solid #8a6a32; border-radius: 3px; padding: 4px 18px; min-width: 64px;"
      " font-family: 'DejaVu Serif'; font-weight: bold; font-size: 12px; }"
      "QMessageBox QPushButton:hover, QInputDialog QPushButton:hover,"
      " QMessageBox QPushButton:focus, QInputDialog QPushButton:focus { background: #c9a35b; color: #1d1510; }"
      "QInputDialog QLineEdit { background: #120d0a; color: #f3ead7; border: 1px solid #8a6a32;"
      " border-radius: 2px; padding: 2px 4px; font-size: 13px; }"));
}

}  // namespace tabulim
