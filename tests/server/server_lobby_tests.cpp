// The lobby script of the running server, spoken to over HTTP: every request and reply,
// expiry, self-exclusion and refused keys, with the list in memory and in Redis; two
// instances sharing one Redis; and the command line's errors and stops.

#include "server_process.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace tabulim::server::testing {
namespace {

// The value parameter picks whether the players' list lives in the server or in Redis, and the
// LobbyServer fixture turns that choice into real processes. SetUp brings up Redis when asked,
// Start launches a server pointed at it, and Get sends one request and hands back the body to
// compare. Requests within a test work on the same list, so their order matters: an expected reply
// rests on the adds and removals before it. The command-line and log tests stand outside the
// fixture and start their own processes.
enum class Store { Memory, Redis };

class LobbyServer : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    if (GetParam() == Store::Redis) {
      // A fatal failure in SetUp keeps the test body from running, so no test goes on with a Redis
      // that did not start.
      redis_ = std::make_unique<RedisProcess>();
      // CI installs redis-server: its absence is a failure, never a skip.
      ASSERT_TRUE(redis_->Running()) << redis_->Error().toStdString();
    }
  }

  // May be called several times in one test: servers started under Redis all get the same URL and
  // so share one list. ASSERT needs a function returning void, so a failed start is only noted
  // here and callers assert Running() themselves.
  std::unique_ptr<ServerProcess> Start(QStringList args = {}) {
    if (redis_) args << QStringLiteral("--store") << redis_->Url();
    auto server = std::make_unique<ServerProcess>(args);
    EXPECT_TRUE(server->Running()) << server->Log().constData();
    return server;
  }

  static QByteArray Get(const ServerProcess& s, const QByteArray& target) {
    const HttpResult r = HttpGet(s.HttpPort(), target);
    // The script's refusals are plain text under status 200 too, so this check holds for them as
    // well; the body is returned even when it fails.
    EXPECT_EQ(r.status, 200) << target.constData() << "\n" << r.raw.constData();
    return r.body;
  }

  // The "!!" entries of a list reply, in order.
  static QList<QByteArray> Entries(const QByteArray& reply) {
    QList<QByteArray> entries;
    for (const QByteArray& field : reply.split('*')) {
      if (field.startsWith("!!") && field != "!!Lista") entries << field.mid(2);
    }
    return entries;
  }

  // Null for the memory store, which is how Start knows to leave out --store. As a fixture member
  // it outlives the servers held in a test body, unless a test resets it.
  std::unique_ptr<RedisProcess> redis_;
};

const QByteArray kVersionKeys = "&versao=5.9.1&compatibilidade=4";

