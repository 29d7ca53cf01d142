#include "platform/event_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace tabulim {

bool WaitProcessingEvents(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
  // Wakes the blocking wait below so that `done` is tested again even when the
  // condition changes without an event of ours.
  QTimer tick;
  tick.start(2);
  while (!done()) {
    if (deadline.hasExpired()) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace tabulim
