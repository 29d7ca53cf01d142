#pragma once
// Opening a local file or a web address with the desktop's handler.

#include <QUrl>

#include <functional>

namespace tabulim {

class Shell {
 public:
  virtual ~Shell() = default;
  // False when nothing could be started for it (no handler, or an address refused).
  virtual bool Open(const QUrl& url) = 0;
  // As above; `finished`, when the started handler ends, says whether it found something to
  // open the address with. A handler that keeps running (a browser it waits for) never ends.
  virtual bool Open(const QUrl& url, std::function<void(bool opened)> finished) = 0;
};

// Opens only http, https and file addresses; anything else is ignored.
class DesktopShell final : public Shell {
 public:
  bool Open(const QUrl& url) override;
  bool Open(const QUrl& url, std::function<void(bool opened)> finished) override;
};

}  // namespace tabulim
