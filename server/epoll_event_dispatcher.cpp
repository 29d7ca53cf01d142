/*
 * Runs Qt's event loop over one epoll descriptor, an eventfd and a list of timers. Registering or
 * unregistering a notifier edits watched_, and Update carries the result to the kernel. A turn in
 * processEvents delivers posted events, waits no longer than the nearest timer, activates the
 * notifiers of ready descriptors and then fires due timers. Handlers may change watched_ and
 * timers_ while a turn runs, so entries are looked up afresh around each delivery.
 */
#include "epoll_event_dispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tabulim::server {
namespace {

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Descriptors beyond this many stay ready in epoll and come with a later turn: of 300, 44 are left
// over.
constexpr int kEventsPerTurn = 256;

}  // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject* parent) : QAbstractEventDispatcher(parent) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_ >= 0 && wake_ >= 0) {
    epoll_event e{};
    e.events = EPOLLIN;
    // The upper half stays 0, while socket registrations count their generations from 1;
    // processEvents tells the wake-up by that.
    e.data.u64 = static_cast<std::uint64_t>(wake_);
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
  }
}

EpollEventDispatcher::~EpollEventDispatcher() {
  if (wake_ >= 0) close(wake_);
  if (epoll_ >= 0) close(epoll_);
}

void EpollEventDispatcher::Update(int fd) {
  const auto it = watched_.find(fd);
  std::uint32_t events = 0;
  if (it != watched_.end()) {
    if (it->second.read) events |= EPOLLIN;
    if (it->second.write) events |= EPOLLOUT;
    if (it->second.exception) events |= EPOLLPRI;
  }
  if (events == 0) {
    // Erased so that the next notifier on this number starts a new generation, and events already
    // fetched for the old one no longer match.
    if (it != watched_.end()) watched_.erase(it);
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);  // already gone with a closed descriptor
    return;
  }
  epoll_event e{};
  e.events = events;
  // Generation 3 on descriptor 7 packs to 0x0000000300000007; processEvents splits it again.
  e.data.u64 = (std::uint64_t{it->second.generation} << 32) | static_cast<std::uint32_t>(fd);
  // The descriptor may be new under an old number: epoll forgets one that is closed.
  if (epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &e) != 0 && errno == ENOENT) epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
  const int fd = static_cast<int>(notifier->socket());
  const auto [it, added] = watched_.try_emplace(fd);
  Watched& w = it->second;
  // A second notifier on a watched descriptor keeps the generation, so events already fetched
  // still match.
  if (added) w.generation = ++generations_;
  switch (notifier->type()) {
    case QSocketNotifier::Read: w.read = notifier; break;
    case QSocketNotifier::Write: w.write = notifier; break;
    case QSocketNotifier::Exception: w.exception = notifier; break;
  }
  Update(fd);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
  const int fd = static_cast<int>(notifier->socket());
  const auto it = watched_.find(fd);
  if (it == watched_.end()) return;
  for (QSocketNotifier** slot : {&it->second.read, &it->second.write, &it->second.exception}) {
    // Compared by pointer: a notifier already replaced in its slot does not clear its successor.
    if (*slot == notifier) *slot = nullptr;
  }
  Update(fd);
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) {
  timers_.push_back(Timer{timerId, interval, timerType, object, NowMs() + interval, false});
}

