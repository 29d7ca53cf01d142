#pragma once
// A shell for tests: opens nothing, remembers every address.

#include "platform/shell.h"

#include <QCoreApplication>
#include <QList>

namespace tabulim {

class RecordingShell final : public Shell {
 public:
  bool Open(const QUrl& url) override { return Open(url, {}); }
  bool Open(const QUrl& url, std::function<void(bool opened)> finished) override {
    opened_.append(url);
    // The handler's report comes later, from the event loop, as a real one's does.
    if (opens && finished)
      QMetaObject::invokeMethod(
          qApp,
          [this, finished, found = handlerFinds] {
            finished(found);
            ++reports;
          },
          Qt::QueuedConnection);
    return opens;
  }
  // What Open answers: false stands for a desktop with no handler.
  bool opens = true;
  // What the started handler reports: false stands for one with nothing to open the address.
  bool handlerFinds = true;
  // Reports handed back so far.
  int reports = 0;
  const QList<QUrl>& Opened() const { return opened_; }
  void Clear() { opened_.clear(); }

 private:
  QList<QUrl> opened_;
};

}  // namespace tabulim
