#pragma once
// Message boxes for tests: every box is recorded, confirmations and input boxes take
// their answers from queues the test fills, and a box the test gave no answer for is
// reported as a failure.

#include "platform/message_boxes.h"

#include <QStringList>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tabulim {

class ScriptedMessageBoxes final : public MessageBoxes {
 public:
  enum class Kind { Inform, Confirm, Input, Error, File, Choose };
  struct Box {
    Kind kind;
    QString text;  // the prompt for an input box
    QString caption;
    QString initial = {};  // the field's text of an input box
  };

  // Answers, used in order.
  std::deque<bool> confirmAnswers;
  std::deque<std::optional<QString>> inputAnswers;
  std::deque<std::optional<QString>> fileAnswers;
  std::deque<std::optional<int>> chooseAnswers;
  // Called with every box as it is shown, before it is answered (e.g. to let a peer
  // act while the box would be open).
  std::function<void(const Box&)> onShow;
  // Called for a confirmation or input box with no answer left; aborts by default.
  // Tests usually set it to add a GoogleTest failure.
  std::function<void(const QString& what)> onUnexpected = [](const QString& what) {
    qFatal("Unexpected box: %s", qPrintable(what));
  };

  const std::vector<Box>& Boxes() const { return boxes_; }
  // Texts of the boxes of one kind, in order.
  QStringList Texts(Kind kind) const {
    QStringList texts;
    for (const Box& b : boxes_) {
      if (b.kind == kind) texts << b.text;
    }
    return texts;
  }
  void Clear() { boxes_.clear(); }

  void Inform(const QString& text, const QString& caption) override { Record({Kind::Inform, text, caption}); }

  bool Confirm(const QString& text, const QString& caption) override {
    Record({Kind::Confirm, text, caption});
    if (confirmAnswers.empty()) {
      onUnexpected(QStringLiteral("confirmation \"%1\"").arg(text));
      return false;
    }
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
  }

  // Recorded as a confirmation whose field is the check box's text; answered at once from
  // confirmAnswers, checked from checkAnswers (unchecked when none is left).
  void Ask(const QString& text, const QString& caption, const QString& check,
           std::function<void(bool yes, bool checked)> answer) override {
    Record({Kind::Confirm, text, caption, check});
    if (confirmAnswers.empty()) {
      onUnexpected(QStringLiteral("question \"%1\"").arg(text));
      return;
    }
    const bool yes = confirmAnswers.front();
    confirmAnswers.pop_front();
    bool checked = false;
    if (!checkAnswers.empty()) {
      checked = checkAnswers.front();
      checkAnswers.pop_front();
    }
    answer(yes, checked);
  }
  std::deque<bool> checkAnswers;

  void Withdraw(const QString& text) override { withdrawn << text; }
  // The questions withdrawn, in order.
  QStringList withdrawn;

  std::optional<QString> Input(const QString& caption, const QString& prompt, const QString& initial) override {
    Record({Kind::Input, prompt, caption, initial});
    return Next(inputAnswers, QStringLiteral("input box \"%1\"").arg(prompt));
  }

  void ShowError(const QString& text) override { Record({Kind::Error, text, QString()}); }

  // The box's text is the filter, its field the suggested path.
  std::optional<QString> ChooseFile(bool, const QString& caption, const QString& suggested,
                                    const QString& filter) override {
    Record({Kind::File, filter, caption, suggested});
    return Next(fileAnswers, QStringLiteral("file dialog \"%1\"").arg(caption));
  }

  // The box's text is the prompt, its field the items joined by line ends.
  std::optional<int> Choose(const QString& caption, const QString& prompt, const QStringList& items) override {
    Record({Kind::Choose, prompt, caption, items.join('\n')});
    return Next(chooseAnswers, QStringLiteral("choice \"%1\"").arg(prompt));
  }

 private:
  void Record(const Box& box) {
    boxes_.push_back(box);
    if (onShow) onShow(box);
  }

  template <class T>
  std::optional<T> Next(std::deque<std::optional<T>>& answers, const QString& what) {
    if (answers.empty()) {
      onUnexpected(what);
      return std::nullopt;
    }
    // No optional is copied: a copy of an empty one makes GCC 12 warn that its string
    // might be read uninitialised.
    const bool given = answers.front().has_value();
    T answer = given ? std::move(*answers.front()) : T();
    answers.pop_front();
    if (!given) return std::nullopt;
    return answer;
  }

  std::vector<Box> boxes_;
};

}  // namespace tabulim
