// Two complete games that met at the real relay, whose address as the players got it is
// a proxy's: the proxy cuts both their connections, both go back to the relay with their
// token, and the game goes on from the same position.

#include "lobby_test_support.h"
#include "resume_test_support.h"

#include <QElapsedTimer>

#include <csignal>
#include <vector>

namespace tabulim::testing {
namespace {

class RelayResumeGame : public ResumeGame {
 public:
  // Ana waits at the relay, Bia meets her there; both connections pass the proxy.
  void BeginAtRelay() {
    App();  // the proxy's sockets need the application's event loop from the start
    proxy = std::make_unique<CutProxy>(0);
    server = std::make_unique<ServerProcess>(
        QStringList{QStringLiteral("--relay-public"), QStringLiteral("127.0.0.1:%1").arg(proxy->Port())});
    ASSERT_TRUE(server->Running());
    proxy->SetTarget(server->RelayPort());
    ASSERT_NO_FATAL_FAILURE(Meet(server->HttpPort()));
    ASSERT_EQ(proxy->Carried(), 2) << "both connections to the relay through the proxy";
  }

  // The two games look for each other at the matchmaking server on `httpPort` (Bia at
  // `biaHttpPort` when given), which sends them to a relay; returns once they agree on
  // resuming.
  void Meet(quint16 httpPort, quint16 biaHttpPort = 0, const QByteArray& extra = {}) {
    const auto config = [extra](quint16 port) {
      return LobbyConfig(port, "PortaLocal=" + QByteArray::number(FreePort()) + "\r\n" + extra);
    };
    ana = std::make_unique<TestGame>(config(httpPort));
    bia = std::make_unique<TestGame>(config(biaHttpPort ? biaHttpPort : httpPort));
    MeetInLobby(*ana, *bia,
                [this] { return LobbyOf(*ana).StatusText() == "Conectado ao Servidor - Aguardando oponente"; });
    ASSERT_TRUE(ana->State().Link.RelayMode() && bia->State().Link.RelayMode());
    ASSERT_TRUE(WaitFor([&] { return ana->Main().Session().ResumeAgreed() && bia->Main().Session().ResumeAgreed(); }))
        << "the two copies agreeing on resuming";
    white = ana->State().Link.LocalColour() == 1 ? ana.get() : bia.get();
    black = white == ana.get() ? bia.get() : ana.get();
  }

  void BeginInPool();
  void BeginInCombinedPool();
  void ExpectResumedAt(quint16 port);
  void ResumeAfterTheRelayUsedStops(int signal);
  QStringList Store() const { return {QStringLiteral("--store"), redis->Url()}; }

  static quint16 RelayPortOf(TestGame& g) { return Control<TWinsock>(g.Main(), "WS2")->RemotePort().toUShort(); }