TEST_P(LobbyServer, AnswersEveryRequestOfTheGame) {
  auto s = Start({"--newest-version", "5.9.2", "--notice", "Servidor novo;Bom jogo", "--suggested-port", "2100"});
  ASSERT_TRUE(s->Running());
  EXPECT_EQ(Get(*s, LobbyTarget("ValidarX", "Ana", kVersionKeys)),
            "Tabulim**Notificame:**Servidor novo;Bom jogo**True**Porta:2100**-**v5.9.2");
  EXPECT_EQ(Get(*s, LobbyTarget("Server", "Ana", kVersionKeys)),
            "IPSERVER#127.0.0.1#" + QByteArray::number(s->RelayPort()));
  EXPECT_EQ(Get(*s, "/html/listarusuarios.php?getip=getip"), "I_P##127.0.0.1##");

  EXPECT_EQ(Get(*s, ListTarget("Adicionar", "Ana%20Maria", 2001)), "Lista**!!Lista");
  // Bia names an address of her own, and the next reply lists her under it; Ana gave none and is
  // listed under the address she connected from.
  EXPECT_EQ(Get(*s, ListTarget("Adicionar", "Bia", 2002, "192.168.0.9")), "Lista**!!127.0.0.1:2001");
  EXPECT_EQ(Get(*s, ListTarget("", "Ana Maria", 2001)), "Lista**!!192.168.0.9:2002") << "raw blank, same player";
  // An empty list would still hold one "**!!", so two of them mean that both Ana and Bia are
  // listed.
  EXPECT_EQ(Get(*s, ListTarget("Atualizar", "Caio", 2003)).count("**!!"), 2);
  EXPECT_EQ(Get(*s, LobbyTarget("Deletar", "Caio", "&versao=5.9.1")), "OK");
  // One request takes out both the sender and the named partner, which leaves the list empty for
  // Duda below.
  EXPECT_EQ(Get(*s, LobbyTarget("Deletar_Conectado", "Bia", "&wPlayer=Ana%20Maria")), "OK");
  EXPECT_EQ(Get(*s, ListTarget("", "Duda", 2004)), "Lista**!!Lista");
  EXPECT_EQ(Get(*s, LobbyTarget("Deletar_Conectado", "Duda", "&wPlayer=")), "OK");

  // With no suggested port or newest version given, the reply carries 2001 and "-"; the blocking
  // notice turns True into False.
  auto list = Start({"--mode", "list", "--notice", "Fechado", "--notice-blocking"});
  EXPECT_EQ(Get(*list, LobbyTarget("ValidarX", "Ana", kVersionKeys)),
            "Tabulim**Notificame:**Fechado**False**Porta:2001**-**-");
  EXPECT_FALSE(Get(*list, LobbyTarget("Server", "Ana", kVersionKeys)).startsWith("IPSERVER"));
}

TEST_P(LobbyServer, AnswersAQtClientAndReadsItsEncodingAsTheRawOne) {
  auto s = Start();
  ASSERT_TRUE(s->Running());
  QNetworkAccessManager manager;
  const auto fetch = [&](const QList<std::pair<QString, QString>>& items) {
    QUrl url(QStringLiteral("http://127.0.0.1:%1/html/listarusuarios.php").arg(s->HttpPort()));
    QUrlQuery query;
    query.setQueryItems(items);
    url.setQuery(query);
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the wait if no reply comes; isFinished below then tells a time-out from a finished
    // request.
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    return reply->readAll();
  };
  EXPECT_TRUE(fetch({{"getip", "getip"}}).startsWith("I_P##127.0.0.1##"));
  EXPECT_EQ(fetch({{"NomeUsuario", "José Silva"},
                   {"prog", "Tabulim"},
                   {"Acao", "Adicionar"},
                   {"versao", "5.9.1"},
                   {"p", "2010"},
                   {"compatibilidade", "4"}}),
            "Lista**!!Lista");
  EXPECT_EQ(Get(*s, ListTarget("", "Bia", 2002)), "Lista**!!127.0.0.1:2010");
  // The same name sent as raw Windows-1252 bytes is the same player.
  EXPECT_EQ(Get(*s, LobbyTarget("Deletar", "Jos\xe9%20Silva", "&versao=5.9.1")), "OK");
  // The empty list is the proof that both spellings named one player: had they differed, port 2010
  // would still be listed.
  EXPECT_EQ(Get(*s, ListTarget("", "Bia", 2002)), "Lista**!!Lista");
}

TEST_P(LobbyServer, EntriesExpireUnlessRefreshed) {
  auto s = Start({"--entry-ttl", "2"});
  ASSERT_TRUE(s->Running());
  QElapsedTimer sinceAdded;
  // Started before the adds, so the measured time is never shorter than the life of Bia's entry
  // and the lower bound cannot fail by a slow request.
  sinceAdded.start();
  Get(*s, ListTarget("Adicionar", "Ana", 2001));
  Get(*s, ListTarget("Adicionar", "Bia", 2002));
  // Ana refreshes at every look, far inside her two seconds, until Bia's run out.
  QList<QByteArray> entries;
  // Bounds the loop if Bia never expires; her entry is then still in the last reply and the
  // comparison below fails.
  const QDeadlineTimer deadline(20000);
  for (;;) {
    Get(*s, ListTarget("Atualizar", "Ana", 2001));
    entries = Entries(Get(*s, ListTarget("", "Caio", 2003)));
    if (!entries.contains("127.0.0.1:2002") || deadline.hasExpired()) break;
    QThread::msleep(100);
  }
  EXPECT_EQ(entries, QList<QByteArray>{"127.0.0.1:2001"});
  EXPECT_GE(sinceAdded.elapsed(), 1900) << "Bia's entry went before its time (less a clock tick)";
}

