#pragma once
// Every message box, confirmation, input box and error box of the program goes through
// this interface, so that tests can read the texts and give the answers.

#include <QString>
#include <QStringList>

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace tabulim {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A box with one OK button.
  virtual void Inform(const QString& text, const QString& caption) = 0;
  // A Yes/No box; true for Yes.
  virtual bool Confirm(const QString& text, const QString& caption) = 0;
  // A Yes/No box with a check box, answered later: nothing waits for it. `answer` gets
  // the button (true for Yes) and whether the box was checked.
  virtual void Ask(const QString& text, const QString& caption, const QString& check,
                   std::function<void(bool yes, bool checked)> answer) = 0;
  // Closes the open box showing `text` (a Yes/No one as if answered No), when what it
  // says no longer stands (the game it was asked in is over); nothing when none is open.
  virtual void Withdraw(const QString& text) = 0;
  // An input box; empty when cancelled.
  virtual std::optional<QString> Input(const QString& caption, const QString& prompt, const QString& initial) = 0;
  // The standard box of an error that ended the action in progress.
  virtual void ShowError(const QString& text) = 0;
  // A file to write (`forWriting`) or to read, `suggested` proposed; empty when cancelled.
  virtual std::optional<QString> ChooseFile(bool forWriting, const QString& caption, const QString& suggested,
                                            const QString& filter) = 0;
  // The index of one of the items; empty when cancelled.
  virtual std::optional<int> Choose(const QString& caption, const QString& prompt, const QStringList& items) = 0;
};

// Real modal boxes. Texts are always shown as plain text: they may carry names and
// chat from a peer or a server.
// Moves a top-level window so that it sits centred on the window of `over` (on the
// screen when there is none), wholly on the screen. Called before it is shown, a window
// manager keeps the place.
void CentreOnWindow(QWidget& window, const QWidget* over);

class QtMessageBoxes final : public MessageBoxes {
 public:
  void Inform(const QString& text, const QString& caption) override;
  bool Confirm(const QString& text, const QString& caption) override;
  void Ask(const QString& text, const QString& caption, const QString& check,
           std::function<void(bool yes, bool checked)> answer) override;
  void Withdraw(const QString& text) override;
  std::optional<QString> Input(const QString& caption, const QString& prompt, const QString& initial) override;
  void ShowError(const QString& text) override;
  std::optional<QString> ChooseFile(bool forWriting, const QString& caption, const QString& suggested,
                                    const QString& filter) override;
  std::optional<int> Choose(const QString& caption, const QString& prompt, const QStringList& items) override;

 private:
  // The boxes open now that may be withdrawn, with their texts.
  std::vector<std::pair<QString, QPointer<QObject>>> questions_;
};

}  // namespace tabulim
