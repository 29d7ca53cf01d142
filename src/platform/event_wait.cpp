#include "platform/event_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace tabulim {

bool WaitProcessingEvents(const std::function<bool()>& done, int timeoutMs) {
  const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
  // The blocking wait below ends at the next event: a change made by an event, a wake
  // posted by another thread, or this timer at the deadline.
  QTimer end;
  end.setSingleShot(true);
  end.setTimerType(Qt::PreciseTimer);
  while (!done()) {
    if (deadline.hasExpired()) return done();
    if (!deadline.isForever() && !end.isActive()) end.start(std::max<qint64>(1, deadline.remainingTime()));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void WaitForEvents(int timeoutMs) {
  QTimer end;
  end.setSingleShot(true);
  end.setTimerType(Qt::PreciseTimer);
  end.start(std::max(0, timeoutMs));
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void WakeEventWaits() {
  // A wake of the dispatcher rather than a posted event: no allocation shared with the
  // GUI thread's own posts, and a wake that comes before the wait still ends it.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread())) dispatcher->wakeUp();
  }
}

void ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace tabulim
