// Several server processes on one real Redis: two HTTP instances and two relays as
// separate processes. Players who ask either HTTP instance meet on one relay; a relay
// that dies or falls silent leaves the pool; a stalled Redis holds up no relayed game,
// and list requests are told to try again within a second. The two holders of a resume
// token meet whichever relays they reach.

#include "server_process.h"

#include <QCryptographicHash>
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

// Redis's own answer to one inline command, as sent on the wire.
QByteArray AskRedis(const RedisProcess& redis, const QByteArray& command) {
  RawClient r;
  return r.Connect(redis.Port()) && r.Send(command + "\r\n") ? r.ReadSome() : QByteArray();
}

// Waits until Redis answers the command so.
bool WaitForRedis(const RedisProcess& redis, const QByteArray& command, const QByteArray& answer, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired() && AskRedis(redis, command) != answer) QThread::msleep(50);
  return AskRedis(redis, command) == answer;
}

// Each relay registers at its start. Asking the mode would send a player there, who
// would never come: Redis is asked instead.
void ExpectRelaysInPool(const RedisProcess& redis, int n) {
  const QByteArray count = ":" + QByteArray::number(n) + "\r\n";
  ASSERT_TRUE(WaitForRedis(redis, "SCARD tabulim:relays", count, 5000)) << "the relays did not register within 5 s";
}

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
    ExpectRelaysInPool(redis_, 2);
  }

  QByteArray RelaysInPool() const { return AskRedis(redis_, "SCARD tabulim:relays"); }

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
    if (fields.size() < 3 || fields[0] != "IPSERVER" || fields[1] != "127.0.0.1") return 0;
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
  ASSERT_GE(fields.size(), 3);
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
      ASSERT_GE(modeA.size(), 3);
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

QByteArray EntryOf(quint16 relay) { return "tabulim:relay:127.0.0.1:" + QByteArray::number(relay); }

// Every mode reply names the other live relays after the chosen one, as spares. A relay's
// entry never has more than 2 s left to live, so one killed outright is out of the pool
// within 2 s; the pool then names it neither as the relay nor as a spare.
TEST_F(Pool, TheModeReplyNamesSparesAndAKilledRelayLeavesThePoolWithinTwoSeconds) {
  const quint16 ports[] = {relays_[0]->RelayPort(), relays_[1]->RelayPort()};
  const QList<QByteArray> mode = HttpGet(http_[0]->HttpPort(), ModeTarget("Ana")).body.split('#');
  ASSERT_EQ(mode.size(), 5);
  EXPECT_EQ(QSet<quint16>({quint16(mode[2].toUInt()), quint16(mode[4].toUInt())}), QSet<quint16>({ports[0], ports[1]}));
  for (int sample = 0; sample < 10; ++sample) {
    for (const quint16 port : ports) {
      const QByteArray ttl = AskRedis(redis_, "PTTL " + EntryOf(port));
      const long long ms = ttl.mid(1).trimmed().toLongLong();
      EXPECT_TRUE(ttl.startsWith(':') && ms > 0 && ms <= 2000)
          << "the entry of " << port << " lives " << ttl.trimmed().constData();
    }
    QThread::msleep(150);
  }
  ::kill(static_cast<pid_t>(relays_[0]->Pid()), SIGKILL);
  EXPECT_TRUE(WaitForRedis(redis_, "EXISTS " + EntryOf(ports[0]), ":0\r\n", 10000))
      << "the killed relay's entry stayed";
  EXPECT_TRUE(WaitUntilOnlyNamed(*http_[1], ports[1], 10000)) << "the killed relay was still named";
  EXPECT_EQ(HttpGet(http_[1]->HttpPort(), ModeTarget("Bia")).body, "IPSERVER#127.0.0.1#" + QByteArray::number(ports[1]))
      << "a spare named that left the pool";
}

// A relay that takes no connections, yet stands in the pool with a player alone there.
QByteArray PlantDeadRelay(const RedisProcess& redis) {
  const QByteArray address = "127.0.0.1:" + QByteArray::number(FreePort());
  AskRedis(redis, "HSET tabulim:relay:" + address + " load 1 waiting 1 seq 1");
  AskRedis(redis, "PEXPIRE tabulim:relay:" + address + " 60000");
  AskRedis(redis, "SADD tabulim:relays " + address);
  return address;
}

