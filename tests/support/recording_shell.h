#pragma once
// A shell for tests: opens nothing, remembers every address.

#include "platform/shell.h"

#include <QList>

namespace tabulim {

class RecordingShell final : public Shell {
 public:
  bool Open(const QUrl& url) override {
    opened_.append(url);
    return opens;
  }
  // What Open answers: false stands for a desktop with no handler.
  bool opens = true;
  const QList<QUrl>& Opened() const { return opened_; }
  void Clear() { opened_.clear(); }

 private:
  QList<QUrl> opened_;
};

}  // namespace tabulim
