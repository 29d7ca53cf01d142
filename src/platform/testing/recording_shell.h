#pragma once
// A shell for tests: opens nothing, remembers every address.

#include "platform/shell.h"

#include <QList>

namespace tabulim {

class RecordingShell final : public Shell {
 public:
  void Open(const QUrl& url) override { opened_.append(url); }
  const QList<QUrl>& Opened() const { return opened_; }
  void Clear() { opened_.clear(); }

 private:
  QList<QUrl> opened_;
};

}  // namespace tabulim
