/*
 * Builds the whole line in memory, then hands it to stderr in one write and flushes at once.
 */
#include "server_log.h"

#include <QDateTime>

#include <cstdio>

namespace tabulim::server {

void LogLine(const QString& text) {
  const QByteArray line =
      QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' ' + text.toUtf8() + '\n';
  std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
  std::fflush(stderr);
}

}  // namespace tabulim::server
