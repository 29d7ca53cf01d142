// Two complete games in one process finding each other through the real server.

#include "lobby_test_support.h"

#include <QListWidget>
#include <QPlainTextEdit>

namespace tabulim {
namespace {

using namespace testing;

// Expects `a` to be the game that joined as Ana and `b` as Bia, the nicks MeetInLobby types, so
// the argument order matters. Different WhiteOnTop values show that the two games agreed on
// opposite colours.
void ExpectOppositeSides(TestGame& a, TestGame& b) {
  EXPECT_EQ(a.State().OpponentName, "Bia");
  EXPECT_EQ(b.State().OpponentName, "Ana");
  EXPECT_NE(BoardOf(a.Main())->WhiteOnTop(), BoardOf(b.Main())->WhiteOnTop());
  EXPECT_FALSE(LobbyOf(a).isVisible());
  EXPECT_FALSE(LobbyOf(b).isVisible());
  EXPECT_EQ(Control<QLabel>(a.Main(), "Label1")->text(), "Jogo iniciado");
}

TEST(LobbyGame, InListModeOneWaitsAndTheOtherFindsAndCallsHim) {
  ServerProcess server({QStringLiteral("--mode"), QStringLiteral("list")});
  ASSERT_TRUE(server.Running());
  const quint16 portA = FreePort();
  const quint16 portB = FreePort();
  TestGame a(LobbyConfig(server.HttpPort(), "txtporta=True\r\n"));
  TestGame b(LobbyConfig(server.HttpPort(), "PortaLocal=" + QByteArray::number(portB) + "\r\n"));
  // Ana types her port in the dialog's port field.
  Control<QLineEdit>(a.NewGame(), "TxtPorta")->setText(QString::number(portA));
  // Attached before the lobby opens, because the log only collects lines emitted after it
  // connects.
  StatusLog bStatus(LobbyOf(b));

  // Bia's game is not shown until Ana's is waiting. That order fixes the roles checked below: Ana
  // is the one called, Bia the one calling.
  MeetInLobby(a, b, [&] { return Waiting(LobbyOf(a)); });

  ExpectOppositeSides(a, b);
  EXPECT_EQ(a.Main().Settings().ReadConfig("PortaLocal", ""), QString::number(portA));
  // Ana accepted Bia's call on her listening port.
  EXPECT_EQ(a.State().Link.Role(), "Servidor");
  EXPECT_EQ(b.State().Link.Role(), "Cliente");
  EXPECT_FALSE(a.State().Link.RelayMode());
  EXPECT_TRUE(a.State().Link.PeerNegotiatesColour());
  EXPECT_TRUE(bStatus.lines.contains(QStringLiteral("Conectar a: ???.?.?.?:") + QString::number(portA)))
      << bStatus.lines.join('|').toStdString();
  EXPECT_TRUE(bStatus.lines.contains("Conectado.\r\rRecebendo parametros para iniciar o jogo"));
  EXPECT_EQ(a.Main().Settings().ReadConfig("PortaSugerida", ""), "2001");
  const QByteArray log = server.Log();
  EXPECT_TRUE(log.contains("list Adicionar")) << log.toStdString();
  // The game's start took both off the list.
  ASSERT_TRUE(WaitFor([&] { return server.Log().contains("playing"); }));
  // A third player asks for the list with an empty action and gets one without entries. Asking
  // before the log says "playing" could still find Ana or Bia listed.
  EXPECT_EQ(server::testing::HttpGet(server.HttpPort(), server::testing::ListTarget("", "Caio", 2999)).body,
            "Lista**!!Lista");
}

// Two copies on one machine with the same port: the waiting one moves to a spare port,
// the server lists that one, and the other copy calls him there.
TEST(LobbyGame, TwoCopiesWithOnePortMeetInListMode) {
  ServerProcess server({QStringLiteral("--mode"), QStringLiteral("list")});
  ASSERT_TRUE(server.Running());
  QTcpServer holder;  // the port both are set to is taken before either starts
  // The holder keeps listening until the test ends, so neither game can take this port later on.
  ASSERT_TRUE(holder.listen(QHostAddress::Any, FreePort()));
  const QByteArray samePort = "PortaLocal=" + QByteArray::number(holder.serverPort()) + "\r\n";
  TestGame a(LobbyConfig(server.HttpPort(), samePort));
  TestGame b(LobbyConfig(server.HttpPort(), samePort));
  StatusLog bStatus(LobbyOf(b));
  int aPort = 0;

  // The port is read at the moment Ana is seen waiting. Polling stops once the condition returns
  // true, so aPort keeps that value.
  MeetInLobby(a, b, [&] {
    if (!Waiting(LobbyOf(a))) return false;
    aPort = Control<TWinsock>(a.Main(), "WS")->LocalPort();
    return true;
  });

  ExpectOppositeSides(a, b);
  EXPECT_NE(aPort, holder.serverPort());
  EXPECT_EQ(b.State().Link.Role(), "Cliente");
  // Both settings name the held port, so Bia can call aPort only if the server's list gave it to
  // her.
  EXPECT_TRUE(bStatus.lines.contains(QStringLiteral("Conectar a: ???.?.?.?:") + QString::number(aPort)))
      << bStatus.lines.join('|').toStdString();
  EXPECT_TRUE(a.boxes.Boxes().empty());
  EXPECT_TRUE(b.boxes.Boxes().empty());
}

TEST(LobbyGame, AtTheRelayBothMeetPlayChatAndOneLeaves) {
  ServerProcess server;
  ASSERT_TRUE(server.Running());
  TestGame a(LobbyConfig(server.HttpPort(), "PortaLocal=" + QByteArray::number(FreePort()) + "\r\n"));
  TestGame b(LobbyConfig(server.HttpPort(), "PortaLocal=" + QByteArray::number(FreePort()) + "\r\n"));

  // Compares the exact relay status instead of using Waiting(), which also accepts the list's
  // waiting text and would let a fallback to the list pass.
  MeetInLobby(a, b, [&] { return LobbyOf(a).StatusText() == "Conectado ao Servidor - Aguardando oponente"; });

  ExpectOppositeSides(a, b);
  EXPECT_TRUE(a.State().Link.RelayMode());
  EXPECT_TRUE(b.State().Link.RelayMode());
  // Colour 1 is White and 2 is Black; a player with Black sees White at the top.
  for (TestGame* g : {&a, &b}) EXPECT_EQ(BoardOf(g->Main())->WhiteOnTop(), g->State().Link.LocalColour() == 2);
  // Either game may get White, so the moves below go through these references and not through `a`
  // and `b`.
  TestGame& white = a.State().Link.LocalColour() == 1 ? a : b;
  TestGame& black = &white == &a ? b : a;

  DragPiece(*BoardOf(white.Main()), Square::E2, Square::E4);
  // Each move must reach the other board before the reply is dragged. Capital letters are White's
  // pieces, small ones Black's.
  ASSERT_TRUE(WaitFor([&] { return BoardOf(black.Main())->PieceAt(Square::E4) == 'P'; }));
  DragPiece(*BoardOf(black.Main()), Square::E7, Square::E5);
  ASSERT_TRUE(WaitFor([&] { return BoardOf(white.Main())->PieceAt(Square::E5) == 'p'; }));
  DragPiece(*BoardOf(white.Main()), Square::G1, Square::F3);
  ASSERT_TRUE(WaitFor([&] { return BoardOf(black.Main())->PieceAt(Square::F3) == 'N'; }));

  QTest::keyClicks(Control<QLineEdit>(black.Main(), "Edit3"), QStringLiteral("Boa sorte!"));
  Click(Control<QPushButton>(black.Main(), "SpeedButton9"));
  // Black may be Ana or Bia, so the expected chat line takes the name from the game's state.
  const QString line = black.State().LocalName + QStringLiteral(" diz: Boa sorte!");
  ASSERT_TRUE(WaitFor([&] { return Control<QPlainTextEdit>(white.Main(), "Memo1")->toPlainText().contains(line); }));

  // Ana leaves; Bia is told and both are back at the new game dialog.
  a.boxes.confirmAnswers.push_back(true);
  // Both closers are set before the click, since the new game dialog runs a nested modal loop that
  // they must end.
  CloseDialogWhenBack(a);
  CloseDialogWhenBack(b);
  Click(OnlineMenuItem(a.Main(), 3));
  ASSERT_TRUE(WaitFor([&] { return b.boxes.Texts(ScriptedMessageBoxes::Kind::Inform).contains("Ana saiu do jogo."); }));
  ASSERT_TRUE(WaitFor([&] { return !a.NewGame().isVisible() && !b.NewGame().isVisible(); }));
  EXPECT_FALSE(a.State().Link.Online());
  EXPECT_FALSE(b.State().Link.Online());
  EXPECT_FALSE(a.boxes.Texts(ScriptedMessageBoxes::Kind::Inform).contains("Bia saiu do jogo."));
}

// A listed player whose handshake never finishes: after 30 seconds the search goes on.
TEST(LobbyGame, AHandshakeThatNeverFinishesResumesTheListCycle) {
  ServerProcess server({QStringLiteral("--mode"), QStringLiteral("list")});
  ASSERT_TRUE(server.Running());
  // Called before the silent peer is made, as its server reports connections through Qt's events
  // and no TestGame exists yet.
  App();
  SilentPeer ghost;
  ASSERT_EQ(server::testing::HttpGet(server.HttpPort(),
                                     server::testing::ListTarget("Adicionar", "Fantasma", ghost.server.serverPort()))
                .status,
            200);
  TestGame a(LobbyConfig(server.HttpPort(), "PortaLocal=" + QByteArray::number(FreePort()) + "\r\n"));
  TFrmConnect& lobby = LobbyOf(a);
  StatusLog status(lobby);
  // The second connection proves the search resumed: the first call stalls, is dropped at the
  // time-out, and the list leads back to the same player. Cancelling then ends the lobby, as
  // RunLobby requires of its last step.
  RunLobby(
      a, "Ana", [&] { return ghost.connections == 2; }, [&] { Click(LobbyButton(lobby)); },
      "a second call of the silent player after the handshake's time-out");
  EXPECT_TRUE(ghost.received.startsWith("Nick:Ana|||5|||A")) << ghost.received.toStdString();
  const int connected = status.lines.indexOf("Conectado.\r\rRecebendo parametros para iniciar o jogo");
  // Must hold before the next search, because indexOf returns -1 for a missing line and a start of
  // -1 would mean the last entry.
  ASSERT_GE(connected, 0);
  // Searching from `connected` skips the list check that came before the first call.
  EXPECT_GE(status.lines.indexOf("Verificando lista...", connected), 0) << status.lines.join('|').toStdString();
  EXPECT_FALSE(a.State().Link.Online());
}

}  // namespace
}  // namespace tabulim