  std::unique_ptr<server::testing::RedisProcess> redis;
  std::unique_ptr<ServerProcess> server;
  std::vector<std::unique_ptr<ServerProcess>> relays;
  TestGame* white = nullptr;
  TestGame* black = nullptr;
};

// A cut on each side's turn: both sides meet again at the relay, the same position comes
// back, and the next move on each side works.
TEST_F(RelayResumeGame, CutsOnEachSidesTurnResumeAtTheSamePosition) {
  BeginAtRelay();
  Move(*white, *black, Square::E2, Square::E4);

  ASSERT_TRUE(CutAndResume());  // black's turn
  ExpectSameGame();
  EXPECT_FALSE(BoardUnlocked(*white));
  Move(*black, *white, Square::E7, Square::E5);

  ASSERT_TRUE(CutAndResume());  // white's turn
  ExpectSameGame();
  Move(*white, *black, Square::G1, Square::F3);
  Move(*black, *white, Square::B8, Square::C6);
  EXPECT_EQ(proxy->Carried(), 2) << "both sides back at the relay through the proxy";
  for (TestGame* g : {ana.get(), bia.get()}) {
    EXPECT_TRUE(g->State().Link.Online());
    EXPECT_TRUE(g->State().Link.RelayMode());
    EXPECT_TRUE(g->boxes.Texts(ScriptedMessageBoxes::Kind::Inform).isEmpty());
  }
}

// The move goes out while the path holds everything back, and the cut loses it: it is
// replayed through the relay and reaches the other board once, in its place.
TEST_F(RelayResumeGame, AMoveInFlightArrivesOnceAfterTheCut) {
  BeginAtRelay();
  Move(*white, *black, Square::E2, Square::E4);
  Move(*black, *white, Square::E7, Square::E5);
  proxy->Stall(true);
  Drag(*white, Square::G1, Square::F3);
  ASSERT_EQ(At(*white, Square::F3), 'N');
  EXPECT_EQ(At(*black, Square::F3), ' ');
  ASSERT_TRUE(CutAndResume());
  ASSERT_TRUE(WaitFor([&] { return At(*black, Square::F3) == 'N'; })) << "the replayed move";
  ExpectSameGame();
  EXPECT_EQ(MovesListed(*black), 3);  // e4, e5, Nf3: the move once
  Move(*black, *white, Square::B8, Square::C6);
  Move(*white, *black, Square::F1, Square::C4);
}

// Redis's answer to one inline command.
QByteArray AskRedis(const server::testing::RedisProcess& redis, const QByteArray& command) {
  server::testing::RawClient r;
  return r.Connect(redis.Port()) && r.Send(command + "\r\n") ? r.ReadSome() : QByteArray();
}

// A matchmaking instance and two relays on one Redis, as a pool; the games meet through
// it and make a move.
void RelayResumeGame::BeginInPool() {
  App();
  redis = std::make_unique<server::testing::RedisProcess>();
  ASSERT_TRUE(redis->Running()) << redis->Error().toStdString();
  server = std::make_unique<ServerProcess>(QStringList{QStringLiteral("--no-relay")} + Store());
  for (int i = 0; i < 2; ++i) {
    relays.push_back(std::make_unique<ServerProcess>(QStringList{QStringLiteral("--relay-only")} + Store()));
    ASSERT_TRUE(relays.back()->Running()) << relays.back()->Log().constData();
  }
  ASSERT_TRUE(server->Running()) << server->Log().constData();
  ASSERT_TRUE(WaitFor([&] { return AskRedis(*redis, "SCARD tabulim:relays") == ":2\r\n"; }, 10000))
      << "both relays in the pool";
  ASSERT_NO_FATAL_FAILURE(Meet(server->HttpPort()));
  Move(*white, *black, Square::E2, Square::E4);
}

// Both play again through the relay on `port`, in the same game, and a move each works.
void RelayResumeGame::ExpectResumedAt(quint16 port) {
  // The countdown is a minute; a killed relay leaves the pool within seconds.
  ASSERT_TRUE(WaitFor([&] { return !Reconnecting(*ana) && !Reconnecting(*bia); }, 45000)) << "both sides playing again";
  EXPECT_EQ(RelayPortOf(*ana), port);
  EXPECT_EQ(RelayPortOf(*bia), port);
  ExpectSameGame();
  Move(*black, *white, Square::E7, Square::E5);
  Move(*white, *black, Square::G1, Square::F3);
  for (TestGame* g : {ana.get(), bia.get()}) EXPECT_TRUE(g->boxes.Texts(ScriptedMessageBoxes::Kind::Inform).isEmpty());
}

// The relay the games play through stops (`signal`): both sides find nobody at the
// address they used, ask the matchmaking server for a relay as the lobby does, present
// their token at the one it names and play on. A killed relay stays in the pool for a
// few seconds and may be named meanwhile.
void RelayResumeGame::ResumeAfterTheRelayUsedStops(int signal) {
  ASSERT_NO_FATAL_FAILURE(BeginInPool());
  const int used = relays[0]->RelayPort() == RelayPortOf(*ana) ? 0 : 1;
  QElapsedTimer sinceStop;
  sinceStop.start();
  relays[used]->Stop(signal);
  ASSERT_TRUE(WaitFor([&] { return Reconnecting(*ana) && Reconnecting(*bia); })) << "both sides noticing the stop";
  ASSERT_TRUE(WaitFor([&] { return !Reconnecting(*ana) && !Reconnecting(*bia); }, 45000)) << "both sides playing again";
  RecordProperty("resumed_after_stop_ms", static_cast<int>(sinceStop.elapsed()));
  ExpectResumedAt(relays[1 - used]->RelayPort());
}

TEST_F(RelayResumeGame, WhenTheRelayUsedStopsBothResumeAtTheRelayTheServerNames) {
  ResumeAfterTheRelayUsedStops(SIGTERM);
}

TEST_F(RelayResumeGame, WhenTheRelayUsedIsKilledBothResumeAtTheRelayTheServerNames) {
  ResumeAfterTheRelayUsedStops(SIGKILL);
}

// Two instances that each answer the lobby and relay, on one Redis; Ana's server is
// the first, Bia's the second. They meet through the pool and make a move.
void RelayResumeGame::BeginInCombinedPool() {
  App();
  redis = std::make_unique<server::testing::RedisProcess>();
  ASSERT_TRUE(redis->Running()) << redis->Error().toStdString();
  for (int i = 0; i < 2; ++i) {
    relays.push_back(std::make_unique<ServerProcess>(Store()));
    ASSERT_TRUE(relays.back()->Running()) << relays.back()->Log().constData();
  }
  ASSERT_TRUE(WaitFor([&] { return AskRedis(*redis, "SCARD tabulim:relays") == ":2\r\n"; }, 10000))
      << "both relays in the pool";
  ASSERT_NO_FATAL_FAILURE(Meet(relays[0]->HttpPort(), relays[1]->HttpPort()));
  Move(*white, *black, Square::E2, Square::E4);
}

// The instance whose relay carries the game is killed with its lobby: the player whose
// server it was finds the other instance's relay among the spares its server named, the
// other player through its own server, and both play on there.
TEST_F(RelayResumeGame, WhenTheInstanceCarryingTheGameIsKilledBothResumeOnTheOther) {
  ASSERT_NO_FATAL_FAILURE(BeginInCombinedPool());
  const int used = relays[0]->RelayPort() == RelayPortOf(*ana) ? 0 : 1;
  QElapsedTimer sinceKill;
  sinceKill.start();
  relays[used]->Stop(SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return Reconnecting(*ana) && Reconnecting(*bia); })) << "both sides noticing the kill";
  ASSERT_TRUE(WaitFor([&] { return !Reconnecting(*ana) && !Reconnecting(*bia); }, 45000)) << "both sides playing again";
  RecordProperty("resumed_after_kill_ms", static_cast<int>(sinceKill.elapsed()));
  ExpectResumedAt(relays[1 - used]->RelayPort());
}

