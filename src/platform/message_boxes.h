#pragma once
// Every message box, confirmation, input box and error box of the program goes through
// this interface, so that tests can read the texts and give the answers.

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace tabulim {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A box with one OK button.
  virtual void Inform(const QString& text, const QString& caption) = 0;
  // A Yes/No box; true for Yes.
  virtual bool Confirm(const QString& text, const QString& caption) = 0;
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
class QtMessageBoxes final : public MessageBoxes {
 public:
  void Inform(const QString& text, const QString& caption) override;
  bool Confirm(const QString& text, const QString& caption) override;
  std::optional<QString> Input(const QString& caption, const QString& prompt, const QString& initial) override;
  void ShowError(const QString& text) override;
  std::optional<QString> ChooseFile(bool forWriting, const QString& caption, const QString& suggested,
                                    const QString& filter) override;
  std::optional<int> Choose(const QString& caption, const QString& prompt, const QStringList& items) override;
};

}  // namespace tabulim
