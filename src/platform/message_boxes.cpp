#include "platform/message_boxes.h"

#include <functional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QFontMetrics>
#include <QStringList>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <functional>

namespace tabulim {

namespace {

bool IsSplash(const QWidget* w) { return w->windowType() == Qt::SplashScreen; }

// The window a box belongs to: the active one, unless it is a splash, which goes away
// on its own.
QWidget* OwnerWindow() {
  QWidget* active = QApplication::activeWindow();
  return active && active->isVisible() && !IsSplash(active) ? active : nullptr;
}

// Where a box sits: on its owner, else on a visible window that stays on top (the
// splash at start-up), else in the middle of the screen.
QWidget* PlacingWindow() {
  if (QWidget* owner = OwnerWindow()) return owner;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return w;
  return nullptr;
}

bool StayOnTopNeeded() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return true;
  return false;
}

// The widest line of a box's text.
constexpr int kTextWidth = 420;

// Qt wraps a plain text only when it would not fit half the screen, and then sizes the
// box before the style's font is known: the lines are broken here, at spaces, to a width
// the box then takes as it is.
QString Wrapped(const QString& text, const QFontMetrics& metrics) {
  QStringList lines;
  for (const QString& paragraph : text.split(QChar('\n'))) {
    QString line;
    for (const QString& word : paragraph.split(QChar(' '))) {
      const QString longer = line.isEmpty() ? word : line + QChar(' ') + word;
      if (!line.isEmpty() && metrics.horizontalAdvance(longer) > kTextWidth) {
        lines << line;
        line = word;
      } else {
        line = longer;
      }
    }
    lines << line;
  }
  return lines.join(QChar('\n'));
}

// Placed when shown, once its size is known: a window manager would otherwise cascade it.
template <class Box>
class CentredBox final : public Box {
 public:
  CentredBox() : Box(OwnerWindow()), over_(PlacingWindow()) {
    if (StayOnTopNeeded()) this->setWindowFlag(Qt::WindowStaysOnTopHint);
  }

 protected:
  void showEvent(QShowEvent* e) override {
    Box::showEvent(e);
    CentreOnWindow(*this, over_);
  }

 private:
  QPointer<QWidget> over_;
};

// Sized to its contents and not resizable, like the message boxes: a window manager then
// draws no resize handle (a light strip) under it.
void FixSize(QInputDialog& dialog) {
  if (QLayout* layout = dialog.layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
}

// A box ready to show: plain text broken to the box's width, Sim and Não for Yes and No.
void Prepare(QMessageBox& box, QMessageBox::Icon icon, const QString& caption, const QString& text,
             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton initial) {
  // The program's texts break lines with carriage returns, as its boxes always did.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  box.setIcon(icon);
  box.setWindowTitle(caption);
  box.setTextFormat(Qt::PlainText);
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    label->ensurePolished();
    shown = Wrapped(shown, label->fontMetrics());
  }
  box.setText(shown);
  box.setStandardButtons(buttons);
  box.setDefaultButton(initial);
  for (QAbstractButton* b : box.buttons()) b->setIcon(QIcon());
  if (QAbstractButton* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("Sim"));
  if (QAbstractButton* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("Não"));
}

QMessageBox::StandardButton Show(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton initial,
                                 const std::function<void(QMessageBox&)>& opening = {}) {
  CentredBox<QMessageBox> box;
  Prepare(box, icon, caption, text, buttons, initial);
  if (opening) opening(box);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void CentreOnWindow(QWidget& window, const QWidget* over) {
  const QWidget* on = over ? over->window() : nullptr;
  QScreen* screen = on ? on->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  // The client areas: a window manager's frame extents are not known before the frame exists.
  const QPoint centre = on && on->isVisible() ? on->geometry().center() : area.center();
  QRect placed(QPoint(0, 0), window.size());
  placed.moveCenter(centre);
  // Kept on the screen, the title bar first.
  if (area.isValid()) {
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
  }
  window.move(placed.topLeft());
}

void QtMessageBoxes::Inform(const QString& text, const QString& caption) {
  Show(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QMessageBox::Ok,
       [&](QMessageBox& box) { questions_.emplace_back(text, &box); });
  std::erase_if(questions_, [](const auto& q) { return q.second.isNull(); });
}

bool QtMessageBoxes::Confirm(const QString& text, const QString& caption) {
  const auto answer = Show(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                           [&](QMessageBox& box) { questions_.emplace_back(text, &box); });
  std::erase_if(questions_, [](const auto& q) { return q.second.isNull(); });
  return answer == QMessageBox::Yes;
}

void QtMessageBoxes::Ask(const QString& text, const QString& caption, const QString& check,
                         std::function<void(bool yes, bool checked)> answer) {
  auto* box = new CentredBox<QMessageBox>();
  box->setAttribute(Qt::WA_DeleteOnClose);
  Prepare(*box, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  box->setCheckBox(new QCheckBox(check));
  questions_.emplace_back(text, box);
  QObject::connect(box, &QMessageBox::finished, box, [this, box, answer = std::move(answer)](int result) {
    std::erase_if(questions_, [box](const auto& q) { return q.second.isNull() || q.second == box; });
    answer(result == QMessageBox::Yes, box->checkBox()->isChecked());
  });
  // Modal to its window, without a loop of its own: the answer continues the flow.
  box->open();
}

void QtMessageBoxes::Withdraw(const QString& text) {
  // A copy: a closing question takes itself off the list.
  const auto questions = questions_;
  for (const auto& [asked, box] : questions) {
    // Boxes nest: the one asked may be under others, and only hides until they close.
    if (auto* open = qobject_cast<QMessageBox*>(box.data()); open && asked == text)
      open->done(open->button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok);
  }
}

std::optional<QString> QtMessageBoxes::Input(const QString& caption, const QString& prompt, const QString& initial) {
  CentredBox<QInputDialog> dialog;
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setTextValue(initial);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Cancelar"));
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
  }
  FixSize(dialog);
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
  FixSize(dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const int index = static_cast<int>(items.indexOf(dialog.textValue()));
  if (index < 0) return std::nullopt;
  return index;
}

}  // namespace tabulim
