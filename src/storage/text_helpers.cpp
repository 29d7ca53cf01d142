#include "storage/text_helpers.h"

#include "platform/event_wait.h"
#include "tabulim_version.h"

namespace tabulim {

QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement) {
  QString out = text;
  return pattern.isEmpty() ? out : out.replace(pattern, replacement, Qt::CaseInsensitive);
}

void WaitMs(Clock& clock, int ms) {
  const std::uint32_t start = clock.TickMs();
  for (;;) {
    // One reading per test, so that the time left is the time tested.
    const auto passed = static_cast<std::uint32_t>(clock.TickMs() - start);
    if (passed > static_cast<std::uint32_t>(ms)) return;
    WaitForEvents(clock.RealInterval(static_cast<int>(static_cast<std::uint32_t>(ms) - passed) + 1));
  }
}

QString FileVersionText() { return QStringLiteral(TABULIM_FILE_VERSION); }

QString ShownVersionText() { return FileVersionText().section(QLatin1Char('.'), 0, 2); }

}  // namespace tabulim
