// The connection events against real sockets: the relay connection and a relayed
// series, the races between the two sockets, the in-game notice to the matchmaking
// server, and the hidden mode playing the local side.

#include "online_test_support.h"
#include "platform/inet.h"

#include <QHostAddress>
#include <QTcpServer>

namespace tabulim::testing {
namespace {

using Kind = ScriptedMessageBoxes::Kind;

const QByteArray kConfig = "[OPC]\r\nServidor=http://127.0.0.1:1\r\n";

// A listening socket that keeps its first connection and what arrives on it.
struct Listener {
  Listener() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      peer = server.nextPendingConnection();
      QObject::connect(peer, &QTcpSocket::readyRead, [this] { received += peer->readAll(); });
      QObject::connect(peer, &QTcpSocket::disconnected, [this] { closed = true; });
    });
  }
  QString Port() const { return QString::number(server.serverPort()); }
  QByteArray Take() {
    WaitFor([this] { return !received.isEmpty(); });
    return std::exchange(received, {});
  }
  QTcpServer server;
  QTcpSocket* peer = nullptr;
  QByteArray received;
  bool closed = false;
};

TEST(PeerConnection, ARelayedSeriesRunsOnTheSecondSocketAndEndsWithThePeersClose) {
  TestGame g{kConfig};
  GameControlState& s = g.State();
  s.LocalName = QStringLiteral("Ana");
  s.Link.Requested();  // as the lobby asks for it
  s.Link.RelayCalled({});
  Listener relay;
  Control<TWinsock>(g.Main(), "WS2")->Connect(QStringLiteral("127.0.0.1"), relay.Port());
  EXPECT_EQ(relay.Take(), "Nick:Ana|||5");
  EXPECT_TRUE(s.Link.RelayMode());
  EXPECT_EQ(s.Link.Role(), "Servidor");

  relay.peer->write("Na espera?");
  EXPECT_EQ(relay.Take(), "To na espera");
  relay.peer->write("Config:Bia Maria(#!)1(#!)4(#!)5(#!)A");
  EXPECT_EQ(relay.Take(), "Conectado");
  EXPECT_TRUE(s.Link.Online());
  EXPECT_EQ(s.Link.ActiveSocket(), 2);
  EXPECT_EQ(s.Link.LocalColour(), 2);
  EXPECT_EQ(s.OpponentName, "Bia Maria");
  // Turned as the new game dialog turns it: the peer's white at the top, to move.
  BoardOf(g.Main())->SetWhiteOnTop(true);
  g.Main().OnlineGameBegins();
  relay.peer->write("Jogada:>:>:53(/)37");
  ASSERT_TRUE(WaitFor([&] { return At(g, Square::E4) == 'P'; }));

  WhenModal(&g.NewGame(), [&] {
    EXPECT_EQ(Control<QLabel>(g.NewGame(), "Label8")->text(), "Cancelar");
    Click(Control<QLabel>(g.NewGame(), "Label8"));
  });
  relay.peer->disconnectFromHost();
  // The notice comes after the series has ended, and the dialog after the notice.
  ASSERT_TRUE(WaitFor([&] {
    return !s.Link.Online() && !g.boxes.Texts(Kind::Inform).isEmpty() && !g.NewGame().isVisible();
  })) << "the notice and the new game dialog closed";
  EXPECT_EQ(g.boxes.Texts(Kind::Inform), QStringList{"Bia Maria saiu do jogo."});
  EXPECT_FALSE(Control<QFrame>(g.Main(), "Panel5")->isVisible());
}

TEST(PeerConnection, TheLosingConnectionOfARaceIsClosedUnused) {
  TestGame g{kConfig};
  GameControlState& s = g.State();
  s.LocalName = QStringLiteral("Ana");
  Listener first;
  Listener second;
  // WS won: a late connection on WS2 goes at once, without a word.
  s.Link.Requested();
  ASSERT_TRUE(s.Link.Accepted(1));
  Control<TWinsock>(g.Main(), "WS2")->Connect(QStringLiteral("127.0.0.1"), second.Port());
  ASSERT_TRUE(WaitFor([&] { return second.closed; }));
  EXPECT_TRUE(second.received.isEmpty());
  // WS2 won: the same for WS.
  s.Link.Reset();
  s.Link.Requested();
  ASSERT_TRUE(s.Link.Called(2));
  Control<TWinsock>(g.Main(), "WS")->Connect(QStringLiteral("127.0.0.1"), first.Port());
  ASSERT_TRUE(WaitFor([&] { return first.closed; }));
  EXPECT_TRUE(first.received.isEmpty());
  EXPECT_EQ(Control<TWinsock>(g.Main(), "WS")->SocketState(), TWinsock::sckClosed);
  EXPECT_EQ(s.Link.Role(), kClientRole) << "the winner's role";

  // A caller on WS2 while WS holds the game is turned away.
  s.Link.Reset();
  s.Link.Requested();
  ASSERT_TRUE(s.Link.Accepted(1));
  Control<TWinsock>(g.Main(), "WS2")->SetLocalPort(0);
  Control<TWinsock>(g.Main(), "WS2")->StartListening();
  QTcpSocket caller;
  bool callerClosed = false;
  QObject::connect(&caller, &QTcpSocket::disconnected, [&] { callerClosed = true; });
  caller.connectToHost(QHostAddress::LocalHost, Control<TWinsock>(g.Main(), "WS2")->LocalPort());
  ASSERT_TRUE(WaitFor([&] { return callerClosed; }));
  EXPECT_EQ(s.Link.ActiveSocket(), 1);
  EXPECT_EQ(s.Link.ConnectedSocket(), 1);
  EXPECT_EQ(s.Link.Role(), kServerRole);
  Control<TWinsock>(g.Main(), "WS2")->Close();
}

