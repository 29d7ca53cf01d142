#include "platform/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace tabulim {

namespace {

QMessageBox::StandardButton Show(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton initial) {
  // The program's texts break lines with carriage returns, as its boxes always did.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  QMessageBox box(icon, caption, shown, buttons, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(initial);
  for (QAbstractButton* b : box.buttons()) b->setIcon(QIcon());
  if (QAbstractButton* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("Sim"));
  if (QAbstractButton* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("Não"));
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
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Cancelar"));
  for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

void QtMessageBoxes::ShowError(const QString& text) {
  Show(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, QMessageBox::Ok);
}

std::optional<QString> QtMessageBoxes::ChooseFile(bool forWriting, const QString& caption, const QString& suggested,
                                                  const QString& filter) {
  QWidget* parent = QApplication::activeWindow();
  const QString path = forWriting ? QFileDialog::getSaveFileName(parent, caption, suggested, filter)
                                  : QFileDialog::getOpenFileName(parent, caption, suggested, filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<int> QtMessageBoxes::Choose(const QString& caption, const QString& prompt, const QStringList& items) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setComboBoxItems(items);
  dialog.setComboBoxEditable(false);
  dialog.setOptions(QInputDialog::UseListViewForComboBoxItems);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Cancelar"));
  for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const int index = static_cast<int>(items.indexOf(dialog.textValue()));
  if (index < 0) return std::nullopt;
  return index;
}

}  // namespace tabulim
