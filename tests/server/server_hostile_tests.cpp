// Hostile input against the running server: oversized and malformed requests, floods of
// connections, slow and silent clients, garbage on the relay and clients that never
// read. The server keeps serving the others and its memory stays bounded.

#include "server_process.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tabulim::server::testing {
namespace {

// Under AddressSanitizer freed memory waits in quarantine, so the server's resident size
// no longer tells what it keeps.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeTellsWhatIsKept = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentSizeTellsWhatIsKept = false;
#else
constexpr bool kResidentSizeTellsWhatIsKept = true;
#endif
#else
constexpr bool kResidentSizeTellsWhatIsKept = true;
#endif

// The sanitizer build runs the server several times slower. Every time-out given to the
// server and every bound on how soon it closes a connection are stretched by one factor,
// so that each bound still stays below the time-out it proves the server did not wait for.
#ifndef TABULIM_TIME_SCALE
#define TABULIM_TIME_SCALE 1
#endif
constexpr int kTimeScale = TABULIM_TIME_SCALE;
int Ms(int ms) { return ms * kTimeScale; }
QStringList RequestTimeout(int seconds) {
  return {QStringLiteral("--request-timeout"), QString::number(seconds * kTimeScale)};
}

const QByteArray kGetIp = "/html/listarusuarios.php?getip=getip";

// More connections than the server keeps (2048, fewer where descriptors are scarce),
// within what this process may open.
int FloodSize() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<int>(std::min<rlim_t>(2200, limit.rlim_cur - 300));
}

bool StillServes(const ServerProcess& s) { return HttpGet(s.HttpPort(), kGetIp, Ms(3000)).body == "I_P##127.0.0.1##"; }

