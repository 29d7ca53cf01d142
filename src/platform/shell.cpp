#include "platform/shell.h"

#include <QDesktopServices>

namespace tabulim {

void DesktopShell::Open(const QUrl& url) {
  // Addresses may come from the matchmaking server: only web pages and local files.
  const QString scheme = url.scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("file")) return;
  QDesktopServices::openUrl(url);
}

}  // namespace tabulim
