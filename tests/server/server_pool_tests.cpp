// Several server processes on one real Redis: two HTTP instances and two relays as
// separate processes. Players who ask either HTTP instance meet on one relay; a relay
// that dies or falls silent leaves the pool; a stalled Redis holds up no relayed game,
// and list requests are told to try again within a second.

#include "server_process.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace tabulim::server::testing {
namespace {

QByteArray ModeTarget(const QByteArray& name) { return LobbyTarget("Server", name, "&versao=5.9.1&compatibilidade=4"); }

class Pool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(redis_.Running()) << redis_.Error().toStdString();
    for (int i = 0; i < 2; ++i) {
      http_.push_back(Start({"--no-relay"}));
      relays_.push_back(Start({"--relay-only"}));
    }
    for (const auto& s : http_) ASSERT_TRUE(s->Running()) << s->Log().constData();
    for (const auto& s : relays_) ASSERT_TRUE(s->Running()) << s->Log().constData();
    // Each relay registers at its start. Asking the mode would send a player there, who
    // would never come: Redis is asked instead.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && RelaysInPool() != ":2\r\n") QThread::msleep(50);
    ASSERT_EQ(RelaysInPool(), ":2\r\n") << "the relays did not register within 5 s";
  }

  // Redis's own answer, as sent on the wire.
  QByteArray RelaysInPool() const {
    RawClient r;
    return r.Connect(redis_.Port()) && r.Send("SCARD tabulim:relays\r\n") ? r.ReadSome() : QByteArray();
  }

  void TearDown() override {
    // A stopped process neither ends nor lets its children be reaped.
    ::kill(static_cast<pid_t>(redis_.Pid()), SIGCONT);
    for (const auto& s : relays_) ::kill(static_cast<pid_t>(s->Pid()), SIGCONT);
  }

  std::unique_ptr<ServerProcess> Start(QStringList args) {
    args << QStringLiteral("--store") << redis_.Url();
    return std::make_unique<ServerProcess>(args);
  }

  // The relay port the mode reply names for a new player, 0 for none.
  quint16 ModeRelay(const ServerProcess& http) {
    const QByteArray name = "Sonda" + QByteArray::number(++probes_);
    const QList<QByteArray> fields = HttpGet(http.HttpPort(), ModeTarget(name)).body.split('#');
    if (fields.size() != 3 || fields[0] != "IPSERVER" || fields[1] != "127.0.0.1") return 0;
    return static_cast<quint16>(fields[2].toUInt());
  }

  // Waits until the mode reply names only `relay`, asking again and again.
  bool WaitUntilOnlyNamed(const ServerProcess& http, quint16 relay, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    int inARow = 0;
    while (!deadline.hasExpired()) {
      inARow = ModeRelay(http) == relay ? inARow + 1 : 0;
      if (inARow == 4) return true;
      QThread::msleep(100);
    }
    return false;
  }

  RedisProcess redis_;
  int probes_ = 0;
  std::vector<std::unique_ptr<ServerProcess>> http_;
  std::vector<std::unique_ptr<ServerProcess>> relays_;
};

struct Player {
  explicit Player(QByteArray name) : name(name), nick("Nick:" + name + "|||5") {}
  QByteArray name;
  QByteArray nick;
  quint16 relay = 0;
  RawClient socket;
};

// Asks the mode at the instance, then goes to the relay it names with its nick message.
void Arrive(const ServerProcess& http, Player& p) {
  const QList<QByteArray> fields = HttpGet(http.HttpPort(), ModeTarget(p.name)).body.split('#');
  ASSERT_EQ(fields.size(), 3);
  ASSERT_EQ(fields[0], "IPSERVER");
  p.relay = static_cast<quint16>(fields[2].toUInt());
  ASSERT_TRUE(p.socket.Connect(p.relay)) << "relay " << p.relay << " named but not reachable";
  ASSERT_TRUE(p.socket.Send(p.nick));
}

// The earlier player hears the later one's nick message: they were paired.
void ExpectMet(Player& first, Player& second) {
  EXPECT_EQ(first.relay, second.relay);
  EXPECT_EQ(first.socket.ReadExactly(second.nick.size()), second.nick) << "the two players did not meet";
}

void ExpectRelays(Player& a, Player& b, const QByteArray& message) {
  ASSERT_TRUE(a.socket.Send(message));
  EXPECT_EQ(b.socket.ReadExactly(message.size()), message) << "relayed message lost";
}