TEST(HostileHttp, RefusesOversizedAndMalformedRequestsAndServesOn) {
  ServerProcess s(RequestTimeout(10));
  ASSERT_TRUE(s.Running());
  const QByteArray longTarget = kGetIp + "&x=" + QByteArray(5000, 'a');
  QByteArray manyFields = "GET " + kGetIp + " HTTP/1.1\r\n";
  for (int i = 0; i < 100; ++i) manyFields += "X-" + QByteArray::number(i) + ": 1\r\n";
  struct Case {
    QByteArray request;
    const char* status;
  };
  const Case cases[] = {
      {"GET " + longTarget + " HTTP/1.1\r\n\r\n", "HTTP/1.1 414"},
      {"GET " + longTarget, "HTTP/1.1 414"},  // no line end ever comes
      {"GET " + kGetIp + " HTTP/1.1\r\nCookie: " + QByteArray(9000, 'c') + "\r\n\r\n", "HTTP/1.1 431"},
      {manyFields + "\r\n", "HTTP/1.1 431"},
      {QByteArray("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n", 15), "HTTP/1.1 400"},
      {"POST " + kGetIp + " HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 405"},
      {"GET " + kGetIp + " HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 400"},
      {"GET " + kGetIp + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 400"},
  };
  for (const Case& c : cases) {
    const QByteArray reply = SendRaw(s.HttpPort(), c.request, Ms(3000));
    EXPECT_TRUE(reply.startsWith(c.status))
        << c.request.left(50).toStdString() << " -> " << reply.left(40).toStdString();
    EXPECT_TRUE(reply.contains("Connection: close"));
  }
  // Kept connections serve requests one after another, also when sent together.
  const QByteArray one = "GET " + kGetIp + " HTTP/1.1\r\n\r\n";
  const QByteArray replies = SendRaw(s.HttpPort(), one + one + "GET " + kGetIp + " HTTP/1.0\r\n\r\n", Ms(3000));
  EXPECT_EQ(replies.count("I_P##127.0.0.1##"), 3);
  EXPECT_TRUE(StillServes(s));
}

TEST(HostileHttp, AFloodOfIdleOrSlowConnectionsDoesNotLockOthersOut) {
  ServerProcess s(RequestTimeout(1));
  ASSERT_TRUE(s.Running());
  // More idle connections than the server keeps: the oldest idle ones make room.
  std::vector<std::unique_ptr<RawClient>> flood;
  const int floodSize = FloodSize();
  for (int i = 0; i < floodSize; ++i) {
    flood.push_back(std::make_unique<RawClient>());
    ASSERT_TRUE(flood.back()->Connect(s.HttpPort()));
  }
  EXPECT_TRUE(StillServes(s));
  // A client that trickles its head is cut off when its time is up, though it never stops.
  RawClient slow;
  ASSERT_TRUE(slow.Connect(s.HttpPort()));
  const QDeadlineTimer deadline(Ms(3000));
  while (slow.Socket().state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
    slow.Socket().write("X-Slow: 1\r\n");
    slow.Socket().waitForBytesWritten(100);
    EXPECT_TRUE(StillServes(s));
    slow.Socket().waitForDisconnected(150);
  }
  EXPECT_NE(slow.Socket().state(), QAbstractSocket::ConnectedState);
  EXPECT_TRUE(slow.Socket().readAll().isEmpty());
  int closed = 0;
  for (auto& c : flood) closed += c->WaitClosed(Ms(2000)) ? 1 : 0;
  EXPECT_EQ(closed, floodSize);
}

TEST(HostileHttp, AClientThatSendsButNeverReadsIsHeldBack) {
  ServerProcess s(RequestTimeout(2));
  ASSERT_TRUE(s.Running());
  const long before = s.ResidentKb();
  RawClient greedy;
  ASSERT_TRUE(greedy.Connect(s.HttpPort()));
  greedy.Socket().setReadBufferSize(1);  // its receive window closes; the replies back up
  const QByteArray request = "GET " + kGetIp + " HTTP/1.1\r\n\r\n";
  QByteArray burst;
  for (int i = 0; i < 2000; ++i) burst += request;
  for (int i = 0; i < 60; ++i) {
    if (greedy.Socket().bytesToWrite() < 4 * burst.size()) greedy.Socket().write(burst);
    greedy.Socket().waitForBytesWritten(20);
  }
  EXPECT_TRUE(StillServes(s));
  if (kResidentSizeTellsWhatIsKept) {
    EXPECT_LT(s.ResidentKb() - before, 16 * 1024) << "kB held for one client";
  }
}

class HostileRelay : public ::testing::Test {
 protected:
  ServerProcess s{RequestTimeout(1)};

  void ExpectPairing() {
    RawClient a, b;
    ASSERT_TRUE(a.Connect(s.RelayPort()) && a.Send("Nick:Ana|||5"));
    ASSERT_TRUE(b.Connect(s.RelayPort()) && b.Send("Nick:Bia|||5"));
    EXPECT_EQ(a.ReadSome(Ms(3000)), "Nick:Bia|||5");
  }
};

TEST_F(HostileRelay, GarbageSilenceAndFloodsAreClosedWhileOthersPair) {
  ASSERT_TRUE(s.Running());
  const QByteArray garbage[] = {
      QByteArray("\x00\x01\x02\x03\xff", 5),
      "GET / HTTP/1.1\r\n\r\n",
      "Nick:" + QByteArray(4000, 'n'),
      "nick:ana|||5",
  };
  for (const QByteArray& g : garbage) {
    RawClient c;
    ASSERT_TRUE(c.Connect(s.RelayPort()) && c.Send(g));
    EXPECT_TRUE(c.WaitClosed(Ms(500))) << g.left(20).toStdString();
    EXPECT_TRUE(c.ReadSome(10).isEmpty());
  }
  // Silent, half-sent and chattering-while-waiting connections, many of them.
  std::vector<std::unique_ptr<RawClient>> flood;
  for (int i = 0; i < 600; ++i) {
    flood.push_back(std::make_unique<RawClient>());
    ASSERT_TRUE(flood.back()->Connect(s.RelayPort()));
    if (i % 3 == 1) flood.back()->Send("Ni");
  }
  // The nick is the first read, whatever it holds; a message that arrives with it is part
  // of it. So the chatter speaks until a message of its own has closed it.
  RawClient chatter;
  ASSERT_TRUE(chatter.Connect(s.RelayPort()) && chatter.Send("Nick:Chatter|||5"));
  bool closed = false;
  for (const QDeadlineTimer deadline(Ms(5000)); !closed && !deadline.hasExpired();) {
    chatter.Send("mensagem:anybody?");
    closed = chatter.WaitClosed(200);
  }
  EXPECT_TRUE(closed);
  ExpectPairing();
  int floodClosed = 0;
  for (auto& c : flood) floodClosed += c->WaitClosed(Ms(2500)) ? 1 : 0;
  EXPECT_EQ(floodClosed, 600);
  ExpectPairing();
}

TEST_F(HostileRelay, APartnerThatNeverReadsHoldsTheSenderBackAndEndsThePair) {
  ASSERT_TRUE(s.Running());
  const long before = s.ResidentKb();
  RawClient sender, deaf;
  ASSERT_TRUE(sender.Connect(s.RelayPort()) && sender.Send("Nick:Ana|||5"));
  deaf.Socket().setReadBufferSize(1);
  ASSERT_TRUE(deaf.Connect(s.RelayPort()) && deaf.Send("Nick:Surdo|||5"));
  ASSERT_EQ(sender.ReadSome(Ms(3000)), "Nick:Surdo|||5");
  // Push far more than any buffer on the way; the relay must not keep it.
  const QByteArray chunk(256 * 1024, 'z');
  qint64 accepted = 0;
  const QDeadlineTimer deadline(Ms(6000));
  long peakKb = 0;
  while (sender.Socket().state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
    if (sender.Socket().bytesToWrite() < 1024 * 1024) {
      sender.Socket().write(chunk);
      accepted += chunk.size();
    }
    sender.Socket().waitForBytesWritten(100);
    peakKb = std::max(peakKb, s.ResidentKb() - before);
  }
  if (kResidentSizeTellsWhatIsKept) {
    EXPECT_LT(peakKb, 8 * 1024) << "kB held for one pair";
  }
  EXPECT_NE(sender.Socket().state(), QAbstractSocket::ConnectedState) << "the stalled pair was not ended";
  EXPECT_GT(accepted, 2 * 1024 * 1024);
  ExpectPairing();
}

}  // namespace
}  // namespace tabulim::server::testing
