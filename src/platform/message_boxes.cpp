#include "platform/message_boxes.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace tabulim {

namespace {

// The program's texts break lines with carriage returns, which Qt's plain text draws
// as blanks.
QString Displayed(const QString& text) {
  return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QMessageBox::StandardButton Show(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton initial) {
  QMessageBox box(icon, caption, Displayed(text), buttons, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(initial);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void QtMessageBoxes::Inform(const QString& text, const QString& caption) {
  Show(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtMessageBoxes::Confirm(const QString& text, const QString& caption) {
  return Show(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

std::optional<QString> QtMessageBoxes::Input(const QString& caption, const QString& prompt, const QString& initial) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setTextValue(initial);
  for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

void QtMessageBoxes::ShowError(const QString& text) {
  Show(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace tabulim
