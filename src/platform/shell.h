#pragma once
// Opening a local file or a web address with the desktop's handler.

#include <QUrl>

namespace tabulim {

class Shell {
 public:
  virtual ~Shell() = default;
  // False when nothing could be started for it (no handler, or an address refused).
  virtual bool Open(const QUrl& url) = 0;
};

// Opens only http, https and file addresses; anything else is ignored.
class DesktopShell final : public Shell {
 public:
  bool Open(const QUrl& url) override;
};

}  // namespace tabulim
