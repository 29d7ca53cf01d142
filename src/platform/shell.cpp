#include "platform/shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace tabulim {

bool DesktopShell::Open(const QUrl& url) { return Open(url, {}); }

bool DesktopShell::Open(const QUrl& url, std::function<void(bool opened)> finished) {
  // Addresses may come from the matchmaking server: only web pages and local files.
  const QString scheme = url.scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("file"))
    return false;
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return QDesktopServices::openUrl(url);
  // Run by hand: its exit status tells whether anything could open the address (no browser
  // installed), which QDesktopServices drops. Not parented: a browser it waits for outlives
  // the program, and the process object goes when it ends.
  auto* process = new QProcess;
  process->setProgram(opener);
  process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process, [process, finished](int code, QProcess::ExitStatus status) {
    if (finished) finished(code == 0 && status == QProcess::NormalExit);
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, finished](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    if (finished) finished(false);
    process->deleteLater();
  });
  process->start();
  return true;
}

}  // namespace tabulim
