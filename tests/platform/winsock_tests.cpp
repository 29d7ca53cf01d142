// TWinsock between real sockets on loopback.

#include "platform/event_wait.h"
#include "platform/tabulim_error.h"
#include "platform/winsock.h"
#include "platform_test_support.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

namespace tabulim {
namespace {

using testing::App;

// Longest time, in milliseconds, that a wait on a condition may take, so reaching it means
// failure. Waits whose predicate is constantly false pass their own short times and serve as
// pauses during which events still run.
constexpr int kWaitMs = 3000;

// A socket with every event recorded; received text is read as the game does, the
// announced byte count at a time.
struct Peer {
  TWinsock ws;
  int connects = 0;
  int closes = 0;
  int sendCompletes = 0;
  // Starts at a pair no real report can give, so a missing OnSendProgress cannot pass for a
  // finished send such as {17, 0}.
  std::pair<int, int> lastProgress{-1, -1};  // bytes sent, bytes remaining
  QStringList received;
  std::function<void()> afterRead;  // runs inside the arrival handler

  // The handlers capture this, so a Peer has to stay at the address where it was built; a copy or
  // move would leave them counting into the old object.
  Peer() {
    ws.OnConnect = [this](TWinsock&) { ++connects; };
    ws.OnClose = [this](TWinsock&) { ++closes; };
    ws.OnSendComplete = [this](TWinsock&) { ++sendCompletes; };
    ws.OnSendProgress = [this](TWinsock&, int sent, int remaining) { lastProgress = {sent, remaining}; };
    ws.OnDataArrival = [this](TWinsock& s, int bytes) {
      // The text is stored before the hook runs. A message that arrives while afterRead is
      // processing events is therefore appended after the one that triggered it, and received
      // keeps the order of arrival.
      received << s.ReceiveText(bytes);
      if (afterRead) afterRead();
    };
  }
};

// The accepting side as the game wires it: close, then accept inside the request.
void AcceptAll(Peer& server, const std::function<void()>& beforeAccept = {}) {
  // The server is captured by reference and must outlive the handler; beforeAccept is captured by
  // value because the default argument is a temporary.
  server.ws.OnConnectionRequest = [&server, beforeAccept](TWinsock& s, int id) {
    if (beforeAccept) beforeAccept();
    // One control goes from listening to connected, so the listen ends first. The request named by
    // id has to survive this Close for Accept to take it.
    s.Close();
    s.Accept(id);
  };
}

int Listen(Peer& server) {
  // Port 0 lets the system pick a free port, so the real number can be read only after
  // StartListening.
  server.ws.SetLocalPort(0);
  server.ws.StartListening();
  return server.ws.LocalPort();
}

class WinsockTest : public ::testing::Test {
 protected:
  void SetUp() override { App(); }