// A player alone is bridged to the dead relay the pool names; the bridge fails, and the
// player waits again, in time to meet the next one who comes.
TEST_F(Pool, APlayerWhoseBridgeFailsWaitsAgain) {
  PlantDeadRelay(redis_);
  Player c("C"), d("D");
  c.relay = d.relay = relays_[0]->RelayPort();
  ASSERT_TRUE(c.socket.Connect(c.relay) && c.socket.Send(c.nick));
  const QDeadlineTimer deadline(20000);
  while (!deadline.hasExpired() && !relays_[0]->Log().contains("failed; waiting here again")) QThread::msleep(100);
  ASSERT_TRUE(relays_[0]->Log().contains("failed; waiting here again")) << relays_[0]->Log().constData();
  EXPECT_FALSE(c.socket.WaitClosed(300)) << "the player was ended with the bridge";
  ASSERT_TRUE(d.socket.Connect(d.relay) && d.socket.Send(d.nick));
  ExpectMet(c, d);
  ExpectRelays(d, c, "Config:C(#!)1(#!)4(#!)5(#!)A");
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

// Two relays on one Redis, and the holders of resume tokens who come back to them.
class ResumePool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(redis_.Running()) << redis_.Error().toStdString(); }

  void StartRelays(QStringList extra = {}) {
    extra << QStringLiteral("--relay-only") << QStringLiteral("--store") << redis_.Url();
    for (int i = 0; i < 2; ++i) {
      relays_.push_back(std::make_unique<ServerProcess>(extra));
      ASSERT_TRUE(relays_.back()->Running()) << relays_.back()->Log().constData();
    }
    ExpectRelaysInPool(redis_, 2);
  }

  quint16 Port(int relay) const { return relays_[relay]->RelayPort(); }
  qsizetype Bridges() const {
    return relays_[0]->Log().count("relay bridge") + relays_[1]->Log().count("relay bridge");
  }

  // Redis's GET of the token's key, as sent on the wire.
  QByteArray KeyCommand(const QByteArray& token) const {
    return "GET tabulim:resume:" + QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
  }
  static QByteArray Names(quint16 port) {
    const QByteArray address = "127.0.0.1:" + QByteArray::number(port);
    return "$" + QByteArray::number(address.size()) + "\r\n" + address + "\r\n";
  }

  // Comes to the relay with the token; with `waitFor`, until Redis names that relay for it.
  void Come(RawClient& c, int relay, const QByteArray& token, bool waitFor = true) {
    ASSERT_TRUE(c.Connect(Port(relay)) && c.Send("Retomar:" + token));
    if (waitFor) {
      ASSERT_TRUE(WaitForRedis(redis_, KeyCommand(token), Names(Port(relay)), 5000))
          << "the holder who came first was not registered";
    }
  }

  void ExpectNoTokenKept(const QByteArray& token) {
    EXPECT_FALSE(AskRedis(redis_, "KEYS *").contains(token)) << "a token is in Redis";
    for (const auto& r : relays_) EXPECT_FALSE(r->Log().contains(token)) << "a token was logged";
  }

  RedisProcess redis_;
  std::vector<std::unique_ptr<ServerProcess>> relays_;
};

QByteArray PoolToken(int n) {
  return QCryptographicHash::hash("pool" + QByteArray::number(n), QCryptographicHash::Md5).toHex();
}

void ExpectResumedAndRelaying(RawClient& a, RawClient& b) {
  EXPECT_EQ(a.ReadExactly(10, 10000), "Retomar:OK") << "the first holder was not told";
  EXPECT_EQ(b.ReadExactly(10, 10000), "Retomar:OK") << "the second holder was not told";
  const QByteArray move = "Jogada:>:>:53(/)37";
  ASSERT_TRUE(a.Send(move));
  EXPECT_EQ(b.ReadExactly(move.size()), move);
  ASSERT_TRUE(b.Send("Retomar:OK"));  // the game's own texts pass as they are
  EXPECT_EQ(a.ReadExactly(10), "Retomar:OK");
  EXPECT_TRUE(a.ReadSome(100).isEmpty());
}