TEST_F(Pool, PlayersAskingEitherInstanceMeetAndPairsSpreadOverTheRelays) {
  std::vector<std::unique_ptr<Player>> held;
  QSet<quint16> used;
  for (int i = 0; i < 12; ++i) {
    auto a = std::make_unique<Player>("A" + QByteArray::number(i));
    auto b = std::make_unique<Player>("B" + QByteArray::number(i));
    const ServerProcess& first = *http_[i % 2];
    const ServerProcess& second = *http_[(i / 2 + 1) % 2];  // the same instance or the other, in turn
    if (i % 3 == 0) {
      // Both ask before either reaches the relay.
      const QList<QByteArray> modeA = HttpGet(first.HttpPort(), ModeTarget(a->name)).body.split('#');
      ASSERT_NO_FATAL_FAILURE(Arrive(second, *b));
      ASSERT_EQ(modeA.size(), 3);
      a->relay = static_cast<quint16>(modeA[2].toUInt());
      ASSERT_TRUE(a->socket.Connect(a->relay) && a->socket.Send(a->nick));
      ExpectMet(*b, *a);
    } else {
      // A player who asks twice (the game asks again after a reply it did not take) is
      // still one player on its way.
      if (i % 3 == 1) HttpGet(second.HttpPort(), ModeTarget(a->name));
      ASSERT_NO_FATAL_FAILURE(Arrive(first, *a));
      ASSERT_NO_FATAL_FAILURE(Arrive(second, *b));
      ExpectMet(*a, *b);
    }
    ExpectRelays(*a, *b, "Jogada:>:>:" + QByteArray::number(i) + "(/)1");
    used.insert(a->relay);
    held.push_back(std::move(a));
    held.push_back(std::move(b));
  }
  EXPECT_EQ(used.size(), 2) << "every pair went to one relay while the other was as free";
}

TEST_F(Pool, ARelayKilledEndsItsGamesAndNewPlayersGoToTheOther) {
  // A pair on each relay: the pool hands the second pair to the less loaded relay.
  Player a1("A1"), b1("B1"), a2("A2"), b2("B2");
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[0], a1));
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[1], b1));
  ExpectMet(a1, b1);
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[1], a2));
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[0], b2));
  ExpectMet(a2, b2);
  ASSERT_NE(a1.relay, a2.relay);

  const int victim = relays_[0]->RelayPort() == a1.relay ? 0 : 1;
  const quint16 survivor = relays_[1 - victim]->RelayPort();
  ::kill(static_cast<pid_t>(relays_[victim]->Pid()), SIGKILL);
  Player& leftA = a1.relay == survivor ? a2 : a1;
  Player& leftB = a1.relay == survivor ? b2 : b1;
  EXPECT_TRUE(leftA.socket.WaitClosed(3000)) << "the killed relay's players were not told";
  EXPECT_TRUE(leftB.socket.WaitClosed(3000)) << "the killed relay's players were not told";
  Player& stayA = a1.relay == survivor ? a1 : a2;
  Player& stayB = a1.relay == survivor ? b1 : b2;
  ExpectRelays(stayA, stayB, "mensagem:ainda aqui");

  EXPECT_TRUE(WaitUntilOnlyNamed(*http_[0], survivor, 10000)) << "the killed relay stayed in the pool past 10 s";
  Player c("C"), d("D");
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[0], c));
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[1], d));
  EXPECT_EQ(c.relay, survivor);
  ExpectMet(c, d);
}

TEST_F(Pool, ARelayWhoseHeartbeatStopsLeavesThePoolAndComesBack) {
  const pid_t silent = static_cast<pid_t>(relays_[1]->Pid());
  ::kill(silent, SIGSTOP);
  EXPECT_TRUE(WaitUntilOnlyNamed(*http_[1], relays_[0]->RelayPort(), 10000))
      << "a relay silent for 10 s was still named";
  ::kill(silent, SIGCONT);
  const QDeadlineTimer deadline(10000);
  bool back = false;
  while (!back && !deadline.hasExpired()) {
    back = ModeRelay(*http_[0]) == relays_[1]->RelayPort();
    QThread::msleep(100);
  }
  EXPECT_TRUE(back) << "the relay did not rejoin the pool after its heartbeat came back";
}

TEST_F(Pool, TwoPlayersLeftAloneOnTwoRelaysAreBridged) {
  // A player sent to a relay who never comes: the next player goes there, the one after
  // to the other relay, and each waits alone.
  HttpGet(http_[0]->HttpPort(), ModeTarget("Fantasma"));
  Player c("C"), d("D");
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[1], c));
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[0], d));
  ASSERT_NE(c.relay, d.relay) << "the case to mend did not arise";
  // c's relay sees d alone on the other and connects c there, where d is the earlier.
  EXPECT_EQ(d.socket.ReadExactly(c.nick.size(), 15000), c.nick) << "the two lone players were not brought together";
  EXPECT_TRUE(c.socket.ReadSome(200).isEmpty()) << "the later player heard a nick message";
  ExpectRelays(d, c, "Config:D(#!)1(#!)4(#!)5(#!)A");
  ExpectRelays(c, d, "Conectado");
  c.socket.Socket().disconnectFromHost();
  EXPECT_TRUE(d.socket.WaitClosed(3000)) << "leaving did not cross the bridge";
}