  // Connects client to server; returns false when the pair did not come up.
  bool Pair(Peer& server, Peer& client) {
    // The server listens from here on, so its OnConnectionRequest must already be set. Both states
    // are awaited because the client can be connected before the server has accepted.
    const int port = Listen(server);
    client.ws.Connect(QStringLiteral("127.0.0.1"), QString::number(port));
    return WaitProcessingEvents([&] { return client.ws.SocketState() == 7 && server.ws.SocketState() == 7; }, kWaitMs);
  }
};

TEST_F(WinsockTest, ConnectAcceptTalkAndClose) {
  Peer server, client;
  AcceptAll(server);
  EXPECT_EQ(server.ws.SocketState(), 0);
  const int port = Listen(server);
  EXPECT_GT(port, 0);
  EXPECT_EQ(server.ws.SocketState(), TWinsock::sckListening);

  client.ws.Connect(QStringLiteral("127.0.0.1"), QString::number(port));
  // Open but not yet connected, as callers test it.
  EXPECT_NE(client.ws.SocketState(), 0);
  // Checked ahead of the first wait, since processing events would let the connection complete and
  // the state reach 7.
  EXPECT_NE(client.ws.SocketState(), 7);
  // The accepting side is watched through its state, because it gets no OnConnect to count.
  ASSERT_TRUE(WaitProcessingEvents([&] { return client.connects == 1 && server.ws.SocketState() == 7; }, kWaitMs));
  EXPECT_EQ(client.ws.SocketState(), 7);
  EXPECT_EQ(server.connects, 0) << "an accepted connection raises no OnConnect";

  client.ws.SendText(QStringLiteral("Nick:Peão|||5|||A"));
  ASSERT_TRUE(WaitProcessingEvents([&] { return !server.received.isEmpty(); }, kWaitMs));
  EXPECT_EQ(server.received, QStringList{QStringLiteral("Nick:Peão|||5|||A")});
  EXPECT_TRUE(WaitProcessingEvents([&] { return client.sendCompletes == 1; }, kWaitMs));
  // "Nick:" is 5 bytes, "Peão" 4, the two "|||" 6, and "5" and "A" 2, which makes 17. In UTF-8 the
  // ã would take two bytes and give 18.
  EXPECT_EQ(client.lastProgress, std::make_pair(17, 0)) << "17 bytes: one a character";

  server.ws.SendText(QStringLiteral("Config:Zé(#!)1(#!)4(#!)5(#!)A"));
  ASSERT_TRUE(WaitProcessingEvents([&] { return !client.received.isEmpty(); }, kWaitMs));
  EXPECT_EQ(client.received, QStringList{QStringLiteral("Config:Zé(#!)1(#!)4(#!)5(#!)A")});

  client.ws.Close();
  EXPECT_EQ(client.ws.SocketState(), 0);
  ASSERT_TRUE(WaitProcessingEvents([&] { return server.closes == 1; }, kWaitMs));
  EXPECT_NE(server.ws.SocketState(), 0) << "open until the owner closes it";
  EXPECT_NE(server.ws.SocketState(), 7);
  server.ws.Close();
  EXPECT_EQ(server.ws.SocketState(), 0);
  // OnClose reports only the other side's closing: the client called Close itself and hears
  // nothing, while the server counted one.
  EXPECT_EQ(client.closes, 0);
}

TEST_F(WinsockTest, TextTravelsAsWindows1252BytesWithoutTerminator) {
  // A plain Qt server stands in for the second Peer so that the bytes themselves are seen; two
  // TWinsock ends could agree on a wrong encoding and still pass.
  QTcpServer raw;
  ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
  Peer client;
  client.ws.Connect(QStringLiteral("127.0.0.1"), QString::number(raw.serverPort()));
  ASSERT_TRUE(WaitProcessingEvents([&] { return raw.hasPendingConnections() && client.connects == 1; }, kWaitMs));
  // The socket is a child of raw, which deletes it, so the test does not.
  QTcpSocket* other = raw.nextPendingConnection();

  client.ws.SendText(QStringLiteral("Peão ç€"));
  // Seven bytes, with ã as E3, ç as E7 and € as 80. UTF-8 would need eleven.
  const QByteArray expected("Pe\xe3o \xe7\x80");
  QByteArray got;
  WaitProcessingEvents(
      [&] {
        got += other->readAll();
        return got.size() >= expected.size();
      },
      kWaitMs);
  // The loop above stops as soon as enough bytes are in. This pause gives a trailing zero byte
  // time to arrive and spoil the comparison.
  WaitProcessingEvents([] { return false; }, 50);
  got += other->readAll();
  EXPECT_EQ(got, expected);

  other->write(QByteArray("mensagem:Ol\xe1 \x80\xe9"));
  ASSERT_TRUE(WaitProcessingEvents([&] { return !client.received.isEmpty(); }, kWaitMs));
  EXPECT_EQ(client.received.join(QString()), QStringLiteral("mensagem:Olá €é"));
}

// The peer speaks first, right on connecting, while the accepting side still processes
// events before it accepts; and a second message comes while a handler waits.
TEST_F(WinsockTest, NoArrivalIsLostAroundWaits) {
  Peer server, client;
  // Replaces the counting handler that Peer installed, so it has to count as well: the server's
  // request handler below waits for connects to reach 1.
  client.ws.OnConnect = [&client](TWinsock& s) {
    ++client.connects;
    s.SendText(QStringLiteral("Nick:Ana|||5|||A"));
  };
  AcceptAll(server, [&client] {
    WaitProcessingEvents([&client] { return client.connects == 1; }, kWaitMs);
    // By now the client has sent its text. The extra 100 ms lets it reach the server's side while
    // the connection is still not accepted, which is when it could get lost.
    WaitProcessingEvents([] { return false; }, 100);
  });
  ASSERT_TRUE(Pair(server, client));
  ASSERT_TRUE(WaitProcessingEvents([&] { return server.received.size() == 1; }, kWaitMs));
  EXPECT_EQ(server.received.front(), QStringLiteral("Nick:Ana|||5|||A"));

  // Like a handler that shows a box: the next message arrives before it returns.
  server.afterRead = [&] {
    server.afterRead = nullptr;
    client.ws.SendText(QStringLiteral("Desiste:OK"));
    WaitProcessingEvents([] { return false; }, 150);
  };
  client.ws.SendText(QStringLiteral("Desisto"));
  // Three in all: the Nick from the first part, "Desisto", and the "Desiste:OK" sent while the
  // handler for "Desisto" was still running.
  ASSERT_TRUE(WaitProcessingEvents([&] { return server.received.size() == 3; }, kWaitMs));
  EXPECT_EQ(server.received.mid(1), (QStringList{QStringLiteral("Desisto"), QStringLiteral("Desiste:OK")}));
}

TEST_F(WinsockTest, FailedConnectsRaiseNothingAndCloseBackToZero) {
  struct Case {
    const char* name;
    QString host;
    QString port;
  };
  // Each case fails at a different step: reaching the port, reading the port's text, resolving the
  // name. The .invalid domain is reserved and never resolves.
  const Case cases[] = {
      {"refused", QStringLiteral("127.0.0.1"), QString::number(testing::FreePort())},
      {"bad port", QStringLiteral("127.0.0.1"), QStringLiteral("porta")},
      {"unknown host", QStringLiteral("tabulim-test.invalid"), QStringLiteral("2001")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Peer client;
    client.ws.Connect(c.host, c.port);
    // The state is the only sign of failure, as neither OnConnect nor OnClose runs; a caller has
    // to look at it and then call Close to get back to 0.
    EXPECT_TRUE(WaitProcessingEvents([&] { return client.ws.SocketState() == TWinsock::sckError; }, kWaitMs));
    EXPECT_EQ(client.connects, 0);
    EXPECT_EQ(client.closes, 0);
    client.ws.Close();
    EXPECT_EQ(client.ws.SocketState(), 0);
  }
}

TEST_F(WinsockTest, RequestNotAcceptedIsDroppedAndTheListenGoesOn) {
  Peer server, first, second;
  int requests = 0;
  // Counts the request and returns without calling Accept, which is what makes the server drop it.
  server.ws.OnConnectionRequest = [&](TWinsock&, int) { ++requests; };
  const int port = Listen(server);
  first.ws.Connect(QStringLiteral("127.0.0.1"), QString::number(port));
  // The dropped client sees a close and not a failed connect, because TCP completes the connection
  // before the request handler decides.
  ASSERT_TRUE(WaitProcessingEvents([&] { return first.closes == 1; }, kWaitMs));
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(server.ws.SocketState(), TWinsock::sckListening);

  // Only the handler changes. StartListening is not called again, so the second client gets in on
  // the same listen.
  AcceptAll(server);
  second.ws.Connect(QStringLiteral("127.0.0.1"), QString::number(port));
  EXPECT_TRUE(WaitProcessingEvents([&] { return second.connects == 1 && server.ws.SocketState() == 7; }, kWaitMs));
}

TEST_F(WinsockTest, ListeningOnATakenPortRaisesAndSendingWhileClosedIsIgnored) {
  Peer first, second;
  const int port = Listen(first);
  second.ws.SetLocalPort(port);
  // The first peer still holds the port. The failed listen must also leave the state at 0, or the
  // owner would take the socket for open.
  EXPECT_THROW(second.ws.StartListening(), TabulimError);
  EXPECT_EQ(second.ws.SocketState(), 0);
  second.ws.SendText(QStringLiteral("Desisto"));
  EXPECT_EQ(second.ws.ReceiveText(10), QString());
}

TEST_F(WinsockTest, LocalAddressIsDottedIPv4) {
  TWinsock ws;
  // Text that is no address parses to a null QHostAddress with an unknown protocol, so the check
  // fails for it as well as for an IPv6 address.
  const QHostAddress address(ws.LocalAddress());
  EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol) << ws.LocalAddress().toStdString();
}

}  // namespace
}  // namespace tabulim
