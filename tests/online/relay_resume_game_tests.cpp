// Two complete games that met at the real relay, whose address as the players got it is
// a proxy's: the proxy cuts both their connections, both go back to the relay with their
// token, and the game goes on from the same position.

#include "lobby_test_support.h"
#include "resume_test_support.h"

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

  // The two games look for each other at the matchmaking server on `httpPort`, which
  // sends them to a relay; returns once they agree on resuming.
  void Meet(quint16 httpPort) {
    const auto config = [httpPort] {
      return LobbyConfig(httpPort, "PortaLocal=" + QByteArray::number(FreePort()) + "\r\n");
    };
    ana = std::make_unique<TestGame>(config());
    bia = std::make_unique<TestGame>(config());
    MeetInLobby(*ana, *bia,
                [this] { return LobbyOf(*ana).StatusText() == "Conectado ao Servidor - Aguardando oponente"; });
    ASSERT_TRUE(ana->State().RelayMode && bia->State().RelayMode);
    ASSERT_TRUE(WaitFor([&] { return ana->Main().Session().ResumeAgreed() && bia->Main().Session().ResumeAgreed(); }))
        << "the two copies agreeing on resuming";
    white = ana->State().LocalColour == 1 ? ana.get() : bia.get();
    black = white == ana.get() ? bia.get() : ana.get();
  }

  static quint16 RelayPortOf(TestGame& g) { return g.Main().WS2->RemotePort().toUShort(); }

  std::unique_ptr<ServerProcess> server;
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
    EXPECT_TRUE(g->State().Online);
    EXPECT_TRUE(g->State().RelayMode);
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

// A matchmaking instance and two relays on one Redis. The relay the games play through
// stops: both sides find nobody at the address they used, ask the matchmaking server for
// a relay as the lobby does, present their token at the one it names and play on.
TEST_F(RelayResumeGame, WhenTheRelayUsedStopsBothResumeAtTheRelayTheServerNames) {
  App();
  server::testing::RedisProcess redis;
  ASSERT_TRUE(redis.Running()) << redis.Error().toStdString();
  const QStringList store{QStringLiteral("--store"), redis.Url()};
  server = std::make_unique<ServerProcess>(QStringList{QStringLiteral("--no-relay")} + store);
  std::vector<std::unique_ptr<ServerProcess>> relays;
  for (int i = 0; i < 2; ++i) {
    relays.push_back(std::make_unique<ServerProcess>(QStringList{QStringLiteral("--relay-only")} + store));
    ASSERT_TRUE(relays.back()->Running()) << relays.back()->Log().constData();
  }
  ASSERT_TRUE(server->Running()) << server->Log().constData();
  ASSERT_TRUE(WaitFor([&] { return AskRedis(redis, "SCARD tabulim:relays") == ":2\r\n"; }, 10000))
      << "both relays in the pool";
  ASSERT_NO_FATAL_FAILURE(Meet(server->HttpPort()));
  Move(*white, *black, Square::E2, Square::E4);

  const int used = relays[0]->RelayPort() == RelayPortOf(*ana) ? 0 : 1;
  const quint16 other = relays[1 - used]->RelayPort();
  ASSERT_EQ(relays[used]->Stop(SIGTERM), 0);
  ASSERT_TRUE(WaitFor([&] { return Reconnecting(*ana) && Reconnecting(*bia); })) << "both sides noticing the stop";
  ASSERT_TRUE(WaitFor([&] { return !Reconnecting(*ana) && !Reconnecting(*bia); }, 30000)) << "both sides playing again";
  EXPECT_EQ(RelayPortOf(*ana), other);
  EXPECT_EQ(RelayPortOf(*bia), other);
  ExpectSameGame();
  Move(*black, *white, Square::E7, Square::E5);
  Move(*white, *black, Square::G1, Square::F3);
  EXPECT_TRUE(server->Log().contains("mode: relay"));
}

}  // namespace
}  // namespace tabulim::testing
