#include "platform/shell.h"

#include <QDesktopServices>

namespace tabulim {

bool DesktopShell::Open(const QUrl& url) {
  // Addresses may come from the matchmaking server: only web pages and local files.
  const QString scheme = url.scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("file"))
    return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace tabulim
