#pragma once
// An error that ends the action in progress and reaches the user through the standard
// error box (see RunGuarded), never ending the program.

#include <QString>

#include <stdexcept>

namespace tabulim {

class TabulimError : public std::runtime_error {
 public:
  explicit TabulimError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

}  // namespace tabulim
