/*
 * Turns on TCP keep-alive through Qt, then sets the probe timing on the raw descriptor; a second
 * function reads the monotonic clock.
 */
#include "socket_tuning.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tabulim::server {

void DetectDeadPeers(QTcpSocket& socket) {
  socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  const int fd = static_cast<int>(socket.socketDescriptor());
  if (fd < 0) return;
  // An idle minute plus 3 probes 10 s apart makes 90 s, equal to the 90000 ms limit that applies
  // while sent data awaits acknowledgement.
  const int idle = 60;
  const int interval = 10;
  const int count = 3;
  const unsigned int userTimeoutMs = 90000;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
}

long long NowMs() { return QDeadlineTimer::current().deadline(); }

}  // namespace tabulim::server
