#pragma once
// Tells the service manager how the process is: ready, still alive (its watchdog) and
// stopping. The manager's datagram protocol is a line per state on a unix socket named in
// NOTIFY_SOCKET; written here in a few lines rather than linking a library for it.

#include <QByteArray>
#include <QProcessEnvironment>

#include <cstdint>

namespace tabulim::server {

class ServiceNotifier {
 public:
  // From NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID (a watchdog meant for another
  // process is not ours); inactive without NOTIFY_SOCKET.
  static ServiceNotifier FromEnvironment(const QProcessEnvironment& environment, long long pid);

  ServiceNotifier() = default;
  // A path, or an abstract name written with a leading '@'.
  ServiceNotifier(QByteArray socketName, std::int64_t watchdogUs);
  ~ServiceNotifier();
  ServiceNotifier(ServiceNotifier&& other) noexcept;
  ServiceNotifier& operator=(ServiceNotifier&& other) noexcept;
  ServiceNotifier(const ServiceNotifier&) = delete;
  ServiceNotifier& operator=(const ServiceNotifier&) = delete;

  bool Active() const { return !socketName_.isEmpty(); }
  // The manager's bound between pings, in microseconds; 0 without a watchdog.
  std::int64_t WatchdogUs() const { return watchdogUs_; }
  // How often to ping: half the bound, as the manager advises.
  int PingIntervalMs() const { return static_cast<int>(watchdogUs_ / 2000); }

  // Sends "KEY=value" lines; false when inactive or the datagram was not taken.
  bool Send(const QByteArray& state) const;

 private:
  QByteArray socketName_;
  std::int64_t watchdogUs_ = 0;
  int fd_ = -1;
};

}  // namespace tabulim::server
