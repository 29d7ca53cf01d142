#pragma once
// Opening a local file or a web address with the desktop's handler.

#include <QUrl>

namespace tabulim {

class Shell {
 public:
  virtual ~Shell() = default;
  // Failures are not reported: a missing handler simply opens nothing.
  virtual void Open(const QUrl& url) = 0;
};

// Opens only http, https and file addresses; anything else is ignored.
class DesktopShell final : public Shell {
 public:
  void Open(const QUrl& url) override;
};

}  // namespace tabulim