TEST_F(Pool, ARelayStoppedCleanlyLeavesThePoolBeforeItEnds) {
  const quint16 stays = relays_[0]->RelayPort();
  EXPECT_EQ(relays_[1]->Stop(SIGTERM), 0);
  EXPECT_EQ(RelaysInPool(), ":1\r\n");
  Player a("A"), b("B");
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[1], a));
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[0], b));
  EXPECT_EQ(a.relay, stays);
  ExpectMet(a, b);
}

TEST_F(Pool, AStalledRedisHoldsUpNoGameAndListRequestsAreToldToTryAgainWithinASecond) {
  constexpr int kPairs = 4;
  std::vector<std::unique_ptr<Player>> players;
  for (int i = 0; i < kPairs; ++i) {
    players.push_back(std::make_unique<Player>("A" + QByteArray::number(i)));
    players.push_back(std::make_unique<Player>("B" + QByteArray::number(i)));
    ASSERT_NO_FATAL_FAILURE(Arrive(*http_[i % 2], *players[2 * i]));
    ASSERT_NO_FATAL_FAILURE(Arrive(*http_[(i + 1) % 2], *players[2 * i + 1]));
    ExpectMet(*players[2 * i], *players[2 * i + 1]);
  }
  const QByteArray list = ListTarget("Adicionar", "Ana", 2001);
  EXPECT_TRUE(HttpGet(http_[0]->HttpPort(), list).body.startsWith("Lista"));

  ASSERT_EQ(::kill(static_cast<pid_t>(redis_.Pid()), SIGSTOP), 0);
  // Long enough for the relays' heartbeats and the instances' housekeeping to have met
  // the stall, and past the bound of any command that was in flight.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kPairs; ++i) {
      const QByteArray move = "Jogada:>:>:" + QByteArray::number(round * 10 + i) + "(/)1";
      ExpectRelays(*players[2 * i], *players[2 * i + 1], move);
      ExpectRelays(*players[2 * i + 1], *players[2 * i], "mensagem:" + move);
    }
    for (const auto& http : http_) {
      QElapsedTimer clock;
      clock.start();
      const HttpResult r = HttpGet(http->HttpPort(), ListTarget(round % 2 ? "" : "Atualizar", "Bia", 2002), 1000);
      EXPECT_EQ(r.body, "Tentar Novamente") << "round " << round << ", answered in " << clock.elapsed() << " ms";
    }
    QThread::msleep(700);
  }
  // Players still meet on a relay they were sent to before.
  Player late1("L1"), late2("L2");
  ASSERT_TRUE(late1.socket.Connect(players[0]->relay) && late1.socket.Send(late1.nick));
  ASSERT_TRUE(late2.socket.Connect(players[0]->relay) && late2.socket.Send(late2.nick));
  late1.relay = late2.relay = players[0]->relay;
  ExpectMet(late1, late2);

  ASSERT_EQ(::kill(static_cast<pid_t>(redis_.Pid()), SIGCONT), 0);
  for (const auto& http : http_) {
    const QDeadlineTimer deadline(5000);
    QByteArray body;
    while (!deadline.hasExpired() && !body.startsWith("Lista")) {
      body = HttpGet(http->HttpPort(), list).body;
      if (!body.startsWith("Lista")) QThread::msleep(100);
    }
    EXPECT_TRUE(body.startsWith("Lista")) << "no list within 5 s of Redis coming back: " << body.constData();
  }
  Player c("C"), d("D");
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[0], c));
  ASSERT_NO_FATAL_FAILURE(Arrive(*http_[1], d));
  ExpectMet(c, d);
  for (int i = 0; i < kPairs; ++i) ExpectRelays(*players[2 * i], *players[2 * i + 1], "Desisto");
}

TEST(PoolCommandLine, SplitProcessesNeedRedis) {
  for (const char* flag : {"--no-relay", "--relay-only"}) {
    const auto [code, err] = RunServerToEnd({flag});
    EXPECT_EQ(code, 2) << flag;
    EXPECT_TRUE(err.contains("--store redis://")) << err.constData();
  }
  const auto [code, err] = RunServerToEnd({"--no-relay", "--relay-only"});
  EXPECT_EQ(code, 2);
}

}  // namespace
}  // namespace tabulim::server::testing