bool EpollEventDispatcher::unregisterTimer(int timerId) {
  const auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == timerId; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

bool EpollEventDispatcher::unregisterTimers(QObject* object) {
  const auto before = timers_.size();
  std::erase_if(timers_, [&](const Timer& t) { return t.object == object; });
  return timers_.size() != before;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(QObject* object) const {
  QList<TimerInfo> list;
  for (const Timer& t : timers_) {
    if (t.object == object) list.append(TimerInfo(t.id, static_cast<int>(t.intervalMs), t.type));
  }
  return list;
}

int EpollEventDispatcher::remainingTime(int timerId) {
  for (const Timer& t : timers_) {
    if (t.id == timerId) return static_cast<int>(std::max<std::int64_t>(0, t.dueMs - NowMs()));
  }
  return -1;
}

void EpollEventDispatcher::wakeUp() {
  // The eventfd adds these up, so many wake-ups before a turn cost one read.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
}

void EpollEventDispatcher::interrupt() {
  interrupted_ = true;
  wakeUp();
}

int EpollEventDispatcher::NextTimeoutMs() const {
  std::int64_t next = -1;
  for (const Timer& t : timers_) {
    // A running timer is skipped, or a nested loop inside its handler could wake at once for a
    // timer it may not fire.
    if (!t.running && (next < 0 || t.dueMs < next)) next = t.dueMs;
  }
  if (next < 0) return -1;
  // An overdue timer gives 0. The one-day ceiling keeps the value within int; a wait cut short by
  // it just finds nothing due.
  return static_cast<int>(std::clamp<std::int64_t>(next - NowMs(), 0, 24 * 3600 * 1000));
}

// Ids are gathered first because handlers may add or remove timers, which would invalidate
// iterators. With due 1000 and interval 250, a run at 1100 sets the next to 1250, while one at
// 1400 sets it to 1400.
bool EpollEventDispatcher::FireTimers() {
  const std::int64_t now = NowMs();
  std::vector<int> due;
  for (const Timer& t : timers_) {
    if (!t.running && t.dueMs <= now) due.push_back(t.id);
  }
  for (int id : due) {
    // Each may have been stopped by an earlier one's handler.
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; });
    if (it == timers_.end() || it->running) continue;
    // The next time counts from the due one, unless a whole interval has been missed.
    it->dueMs = std::max<std::int64_t>(it->dueMs + it->intervalMs, now);
    it->running = true;
    QObject* object = it->object;
    QTimerEvent event(id);
    QCoreApplication::sendEvent(object, &event);
    it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; });
    if (it != timers_.end()) it->running = false;
  }
  return !due.empty();
}

void EpollEventDispatcher::Activate(QSocketNotifier* notifier) {
  QEvent event(QEvent::SockAct);
  QCoreApplication::sendEvent(notifier, &event);
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
  interrupted_ = false;
  emit awake();
  QCoreApplication::sendPostedEvents();
  if (interrupted_) return false;

  const bool wait = flags.testFlag(QEventLoop::WaitForMoreEvents);
  if (wait) emit aboutToBlock();
  epoll_event events[kEventsPerTurn];
  // A wakeUp since the posted events were sent has left the eventfd readable, so this returns at
  // once. On an error, such as an interrupting signal, n is -1: no socket is handled, but timers
  // still get their turn.
  const int n = epoll_wait(epoll_, events, kEventsPerTurn, wait ? NextTimeoutMs() : 0);
  if (wait) emit awake();
  bool handled = false;
  for (int i = 0; i < n && !interrupted_; ++i) {
    const std::uint64_t data = events[i].data.u64;
    const int fd = static_cast<int>(data & 0xffffffffu);
    const auto generation = static_cast<std::uint32_t>(data >> 32);
    const std::uint32_t ready = events[i].events;
    if (generation == 0 && fd == wake_) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t r = read(wake_, &count, sizeof count);
      continue;
    }
    // The event is not lost: epoll is level-triggered here and reports a descriptor that is still
    // ready on the next turn.
    if (flags.testFlag(QEventLoop::ExcludeSocketNotifiers)) continue;
    // Looked up for each kind: a handler may have removed or replaced the others.
    const auto notifier = [&](QSocketNotifier* Watched::*kind) -> QSocketNotifier* {
      const auto it = watched_.find(fd);
      return it == watched_.end() || it->second.generation != generation ? nullptr : it->second.*kind;
    };
    // epoll reports these two unasked. Passing them to both the read and the write notifier lets
    // the owner meet the error in its next call.
    const bool failed = ready & (EPOLLERR | EPOLLHUP);
    const std::pair<bool, QSocketNotifier * Watched::*> kinds[] = {{(ready & EPOLLPRI) != 0, &Watched::exception},
                                                                   {(ready & EPOLLIN) || failed, &Watched::read},
                                                                   {(ready & EPOLLOUT) || failed, &Watched::write}};
    for (const auto& [isReady, kind] : kinds) {
      QSocketNotifier* s = isReady ? notifier(kind) : nullptr;
      if (!s) continue;
      Activate(s);
      handled = true;
    }
  }
  if (!flags.testFlag(QEventLoop::X11ExcludeTimers) && FireTimers()) handled = true;
  return handled;
}

}  // namespace tabulim::server