TEST_P(LobbyServer, NeverListsTheAskerAndRefusesMissingOrBadKeys) {
  auto s = Start();
  ASSERT_TRUE(s->Running());
  // P0 to P4 take ports 3000 to 3004. P2, for one, must see 3000, 3001, 3003 and 3004: four
  // entries, without its own.
  for (int i = 0; i < 5; ++i) Get(*s, ListTarget("Adicionar", "P" + QByteArray::number(i), 3000 + i));
  for (int i = 0; i < 5; ++i) {
    const QList<QByteArray> entries = Entries(Get(*s, ListTarget("", "P" + QByteArray::number(i), 3000 + i)));
    EXPECT_EQ(entries.size(), 4);
    EXPECT_FALSE(entries.contains("127.0.0.1:" + QByteArray::number(3000 + i)));
  }
  const QByteArray refused[] = {
      "/html/listarusuarios.php",
      "/html/listarusuarios.php?getip=getipx",
      LobbyTarget("Adicionar", "Ana", kVersionKeys),  // no port
      ListTarget("Adicionar", "", 2001),
      ListTarget("Adicionar", "Ana", 99999),
      ListTarget("Adicionar", "Ana", 2001, "not-an-address"),
      LobbyTarget("Outra", "Ana", kVersionKeys),
  };
  for (const QByteArray& target : refused) EXPECT_EQ(Get(*s, target), "Faltam dados") << target.constData();
  EXPECT_EQ(Get(*s, LobbyTarget("ValidarX", "Ana", "&versao=5.9.1")), "Faltam dadosXX");
  EXPECT_EQ(HttpGet(s->HttpPort(), "/html/outro.php?getip=getip").status, 404);
  // Z is not on the list, so nothing is held back from its view and all five players must show.
  EXPECT_EQ(Entries(Get(*s, ListTarget("", "Z", 3999))).size(), 5) << "refused requests changed the list";
}

INSTANTIATE_TEST_SUITE_P(Stores, LobbyServer, ::testing::Values(Store::Memory, Store::Redis),
                         [](const auto& info) { return info.param == Store::Memory ? "Memory" : "Redis"; });

// A suite of its own, so that its test can be instantiated for Redis alone; the tests of
// LobbyServer do not run again under it.
class SharedRedis : public LobbyServer {};

TEST_P(SharedRedis, InstancesSeeEachOthersPlayersAndTryAgainWithoutRedis) {
  auto a = Start({"--mode", "list"});
  auto b = Start({"--mode", "list"});
  ASSERT_TRUE(a->Running() && b->Running());
  EXPECT_EQ(Get(*a, ListTarget("Adicionar", "Ana", 2001)), "Lista**!!Lista");
  EXPECT_EQ(Get(*b, ListTarget("Adicionar", "Bia", 2002)), "Lista**!!127.0.0.1:2001");
  EXPECT_EQ(Get(*a, ListTarget("", "Ana", 2001)), "Lista**!!127.0.0.1:2002");
  // Removed through one instance and checked through the other, so the removal must have reached
  // the shared store.
  Get(*b, LobbyTarget("Deletar_Conectado", "Bia", "&wPlayer=Ana"));
  EXPECT_EQ(Get(*a, ListTarget("", "Caio", 2003)), "Lista**!!Lista");

  redis_.reset();  // Redis goes away: the players are asked to try again, nothing breaks
  EXPECT_EQ(Get(*a, ListTarget("Adicionar", "Ana", 2001)), "Tentar Novamente");
  // This answer does not need the list, so it still comes with Redis gone; only its nine-byte head
  // is compared.
  EXPECT_EQ(Get(*b, LobbyTarget("ValidarX", "Ana", kVersionKeys)).left(9), "Tabulim**");
}

