#pragma once
// Socket options for long-lived connections: keep-alive probes after a minute of
// silence and a bound on unacknowledged data, so that a peer that vanished without
// closing is noticed in about a minute and a half.

class QTcpSocket;

namespace tabulim::server {

void DetectDeadPeers(QTcpSocket& socket);

// Milliseconds of the monotonic clock, the time base of every deadline here.
long long NowMs();

}  // namespace tabulim::server
