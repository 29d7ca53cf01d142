/*
 * Sends state messages to the service manager over the Unix datagram socket named in
 * NOTIFY_SOCKET, following systemd's notify protocol. FromEnvironment reads the socket name and
 * the watchdog interval, the constructor opens the socket, and Send delivers one message per call.
 * The object owns the descriptor, and moving hands it over.
 */
#include "service_notifier.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tabulim::server {

ServiceNotifier ServiceNotifier::FromEnvironment(const QProcessEnvironment& environment, long long pid) {
  const QByteArray socketName = environment.value(QStringLiteral("NOTIFY_SOCKET")).toLocal8Bit();
  if (socketName.isEmpty()) return {};
  std::int64_t watchdogUs = 0;
  bool ok = false;
  const qlonglong usec = environment.value(QStringLiteral("WATCHDOG_USEC")).toLongLong(&ok);
  if (ok && usec > 0) watchdogUs = usec;
  const QString forPid = environment.value(QStringLiteral("WATCHDOG_PID"));
  // A WATCHDOG_PID naming another process means the watchdog is not meant for this one;
  // notifications still work.
  if (!forPid.isEmpty() && forPid.toLongLong() != pid) watchdogUs = 0;
  return ServiceNotifier(socketName, watchdogUs);
}

ServiceNotifier::ServiceNotifier(QByteArray socketName, std::int64_t watchdogUs)
    : socketName_(std::move(socketName)), watchdogUs_(watchdogUs) {
  const bool named = socketName_.startsWith('/') || socketName_.startsWith('@');
  // The name must be shorter than sun_path, which keeps the copy in Send within bounds and leaves
  // a final zero byte.
  if (!named || static_cast<std::size_t>(socketName_.size()) >= sizeof(sockaddr_un::sun_path)) {
    socketName_.clear();
    watchdogUs_ = 0;
    return;
  }
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

ServiceNotifier::~ServiceNotifier() {
  if (fd_ >= 0) close(fd_);
}

// Leaves -1 behind, so the source's destructor does not close the descriptor now held here.
ServiceNotifier::ServiceNotifier(ServiceNotifier&& other) noexcept
    : socketName_(std::exchange(other.socketName_, {})),
      watchdogUs_(std::exchange(other.watchdogUs_, 0)),
      fd_(std::exchange(other.fd_, -1)) {}

ServiceNotifier& ServiceNotifier::operator=(ServiceNotifier&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    socketName_ = std::exchange(other.socketName_, {});
    watchdogUs_ = std::exchange(other.watchdogUs_, 0);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool ServiceNotifier::Send(const QByteArray& state) const {
  if (fd_ < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketName_.constData(), static_cast<std::size_t>(socketName_.size()));
  if (address.sun_path[0] == '@') address.sun_path[0] = '\0';  // an abstract name
  // The length covers just the name, because in an abstract name trailing zero bytes would count
  // as part of it.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + std::size_t(socketName_.size()));
  const ssize_t sent = sendto(fd_, state.constData(), std::size_t(state.size()), MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&address), length);
  return sent == state.size();
}

}  // namespace tabulim::server