INSTANTIATE_TEST_SUITE_P(Redis, SharedRedis, ::testing::Values(Store::Redis), [](const auto&) { return "Redis"; });

TEST(ServerCommandLine, RefusesBadSetupsWithCodeTwo) {
  // Port 0 lets the system pick a free port, and the listener holds it until the test ends, so
  // both "busy" cases meet a port in use.
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  const QString busy = QStringLiteral("127.0.0.1:%1").arg(taken.serverPort());
  struct Case {
    QStringList args;
    const char* says;
  };
  // Each setup has one thing wrong, with port 0 for the other listeners, so that the message can
  // be tied to its cause.
  const Case cases[] = {
      {{"--mode", "both"}, "--mode"},
      {{"--listen", busy, "--relay-listen", "127.0.0.1:0"}, "cannot listen for HTTP"},
      {{"--listen", "127.0.0.1:0", "--relay-listen", busy}, "cannot listen for the relay"},
      {{"--listen", "127.0.0.1:0", "--relay-listen", "127.0.0.1:0", "--store",
        QStringLiteral("redis://127.0.0.1:%1").arg(FreePort())},
       "cannot reach Redis"},
  };
  for (const Case& c : cases) {
    const auto [code, err] = RunServerToEnd(c.args);
    EXPECT_EQ(code, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(err.contains(c.says)) << err.constData();
  }
  const auto [code, out] = RunServerToEnd({"--help"});
  EXPECT_EQ(code, 0);
}

TEST(ServerCommandLine, StopsCleanlyOnInterruptAndTerminate) {
  for (int signal : {SIGINT, SIGTERM}) {
    ServerProcess s;
    ASSERT_TRUE(s.Running());
    RawClient idle;
    // A silent relay client stays connected across the stop, which must neither wait for it nor
    // leave it open.
    ASSERT_TRUE(idle.Connect(s.RelayPort()));
    EXPECT_EQ(HttpGet(s.HttpPort(), "/html/listarusuarios.php?getip=getip").status, 200);
    EXPECT_EQ(s.Stop(signal), 0) << signal;
    EXPECT_TRUE(s.Log().contains("stopped"));
    EXPECT_TRUE(idle.WaitClosed(1000));
  }
}

TEST(ServerLog, OneLinePerRequestAndPairingWithoutNames) {
  ServerProcess s;
  ASSERT_TRUE(s.Running());
  HttpGet(s.HttpPort(), ListTarget("Adicionar", "SegredoDaAna", 2001));
  HttpGet(s.HttpPort(), "/html/listarusuarios.php?getip=getip");
  RawClient a, b;
  ASSERT_TRUE(a.Connect(s.RelayPort()) && a.Send("Nick:SegredoDaAna|||5"));
  ASSERT_TRUE(b.Connect(s.RelayPort()) && b.Send("Nick:Bia|||5"));
  // Waiting for the partner's nick makes sure the pairing has happened before the log is read.
  EXPECT_EQ(a.ReadSome(), "Nick:Bia|||5");
  const QByteArray log = s.Log();
  EXPECT_EQ(log.count(" http 127.0.0.1 "), 2) << log.constData();
  EXPECT_EQ(log.count(" relay pair "), 1) << log.constData();
  // The name went in both by HTTP and as a relay nick, so this covers both kinds of log line.
  EXPECT_FALSE(log.contains("SegredoDaAna"));
}

}  // namespace
}  // namespace tabulim::server::testing