// A server alone, without a pool, is killed: nothing can carry the game, and each player
// reads that the server failed, not the opponent.
TEST_F(RelayResumeGame, WhenTheOnlyServerDiesThePlayersAreToldTheServerFailed) {
  App();
  server = std::make_unique<ServerProcess>();
  ASSERT_TRUE(server->Running());
  ASSERT_NO_FATAL_FAILURE(Meet(server->HttpPort(), 0, "EsperaReconexao=3\r\n"));
  for (TestGame* g : {ana.get(), bia.get()})
    WhenModal(&g->NewGame(), [g] { Click(Control<QLabel>(g->NewGame(), "Label8")); });
  server->Stop(SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return !ana->State().Link.Online() && !bia->State().Link.Online(); }, 30000))
      << "the countdown's end";
  ASSERT_TRUE(WaitFor([&] { return !ana->NewGame().isVisible() && !bia->NewGame().isVisible(); }))
      << "the new game dialogs closing";
  for (TestGame* g : {ana.get(), bia.get()}) {
    EXPECT_EQ(g->boxes.Texts(ScriptedMessageBoxes::Kind::Inform),
              QStringList{"O servidor 127.0.0.1 parou de responder e o jogo não pôde continuar. A série terminou."});
  }
}

// With no relay named by the matchmaking server and no spare relay alive, both sides
// call the relay they used again, and play on once a relay listens there again.
TEST_F(RelayResumeGame, WithoutTheMatchmakingServerTheRelayUsedIsCalledAgain) {
  ASSERT_NO_FATAL_FAILURE(BeginInPool());
  const int used = relays[0]->RelayPort() == RelayPortOf(*ana) ? 0 : 1;
  const quint16 port = relays[used]->RelayPort();
  const quint16 httpPort = server->HttpPort();
  server->Stop(SIGKILL);
  // In its place, a server that knows no relay ("LISTA" is list mode).
  FakeLobbyServer lobby(httpPort);
  ASSERT_EQ(lobby.Port(), httpPort);
  lobby.answers[QStringLiteral("Server")] = {"LISTA"};
  relays[1 - used]->Stop(SIGTERM);
  relays[used]->Stop(SIGTERM);
  ASSERT_TRUE(WaitFor([&] { return lobby.With(QStringLiteral("Server")).size() >= 2; }, 20000))
      << "both sides asking the matchmaking server for a relay";
  EXPECT_TRUE(Reconnecting(*ana) && Reconnecting(*bia));
  relays[used] =
      std::make_unique<ServerProcess>(QStringList{QStringLiteral("--relay-only"), QStringLiteral("--relay-listen"),
                                                  QStringLiteral("127.0.0.1:%1").arg(port)} +
                                      Store());
  ASSERT_TRUE(relays[used]->Running()) << relays[used]->Log().constData();
  ASSERT_EQ(relays[used]->RelayPort(), port);
  ExpectResumedAt(port);
}

}  // namespace
}  // namespace tabulim::testing
