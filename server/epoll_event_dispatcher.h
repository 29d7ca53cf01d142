#pragma once
// The server's event loop on epoll. Qt's own loops poll every socket on every turn, so
// a relay holding thousands of games spends each turn, for every arrival, walking them
// all; here a turn costs what is ready, not what is open. Timers are few in the server
// (sweeps, heartbeats, deadlines) and are kept in a plain list.

#include <QAbstractEventDispatcher>

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tabulim::server {

class EpollEventDispatcher : public QAbstractEventDispatcher {
  Q_OBJECT
 public:
  explicit EpollEventDispatcher(QObject* parent = nullptr);
  ~EpollEventDispatcher() override;

  // False when the kernel refused the epoll or the wake-up descriptor.
  bool Valid() const { return epoll_ >= 0 && wake_ >= 0; }

  bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
  void registerSocketNotifier(QSocketNotifier* notifier) override;
  void unregisterSocketNotifier(QSocketNotifier* notifier) override;
  void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) override;
  bool unregisterTimer(int timerId) override;
  bool unregisterTimers(QObject* object) override;
  QList<TimerInfo> registeredTimers(QObject* object) const override;
  int remainingTime(int timerId) override;
  void wakeUp() override;
  void interrupt() override;

 private:
  struct Watched {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
    QSocketNotifier* exception = nullptr;
    // Tells an event for this descriptor from one for an earlier descriptor of the same
    // number, closed by a handler earlier in the same turn.
    std::uint32_t generation = 0;
  };
  struct Timer {
    int id = 0;
    qint64 intervalMs = 0;
    Qt::TimerType type = Qt::CoarseTimer;
    QObject* object = nullptr;
    std::int64_t dueMs = 0;
    bool running = false;  // its event is being delivered: not fired again meanwhile
  };
  void Update(int fd);
  // Milliseconds to the next timer, -1 with none.
  int NextTimeoutMs() const;
  bool FireTimers();
  void Activate(QSocketNotifier* notifier);

  int epoll_ = -1;
  int wake_ = -1;  // an eventfd: posted events and interrupts from any thread
  std::atomic<bool> interrupted_ = false;
  std::unordered_map<int, Watched> watched_;
  std::uint32_t generations_ = 0;
  std::vector<Timer> timers_;
};

}  // namespace tabulim::server
