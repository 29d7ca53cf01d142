/*
 * Replaces text without regard to case and cuts the version text down for display.
 */
#include "storage/text_helpers.h"

#include "tabulim_version.h"

namespace tabulim {

QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement) {
  QString out = text;
  // An empty pattern would match between characters, so it is left out.
  return pattern.isEmpty() ? out : out.replace(pattern, replacement, Qt::CaseInsensitive);
}

QString FileVersionText() { return QStringLiteral(TABULIM_FILE_VERSION); }

QString ShownVersionText() { return FileVersionText().section(QLatin1Char('.'), 0, 2); }

}  // namespace tabulim