TEST(PeerConnection, TheInGameNoticeCarriesTheNamesPercentEncodedAndNeverHoldsOrTroublesTheGame) {
  App();  // before the server's socket, which needs the application's event loop
  QByteArray request;
  QTcpServer http;
  ASSERT_TRUE(http.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&http, &QTcpServer::newConnection, [&] {
    QTcpSocket* c = http.nextPendingConnection();
    QObject::connect(c, &QTcpSocket::readyRead, c, [&request, c] {
      request += c->readAll();
      if (!request.contains("\r\n\r\n")) return;
      c->write("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK");
      c->disconnectFromHost();
    });
  });
  TestGame g{QStringLiteral("[OPC]\r\nServidor=http://127.0.0.1:%1\r\n").arg(http.serverPort()).toLatin1()};
  GameControlState& s = g.State();
  const auto noticeSent = [&] {
    return WaitFor(
        [&] { return request.contains("\r\n\r\n") && !Control<TInet>(g.Main(), "Inet1")->StillExecuting(); });
  };
  s.LobbyGame = true;
  s.Link.Requested();
  s.Link.Accepted(1);  // the side that accepted
  s.LocalName = QStringLiteral("Ana Maria&Acao=X");
  s.OpponentName = QStringLiteral("Bia #1?");
  g.Main().Jogando_Online();
  EXPECT_EQ(Control<TInet>(g.Main(), "Inet1")->RequestTimeout(), 6);
  ASSERT_TRUE(noticeSent()) << "the notice reaching the server";
  EXPECT_TRUE(request.startsWith(
      "GET /html/listarusuarios.php?NomeUsuario=Ana%20Maria%26Acao%3DX&prog=Tabulim&Acao=Deletar_Conectado"
      "&wPlayer=Bia%20%231%3F HTTP/1.1\r\n"))
      << request.left(200).toStdString();

  // The joining side names nobody; a relayed game sends no notice at all.
  request.clear();
  s.Link.Reset();
  s.Link.Requested();
  s.Link.Called(1);
  g.Main().Jogando_Online();
  ASSERT_TRUE(noticeSent()) << "the joining side's notice";
  EXPECT_TRUE(request.contains("&wPlayer= HTTP/1.1")) << request.left(200).toStdString();
  request.clear();
  s.Link.Relayed();
  g.Main().Jogando_Online();
  // A later notice marks the point by which a relayed one would have come.
  s.Link.DirectFirst();
  g.Main().Jogando_Online();
  ASSERT_TRUE(noticeSent()) << "the notice after the relayed one";
  EXPECT_EQ(request.count("GET "), 1) << request.toStdString();

  // A server that is gone: the game is not held up and the player sees no box.
  const quint16 gone = http.serverPort();
  http.close();
  g.Main().Jogando_Online();
  ASSERT_TRUE(WaitFor([&] { return !Control<TInet>(g.Main(), "Inet1")->StillExecuting(); }))
      << "the refused notice's end";
  EXPECT_TRUE(g.boxes.Boxes().empty()) << "port " << gone;
}

TEST(PeerConnection, HiddenModePlaysTheLocalSideWithItsPauses) {
  TestGame ana{kConfig + "RJ=kelP\r\n"};
  TestGame bia{kConfig};
  ana.Main().Random = [](int) { return 0; };  // Ana white, quick shallow searches
  ASSERT_TRUE(StartByIp(ana, bia));
  ASSERT_TRUE(Control<PictureBox>(ana.Main(), "ImgRamdom")->isVisible());
  QTest::mouseDClick(Control<PictureBox>(ana.Main(), "ImgRamdom"), Qt::LeftButton);
  EXPECT_TRUE(ana.State().AutoPlayOnline);
  EXPECT_TRUE(BoardOf(ana.Main())->ComputerPlaysWhite());
  // The computer's opening move arrives at Bia like any other.
  ASSERT_TRUE(WaitFor([&] { return Control<QListWidget>(bia.Main(), "ListBox1")->count() == 1; }));
  EXPECT_TRUE(Control<QFrame>(bia.Main(), "Panel1")->isEnabled());
  EXPECT_FALSE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
  EXPECT_EQ(ana.State().LastMover, 1);
  EXPECT_EQ(BoardOf(ana.Main())->Position(), BoardOf(bia.Main())->Position());
  Disconnect(ana);
  Disconnect(bia);
}

}  // namespace
}  // namespace tabulim::testing