TEST_F(ResumePool, HoldersMeetOnTheSameRelayOrAcrossTwoAndLeavingCrossesTheBridge) {
  ASSERT_NO_FATAL_FAILURE(StartRelays());
  struct Case {
    int first;
    int second;
    bool atOnce;  // the second comes before the first is registered
  };
  const Case cases[] = {{0, 1, false}, {1, 0, false}, {0, 0, false}, {1, 1, true}, {0, 1, true}, {1, 0, true}};
  int n = 0;
  qsizetype bridges = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "relays " << c.first << " then " << c.second << (c.atOnce ? " at once" : ""));
    const QByteArray token = PoolToken(++n);
    RawClient a, b;
    ASSERT_NO_FATAL_FAILURE(Come(a, c.first, token, !c.atOnce));
    ASSERT_NO_FATAL_FAILURE(Come(b, c.second, token, false));
    ExpectResumedAndRelaying(a, b);
    EXPECT_EQ(Bridges(), bridges + (c.first != c.second ? 1 : 0)) << "a bridge was made or missed";
    bridges = Bridges();
    // Met: the key is forgotten, so that the next cut starts afresh.
    EXPECT_TRUE(WaitForRedis(redis_, KeyCommand(token), "$-1\r\n", 5000)) << "the key outlived the meeting";
    ExpectNoTokenKept(token);
    (n % 2 ? a : b).Socket().disconnectFromHost();
    EXPECT_TRUE((n % 2 ? b : a).WaitClosed()) << "leaving did not reach the other holder";
  }
}

TEST_F(ResumePool, AnIntruderOnEitherRelayGetsNothingAndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartRelays());
  const QByteArray token = PoolToken(1);
  RawClient a, wrongHere, wrongThere, malformed, b;
  ASSERT_NO_FATAL_FAILURE(Come(a, 0, token));
  ASSERT_NO_FATAL_FAILURE(Come(wrongHere, 0, PoolToken(2), false));
  ASSERT_NO_FATAL_FAILURE(Come(wrongThere, 1, PoolToken(3), false));
  ASSERT_TRUE(malformed.Connect(Port(1)) && malformed.Send("Retomar:" + token.toUpper()));
  EXPECT_TRUE(malformed.WaitClosed()) << "a malformed token was kept";
  EXPECT_TRUE(a.ReadSome(300).isEmpty()) << "the holder heard an intruder";
  EXPECT_EQ(AskRedis(redis_, KeyCommand(token)), Names(Port(0))) << "an intruder moved the holder's key";
  ASSERT_NO_FATAL_FAILURE(Come(b, 1, token, false));
  ExpectResumedAndRelaying(a, b);
  for (RawClient* intruder : {&wrongHere, &wrongThere, &malformed})
    EXPECT_TRUE(intruder->ReadSome(100).isEmpty()) << "an intruder heard something";
}

TEST_F(ResumePool, AHolderWhosePartnerNeverComesIsReleasedAndItsKeyLapses) {
  ASSERT_NO_FATAL_FAILURE(StartRelays({"--relay-resume-wait", "3"}));
  const QByteArray token = PoolToken(1);
  RawClient alone;
  ASSERT_NO_FATAL_FAILURE(Come(alone, 1, token));
  EXPECT_TRUE(alone.WaitClosed(20000)) << "a holder alone was held past its wait";
  EXPECT_TRUE(alone.ReadSome(10).isEmpty());
  EXPECT_TRUE(WaitForRedis(redis_, KeyCommand(token), "$-1\r\n", 10000)) << "the key outlived the wait";
}

TEST_F(ResumePool, AHolderIsNotSentToARelayThatLeftThePool) {
  ASSERT_NO_FATAL_FAILURE(StartRelays());
  const QByteArray token = PoolToken(1);
  RawClient a;
  ASSERT_NO_FATAL_FAILURE(Come(a, 0, token));
  EXPECT_EQ(relays_[0]->Stop(SIGTERM), 0);
  EXPECT_TRUE(a.WaitClosed()) << "the stopped relay kept its holder";
  // The other holder waits where it is, and the first comes back there.
  RawClient b, again;
  ASSERT_NO_FATAL_FAILURE(Come(b, 1, token));
  EXPECT_FALSE(relays_[1]->Log().contains("bridge")) << "bridged to a relay out of the pool";
  EXPECT_TRUE(b.ReadSome(300).isEmpty());
  ASSERT_NO_FATAL_FAILURE(Come(again, 1, token, false));
  ExpectResumedAndRelaying(b, again);
}

