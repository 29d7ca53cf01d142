// The tests' TCP proxy, which the reconnection tests and measurements stand on: it
// passes everything both ways in order, and its network goes, comes back on the same
// port, and falls silent as asked.

#include "support/cut_proxy.h"
#include "support/qt_test_app.h"
#include "support/wait_for.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace tabulim::testing {
namespace {

struct Ends {
  std::unique_ptr<QTcpSocket> game = std::make_unique<QTcpSocket>();
  QTcpSocket* peer = nullptr;  // the target's side, owned by its server
};

// A connection through the proxy to the target's server.
bool Connect(CutProxy& proxy, QTcpServer& target, Ends& e) {
  e.game->connectToHost(QHostAddress::LocalHost, proxy.Port());
  if (!WaitFor([&] { return target.hasPendingConnections(); }, 5000)) return false;
  e.peer = target.nextPendingConnection();
  return WaitFor([&] { return e.game->state() == QAbstractSocket::ConnectedState; }, 5000);
}

QByteArray ReadUntil(QTcpSocket& s, qsizetype n) {
  QByteArray got;
  WaitFor(
      [&] {
        got += s.readAll();
        return got.size() >= n;
      },
      5000);
  return got;
}

bool Closed(QTcpSocket& s) {
  return WaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 5000);
}

TEST(CutProxy, PassesBothWaysInOrderAndTakesTheNetworkAwayAndBack) {
  App();
  QTcpServer target;
  ASSERT_TRUE(target.listen(QHostAddress::LocalHost, 0));
  CutProxy proxy(target.serverPort());
  Ends e;
  ASSERT_TRUE(Connect(proxy, target, e));
  e.game->write("Jogada:>:>:53(/)37");
  EXPECT_EQ(ReadUntil(*e.peer, 18), "Jogada:>:>:53(/)37");
  e.peer->write("Conectado");
  EXPECT_EQ(ReadUntil(*e.game, 9), "Conectado");

  // Silent: nothing passes, nothing closes; then all of it, in order.
  proxy.Stall(true);
  e.game->write("um");
  e.game->flush();
  e.game->write("dois");
  EXPECT_FALSE(WaitFor([&] { return e.peer->bytesAvailable() > 0; }, 300)) << "a stalled proxy let data through";
  proxy.Stall(false);
  EXPECT_EQ(ReadUntil(*e.peer, 6), "umdois");

  // Down: both ends see the cut and a new connection is refused; up again on the port.
  const quint16 port = proxy.Port();
  proxy.Down();
  EXPECT_TRUE(Closed(*e.game));
  EXPECT_TRUE(Closed(*e.peer));
  QTcpSocket refused;
  refused.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_TRUE(Closed(refused)) << "the network was down, yet a connection got through";
  EXPECT_FALSE(target.hasPendingConnections());
  ASSERT_TRUE(proxy.Up());
  EXPECT_EQ(proxy.Port(), port);
  Ends again;
  ASSERT_TRUE(Connect(proxy, target, again));
  again.peer->write("Retomar:OK");
  EXPECT_EQ(ReadUntil(*again.game, 10), "Retomar:OK");
  // An orderly close reaches the other end after what was sent before it.
  again.game->write("Sair");
  again.game->disconnectFromHost();
  EXPECT_EQ(ReadUntil(*again.peer, 4), "Sair");
  EXPECT_TRUE(Closed(*again.peer));
}

}  // namespace
}  // namespace tabulim::testing