// A holder that says its side replaces a waiting holder of the same side, which is its
// own dead connection, here or on the other relay; holders of two sides, or that say no
// side (older copies), meet as always.
TEST_F(ResumePool, AHolderOfTheSameSideReplacesTheStaleOne) {
  ASSERT_NO_FATAL_FAILURE(StartRelays());
  struct Case {
    const char* first;
    const char* second;
    int secondRelay;
    bool replaced;
  };
  const Case cases[] = {
      {"S:", "S:", 0, true}, {"C:", "C:", 1, true}, {"S:", "C:", 0, false},
      {"", "", 0, false},    {"S:", "", 1, false},  {"", "C:", 0, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " then " << c.second << " on relay " << c.secondRelay);
    const QByteArray token = PoolToken(100 + ++n);
    RawClient first, second;
    ASSERT_TRUE(first.Connect(Port(0)) && first.Send(QByteArray("Retomar:") + c.first + token));
    ASSERT_TRUE(WaitForRedis(redis_, KeyCommand(token), Names(Port(0)), 5000)) << "the first holder was not registered";
    ASSERT_TRUE(second.Connect(Port(c.secondRelay)) && second.Send(QByteArray("Retomar:") + c.second + token));
    if (!c.replaced) {
      ExpectResumedAndRelaying(first, second);
      continue;
    }
    EXPECT_TRUE(first.WaitClosed(10000)) << "the stale holder was kept";
    EXPECT_TRUE(first.ReadSome(10).isEmpty());
    RawClient other;
    const QByteArray otherSide = QByteArray(c.first) == "S:" ? "C:" : "S:";
    ASSERT_TRUE(other.Connect(Port(1 - c.secondRelay)) && other.Send("Retomar:" + otherSide + token));
    ExpectResumedAndRelaying(second, other);
  }
}

// The key names a relay that takes no connections: the holder's bridge there fails, and
// it waits where it is, named for the key, so that the other holder still finds it.
TEST_F(ResumePool, AHolderWhoseBridgeFailsWaitsWhereItIs) {
  ASSERT_NO_FATAL_FAILURE(StartRelays());
  const QByteArray token = PoolToken(1);
  const QByteArray dead = PlantDeadRelay(redis_);
  AskRedis(redis_, KeyCommand(token).replace("GET ", "SET ") + " " + dead);
  RawClient a, b;
  ASSERT_NO_FATAL_FAILURE(Come(a, 1, token));
  EXPECT_TRUE(relays_[1]->Log().contains("failed; waiting here again")) << relays_[1]->Log().constData();
  ASSERT_NO_FATAL_FAILURE(Come(b, 0, token, false));
  ExpectResumedAndRelaying(a, b);
}

// Redis named by its host name: the pool and the waiting list work as with an address.
TEST(PoolStore, RedisGivenByHostName) {
  RedisProcess redis;
  ASSERT_TRUE(redis.Running()) << redis.Error().toStdString();
  ServerProcess server({QStringLiteral("--store"), QStringLiteral("redis://localhost:%1").arg(redis.Port())});
  ASSERT_TRUE(server.Running()) << server.Log().constData();
  ASSERT_NO_FATAL_FAILURE(ExpectRelaysInPool(redis, 1));
  const QByteArray list = ListTarget("Adicionar", "Ana", 2001);
  const QDeadlineTimer deadline(5000);
  QByteArray body;
  while (!deadline.hasExpired() && !body.startsWith("Lista")) {
    body = HttpGet(server.HttpPort(), list).body;
    if (!body.startsWith("Lista")) QThread::msleep(100);
  }
  EXPECT_TRUE(body.startsWith("Lista")) << body.constData();
  EXPECT_EQ(AskRedis(redis, "SCARD tabulim:waiting"), ":1\r\n") << "Ana not listed in Redis";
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
