// One game in the lobby: the check-in's outcomes, the list replies, cancelling, waiting
// in the tray, and the readings of the replies.

#include "lobby_test_support.h"

#include "online/lobby_requests.h"
#include "platform/inet.h"
#include "platform/tabulim_error.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QSystemTrayIcon>

#include <csignal>

namespace tabulim {
namespace {

using namespace testing;
using Kind = ScriptedMessageBoxes::Kind;

// Ends in CRLF, so the line can be joined to others in the configuration text, as with
// "txtporta=True" in LobbyTrouble. A fresh port for the game keeps consecutive cases from
// competing for a fixed one.
QByteArray FreeLocalPort() { return "PortaLocal=" + QByteArray::number(FreePort()) + "\r\n"; }

// Version numbers are compared as plain integers. "5.10.0" must come out above 5.9.1, which
// comparing the texts would get wrong, since "1" sorts before "9". A part that is not a number
// throws instead of counting as zero.
TEST(LobbyReplies, VersionsAndMasking) {
  // Each digit becomes a question mark while dots and colon stay, so the length of every part
  // still shows.
  EXPECT_EQ(Mascara("192.168.0.1:2001"), "???.???.?.?:????");
  const int own = OwnVersionNumber(5, 9, 1);
  // 5 * 10000 + 9 * 100 + 1 = 50901: minor and patch take two decimal digits each.
  EXPECT_EQ(own, 50901);
  EXPECT_GT(OfferedVersionNumber("5.9.2"), own);
  EXPECT_GT(OfferedVersionNumber("5.10.0"), own);
  // A version of two parts ranks below the own one, even with a higher major number.
  EXPECT_LT(OfferedVersionNumber("6.0"), own);
  EXPECT_THROW(OfferedVersionNumber("5.9.x"), TabulimError);
}

// What the check-in can answer, with the real server.
TEST(LobbyCheckIn, EveryOutcome) {
  struct Case {
    const char* name;
    QStringList serverArgs;
    QString nick;
    // Answers for the confirm boxes, taken in order. An empty queue means that no question is
    // expected in that case.
    std::deque<bool> confirm;
    QStringList informs;  // boxes expected, in order
    bool waitsAfter;      // the search goes on to the waiting list
  };
  // The semicolon marks a line break: the box is expected to show a carriage return in its place.
  const QString notice = QStringLiteral("Servidor em manutenção;Volte mais tarde");
  // The game reports itself as 5.9.1, so 5.10.0 and 5.9.2 bring up the question and 5.9.1 does
  // not. Refusing the update lets the search go on to the list; accepting it ends the program.
  const Case cases[] = {
      {"missing data", {}, "", {}, {"Erro n 23 : Não foi possível manter a conexão"}, false},
      {"blocking notice",
       {"--notice", notice, "--notice-blocking"},
       "Ana",
       {},
       {"Servidor em manutenção\rVolte mais tarde"},
       false},
      {"update refused", {"--newest-version", "5.10.0"}, "Ana", {false}, {}, true},
      {"same version", {"--newest-version", "5.9.1"}, "Ana", {}, {}, true},
      {"update accepted",
       {"--newest-version", "5.9.2"},
       "Ana",
       {true},
       {"O Download da cópia mais recente será iniciado automaticamente.\r\rO Tabulim será fechado para que você "
        "possa proceder o download e instalação da nova copia"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the game, so it is destroyed after it: the server is still there while the
    // game shuts down.
    ServerProcess server(QStringList{"--mode", "list"} + c.serverArgs);
    ASSERT_TRUE(server.Running());
    TestGame game(LobbyConfig(server.HttpPort(), FreeLocalPort()));
    game.boxes.confirmAnswers = c.confirm;
    TFrmConnect& lobby = LobbyOf(game);
    bool reachedWaiting = false;
    RunLobby(
        game, c.nick,
        [&] {
          // One condition for each way to come to rest: on the list, failed with the button now
          // "Sair", ended by the accepted update, or closed by the blocking notice. A box alone is
          // not enough for the last, because missing data shows one too and leaves the window
          // open.
          return Waiting(lobby) || LobbyButton(lobby)->text() == "Sair" || game.exitCode.has_value() ||
                 (!game.boxes.Texts(Kind::Inform).isEmpty() && !lobby.isVisible());
        },
        [&] {
          // Read before the window is closed below, since afterwards the lobby is no longer
          // waiting.
          reachedWaiting = Waiting(lobby);
          // The ended process (only recorded here) leaves the window open.
          if (game.exitCode) lobby.reject();
          // After the reject() above or a blocking notice the window is already hidden, and there
          // is no button left to press.
          if (lobby.isVisible()) Click(LobbyButton(lobby));
          // A blocking notice closes the window by itself.
          ASSERT_TRUE(WaitFor([&] { return !lobby.isVisible(); }));
        });
    EXPECT_EQ(game.boxes.Texts(Kind::Inform), c.informs);
    EXPECT_EQ(reachedWaiting, c.waitsAfter);
    // An answer left in the queue would mean that the expected question was never asked.
    EXPECT_TRUE(game.boxes.confirmAnswers.empty());
    const QStringList asked = game.boxes.Texts(Kind::Confirm);
    if (!c.confirm.empty()) {
      ASSERT_EQ(asked.size(), 1);
      EXPECT_TRUE(asked[0].startsWith("Existe uma atualização para o Tabulim.\r\rDeseja fazer o download da versão "));
      EXPECT_TRUE(asked[0].endsWith(" agora?"));
    } else {
      EXPECT_TRUE(asked.isEmpty());
    }
    // Compares the whole queue, so it holds just for the case with the single answer true. There
    // the program asks to end with code 1 and opens one download address, on the same port as the
    // test server.
    if (c.confirm == std::deque<bool>{true}) {
      EXPECT_EQ(game.exitCode, 1);
      ASSERT_EQ(game.shell.Opened().size(), 1);
      EXPECT_EQ(game.shell.Opened()[0].toString(),
                QStringLiteral("http://127.0.0.1:%1/arquivos/jogos/tabulim.exe").arg(server.HttpPort()));
    } else {
      EXPECT_FALSE(game.exitCode.has_value());
    }
    // Only a search that got as far as the list tells the server it leaves.
    if (c.waitsAfter) {
      // The request reaches the server's log from another process, possibly after the window has
      // closed, so the check waits for it.
      EXPECT_TRUE(WaitFor([&] { return server.Log().contains("leave"); })) << "the leave request";
    } else {
      EXPECT_FALSE(server.Log().contains("leave")) << server.Log().toStdString();
    }
    EXPECT_FALSE(game.State().Link.Online());
  }
}

TEST(LobbyCheckIn, ANonBlockingNoticeIsShownOncePerRun) {
  // The suggested port travels with the check-in reply, and the test expects it in the settings
  // afterwards, under "PortaSugerida".
  ServerProcess server({"--mode", "list", "--notice", "Bem-vindo;ao Tabulim", "--suggested-port", "2345"});
  ASSERT_TRUE(server.Running());
  TestGame game(LobbyConfig(server.HttpPort(), FreeLocalPort()));
  TFrmConnect& lobby = LobbyOf(game);
  // Both showings use the same TestGame, because the notice is limited per run of the program; a
  // new game for the second showing would count as a new run.
  for (int showing = 0; showing < 2; ++showing)
    RunLobby(
        game, "Ana", [&] { return Waiting(lobby); }, [&] { Click(LobbyButton(lobby)); });
  // Comparing the whole list checks the count as well: two showings, one box.
  EXPECT_EQ(game.boxes.Texts(Kind::Inform), QStringList{"Bem-vindo\rao Tabulim"});
  EXPECT_EQ(game.Main().Settings().ReadConfig("PortaSugerida", ""), "2345");
}

// Cancelling: on the waiting list the server is told and drops the entry; at the relay
// nothing is sent.
TEST(LobbyCancel, TellsTheServerOnlyOnTheWaitingList) {
  for (const bool relay : {false, true}) {
    SCOPED_TRACE(relay ? "relay" : "list");
    // Without arguments the server takes the player to the relay; "--mode list" sends him to the
    // waiting list.
    ServerProcess server(relay ? QStringList{} : QStringList{"--mode", "list"});
    ASSERT_TRUE(server.Running());
    // Kept in a variable because the same number must appear in the configuration and in the list
    // entry looked for below.
    const quint16 port = FreePort();
    TestGame game(LobbyConfig(server.HttpPort(), "PortaLocal=" + QByteArray::number(port) + "\r\n"));
    TFrmConnect& lobby = LobbyOf(game);
    const QByteArray entry = "127.0.0.1:" + QByteArray::number(port);
    QByteArray listedBefore;
    RunLobby(
        game, "Ana Maria", [&] { return Waiting(lobby); },
        [&] {
          // Another player, Caio, asks for the list while Ana still waits. It has to happen before
          // the click, since cancelling removes the entry.
          listedBefore =
              server::testing::HttpGet(server.HttpPort(), server::testing::ListTarget("", "Caio", 2999)).body;
          Click(LobbyButton(lobby));
        });
    EXPECT_FALSE(lobby.isVisible());
    EXPECT_FALSE(game.State().Link.Online());
    EXPECT_EQ(Control<TWinsock>(game.Main(), "WS")->SocketState(), TWinsock::sckClosed);
    EXPECT_EQ(Control<TWinsock>(game.Main(), "WS2")->SocketState(), TWinsock::sckClosed);
    if (!relay) {
      EXPECT_TRUE(WaitFor([&] { return server.Log().contains("leave"); })) << "the leave request";
    } else {
      EXPECT_FALSE(server.Log().contains("leave")) << server.Log().toStdString();
    }
    // On the list the entry must have been there, or its absence after the cancel would prove
    // nothing. At the relay it must never have been listed.
    EXPECT_EQ(listedBefore.contains(entry), !relay) << listedBefore.toStdString();
    // Asked after the wait for "leave" above, so that in list mode the server has had the request
    // before its list is read again.
    EXPECT_FALSE(server::testing::HttpGet(server.HttpPort(), server::testing::ListTarget("", "Caio", 2999))
                     .body.contains(entry));
    if (!relay) {
      EXPECT_EQ(lobby.StatusText(), "Cancelando");
    }
  }
}

// A leave reply that is slow to come: nothing of that showing reaches into the next one.
TEST(LobbyCancel, ASlowLeaveReplyLeavesNothingRunningForTheNextShowing) {
  App();
  FakeLobbyServer fake;
  // The fields are separated by "**". The one that begins with "Porta:" carries the port the
  // server suggests, which AnEntryWithoutPortIsCalledOnTheSuggestedPort relies on.
  fake.answers["ValidarX"] = {"Tabulim**-**-**True**Porta:2001**-**-"};
  fake.answers["Server"] = {"LISTA"};
  // What follows "!!" is the entries. "Lista" there offers nobody to call, so the lobby goes on
  // waiting; an address in that place would be called.
  fake.answers["*"] = {"Lista**!!Lista"};
  fake.answers["Deletar"] = {"OK"};
  // Long enough for the second showing to begin while the reply to the first one's leave is still
  // held back.
  fake.delayMs["Deletar"] = 1500;
  TestGame game(LobbyConfig(fake.Port(), FreeLocalPort()));
  TFrmConnect& lobby = LobbyOf(game);
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    bool reachedWaiting = false;
    RunLobby(
        game, "Ana", [&] { return Waiting(lobby); },
        [&] {
          reachedWaiting = true;
          Click(LobbyButton(lobby));
        },
        "the no-candidate wait");
    EXPECT_TRUE(reachedWaiting);
    EXPECT_FALSE(lobby.isVisible());
    // Counts requests over both showings: one after the first, two after the second. It does not
    // wait for the delayed reply, which is what lets the showings overlap.
    EXPECT_TRUE(WaitFor([&] { return fake.With("Deletar").size() == showing + 1; }))
        << "the leave request; " << fake.targets.join('\n').toStdString();
  }
  EXPECT_TRUE(game.boxes.Boxes().empty());
}

// Every way out of the lobby ends what it opened and tells the server the player leaves.
TEST(LobbyClose, EveryRouteClosesTheSocketsAndSendsTheLeave) {
  // The lobby's own button is the third way out and is covered by LobbyCancel; these two do not
  // pass through it.
  const std::pair<const char*, std::function<void(TFrmConnect&)>> routes[] = {
      {"Escape", [](TFrmConnect& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
      {"close box", [](TFrmConnect& w) { w.close(); }},
  };
  for (const auto& [name, route] : routes) {
    SCOPED_TRACE(name);
    ServerProcess server({"--mode", "list"});
    ASSERT_TRUE(server.Running());
    const quint16 port = FreePort();
    TestGame game(LobbyConfig(server.HttpPort(), "PortaLocal=" + QByteArray::number(port) + "\r\n"));
    TFrmConnect& lobby = LobbyOf(game);
    RunLobby(
        game, "Ana", [&] { return Waiting(lobby); }, [&] { route(lobby); }, "the no-candidate wait");
    EXPECT_FALSE(lobby.isVisible());
    EXPECT_EQ(Control<TWinsock>(game.Main(), "WS")->SocketState(), TWinsock::sckClosed);
    EXPECT_EQ(Control<TWinsock>(game.Main(), "WS2")->SocketState(), TWinsock::sckClosed);
    EXPECT_TRUE(WaitFor([&] { return server.Log().contains("leave"); })) << "the leave request";
    EXPECT_FALSE(server::testing::HttpGet(server.HttpPort(), server::testing::ListTarget("", "Caio", 2999))
                     .body.contains("127.0.0.1:" + QByteArray::number(port)));
    EXPECT_TRUE(game.boxes.Boxes().empty());
  }
}

// Server trouble reaches the player as a Portuguese message that says what to do, and
// the window's button then closes it.
TEST(LobbyTrouble, EachFailureIsToldAndLeavesAWayOut) {
  const QString unreachable =
      QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão e tente de novo mais tarde.");
  App();
  // The port the player typed in the port field, held by another program.
  QTcpServer holder;
  // Port 0 lets the system pick a free one. The holder lives outside the loop, so the port stays
  // taken while the case that needs it runs.
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  const int held = holder.serverPort();
  struct Case {
    const char* name;
    QString message;
    bool listed;  // the player was on the list when it happened
  };
  const Case cases[] = {
      {"closed port", unreachable, false},
      {"a server that never answers", QStringLiteral("O servidor não respondeu. Tente de novo mais tarde."), false},
      // A server that stops is told at once (AServerThatGoesDownIsTold); one that goes
      // silent, at the next list request.
      {"server silent during the list wait", QStringLiteral("O servidor não respondeu. Tente de novo mais tarde."),
       true},
      {"the typed port in use", PortInUseMessage(held), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SilentPeer silent;
    FakeLobbyServer fake;
    fake.answers["ValidarX"] = {"Tabulim**-**-**True**Porta:2001**-**-"};
    fake.answers["Server"] = {"LISTA"};
    fake.answers["*"] = {"Lista**!!Lista"};
    // Both fake peers exist in all cases, and the case's name picks the port the game is pointed
    // at. Nothing listens on the first one.
    const std::map<QString, quint16> ports{{"closed port", FreePort()},
                                           {"a server that never answers", silent.server.serverPort()},
                                           {"server silent during the list wait", fake.Port()},
                                           {"the typed port in use", fake.Port()}};
    // The std::string makes this a comparison of text; two char pointers would be compared by
    // address. "txtporta=True" goes with the port as the player's own choice, which is why its
    // being in use is reported.
    const QByteArray localPort = c.name == std::string("the typed port in use")
                                     ? "txtporta=True\r\nPortaLocal=" + QByteArray::number(held) + "\r\n"
                                     : FreeLocalPort();
    TestGame game(LobbyConfig(ports.at(c.name), localPort));
    TFrmConnect& lobby = LobbyOf(game);
    bool silenced = false;
    RunLobby(
        game, "Ana",
        [&] {
          // The condition is polled again and again, so the flag makes the change happen once. It
          // has to wait for the list: a delay from the start could hit an earlier step and test
          // another failure.
          if (c.listed && !silenced && Waiting(lobby)) {
            // Ten times the request's time limit, so the time-out comes long before the late reply
            // could.
            fake.delayMs[QString()] = 10 * LobbySearch::kRequestMs;  // the list requests after the first
            silenced = true;
          }
          return LobbyButton(lobby)->text() == "Sair";
        },
        [&] {
          EXPECT_EQ(lobby.StatusText(), c.message);
          EXPECT_FALSE(Control<QLabel>(lobby, "Label2")->isVisible());  // no "Aguarde" over nothing
          EXPECT_FALSE(Control<QLabel>(lobby, "Label5")->isVisible());
          Click(LobbyButton(lobby));
        },
        "the button \"Sair\" after the failure");
    EXPECT_FALSE(lobby.isVisible());
    // The same text as in the status line, in exactly one box.
    EXPECT_EQ(game.boxes.Texts(Kind::Inform), QStringList{c.message});
    EXPECT_TRUE(game.boxes.Texts(Kind::Error).isEmpty()) << game.boxes.Texts(Kind::Error).join('|').toStdString();
    EXPECT_EQ(Control<TWinsock>(game.Main(), "WS")->SocketState(), TWinsock::sckClosed);
  }
}

// The server stops while the player waits at the relay or on the list: he is told, as
// the connection to it ends, not at the next request, and the window closes.
TEST(LobbyTrouble, AServerThatGoesDownIsTold) {
  struct Case {
    QStringList serverArgs;
    // The status line that shows the player has arrived at the wait; the server is stopped only
    // then.
    const char* waiting;
  };
  const Case cases[] = {
      {{}, "Conectado ao Servidor - Aguardando oponente"},
      {{"--mode", "list"}, "Os usuários que estão on-line já estão jogando.\r\rPor favor aguarde..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waiting);
    ServerProcess server(c.serverArgs);
    ASSERT_TRUE(server.Running());
    TestGame game(LobbyConfig(server.HttpPort(), FreeLocalPort()));
    TFrmConnect& lobby = LobbyOf(game);
    RunLobby(
        game, "Ana", [&] { return lobby.StatusText() == c.waiting; },
        [&] {
          // SIGKILL cannot be caught, so the server has no chance to say goodbye. The system
          // closes its sockets, and that end of the connection is all the game gets to see.
          server.Stop(SIGKILL);
          QElapsedTimer sinceDeath;
          sinceDeath.start();
          // The limit is generous, and the time really taken is recorded below as a property of
          // the test, apart for relay and list.
          ASSERT_TRUE(WaitFor([&] { return !lobby.isVisible(); }, 20000)) << "the lobby's close after the server's end";
          ::testing::Test::RecordProperty(c.serverArgs.isEmpty() ? "relay_noticed_ms" : "list_noticed_ms",
                                          static_cast<int>(sinceDeath.elapsed()));
        },
        "the wait");
    // The next list request, had it come first, would have told another text.
    EXPECT_EQ(game.boxes.Texts(Kind::Inform), QStringList{"A conexão com o servidor caiu. Tente de novo mais tarde."});
    EXPECT_TRUE(game.boxes.Texts(Kind::Error).isEmpty());
  }
}

// The cancel during a request abandons it: its connection ends at once, and nothing
// shows when its time-out would have come.
TEST(LobbyTrouble, TheCancelAbandonsTheRequestInFlight) {
  App();
  SilentPeer silent;
  TestGame game(LobbyConfig(silent.server.serverPort(), FreeLocalPort()));
  TFrmConnect& lobby = LobbyOf(game);
  // The blank line ends an HTTP request's header, so once it has arrived the request is complete
  // and waiting for its reply. Clicking earlier could cancel before anything was in flight.
  RunLobby(
      game, "Ana", [&] { return silent.received.contains("\r\n\r\n"); }, [&] { Click(LobbyButton(lobby)); },
      "the check-in request at the silent server");
  EXPECT_FALSE(lobby.isVisible());
  EXPECT_FALSE(Control<TInet>(lobby, "Inet1")->StillExecuting());
  // Well before the request's own 12-second time-out.
  EXPECT_TRUE(WaitFor([&] { return silent.closed == 1; }, 6000)) << "the abandoned request's connection to end";
  EXPECT_TRUE(game.boxes.Boxes().empty());
}

// Replies the real server never gives, from a scripted one.
TEST(LobbyList, FaultyRepliesAndRetries) {
  struct Case {
    const char* name;
    // Replies to the "Adicionar" request, in order. The last one also serves the list requests
    // that follow.
    std::deque<QByteArray> list;
    QStringList informs;
    QString status;  // a status line that must have shown
    bool closesItself;
  };
  const Case cases[] = {
      {"missing data",
       {"Faltam dados"},
       {"Erro n 23b : Não foi possível manter a conexão"},
       "Conectando ao servidor",
       false},
      {"no entries",
       {"Sem lista"},
       {"Erro codigo interno nº 22c\r\rNão foi possível conectar a outro jogador devido a uma falha no servidor ou "
        "configuração da sua conexão.\r\rA mensagem recebida pelo servidor foi a seguinte: Sem lista\r\rPor favor "
        "tente mais tarde."},
       "Codigo interno nº 22c",
       true},
      {"try again", {"Tentar Novamente", "Lista**!!Lista"}, {}, "Nova tentativa", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App();
    FakeLobbyServer fake;
    fake.answers["ValidarX"] = {"Tabulim**-**-**True**Porta:2001**-**-"};
    fake.answers["Server"] = {"LISTA"};
    fake.answers["Adicionar"] = c.list;
    // The retry is a list request without "Adicionar". In "try again" the first reply is "Tentar
    // Novamente", and this one then brings "Lista**!!Lista" and the wait.
    fake.answers[""] = {c.list.back()};
    fake.answers["Deletar"] = {"OK"};
    TestGame game(LobbyConfig(fake.Port(), FreeLocalPort()));
    TFrmConnect& lobby = LobbyOf(game);
    // Collects the lines as they change, because one such as "Nova tentativa" is soon replaced and
    // would be missed by reading the status at the end.
    StatusLog status(lobby);
    bool closedItself = false;
    RunLobby(
        game, "Ana Maria",
        [&] {
          return Waiting(lobby) || LobbyButton(lobby)->text() == "Sair" ||
                 (!game.boxes.Texts(Kind::Inform).isEmpty() && !lobby.isVisible());
        },
        [&] {
          // Noted before the click, which would close the window in any case and hide the
          // difference.
          closedItself = !lobby.isVisible();
          if (!closedItself) Click(LobbyButton(lobby));
        });
    EXPECT_EQ(game.boxes.Texts(Kind::Inform), c.informs);
    EXPECT_TRUE(status.lines.contains(c.status)) << status.lines.join('|').toStdString();
    EXPECT_EQ(closedItself, c.closesItself);
    EXPECT_FALSE(lobby.isVisible());
    // The check-in names the player, encoded; the mode is asked a second time directly.
    ASSERT_FALSE(fake.With("ValidarX").isEmpty());
    EXPECT_EQ(fake.With("ValidarX")[0],
              "/html/listarusuarios.php?NomeUsuario=Ana%20Maria&prog=Tabulim&Acao=ValidarX&versao=5.9.1"
              "&compatibilidade=4");
    EXPECT_EQ(fake.With("Server").size(), 2);
    ASSERT_FALSE(fake.With("Adicionar").isEmpty());
    EXPECT_TRUE(fake.With("Adicionar")[0].contains(
                    "&p=" + QString::number(Control<TWinsock>(game.Main(), "WS")->LocalPort())) ||
                Control<TWinsock>(game.Main(), "WS")->SocketState() == TWinsock::sckClosed);
    if (c.list.front() == "Tentar Novamente") {
      // Exactly one retry: its reply is a proper list, after which the player waits.
      EXPECT_EQ(fake.With("").size(), 1);
    }
    // Only a player who may be listed says he leaves.
    const qsizetype leaves = c.list.front() == "Faltam dados" ? 0 : 1;
    // With no leave expected this is true at once, so the exact count on the next line decides
    // that case. For the others it gives the request time to arrive.
    EXPECT_TRUE(WaitFor([&] { return fake.With("Deletar").size() >= leaves; })) << "the leave request";
    EXPECT_EQ(fake.With("Deletar").size(), leaves) << fake.targets.join('\n').toStdString();
  }
}

// An entry without a port is called on the port the server suggested.
TEST(LobbyList, AnEntryWithoutPortIsCalledOnTheSuggestedPort) {
  App();
  SilentPeer peer;
  FakeLobbyServer fake;
  fake.answers["ValidarX"] = {"Tabulim**-**-**True**Porta:" + QByteArray::number(peer.server.serverPort()) + "**-**-"};
  fake.answers["Server"] = {"LISTA"};
  fake.answers["*"] = {"Lista**!!127.0.0.1"};
  TestGame game(LobbyConfig(fake.Port(), FreeLocalPort()));
  TFrmConnect& lobby = LobbyOf(game);
  StatusLog status(lobby);
  RunLobby(
      game, "Ana", [&] { return peer.connections == 1; }, [&] { Click(LobbyButton(lobby)); });
  EXPECT_TRUE(status.lines.contains("Conectar a: ???.?.?.?:" + QString::number(peer.server.serverPort())));
}

TEST(LobbyWaitMinimised, SendsTheWindowsAwayAndExplainsOnce) {
  ServerProcess server({"--mode", "list"});
  ASSERT_TRUE(server.Running());
  TestGame game(LobbyConfig(server.HttpPort(), FreeLocalPort()));
  TFrmConnect& lobby = LobbyOf(game);
  TForm1& main = game.Main();
  // The windows are sent below the screen, so "away" means a top edge at or past this height: on a
  // screen 1080 high, y is 1080 or more.
  const int screenHeight = main.screen()->geometry().height();
  // The second showing checks that the explanation is not repeated and that restoring still works
  // after the window manager has interfered.
  for (int showing = 0; showing < 2; ++showing) {
    int mainTop = 0;
    bool away = false;
    RunLobby(
        game, "Ana", [&] { return Waiting(lobby); },
        [&] {
          // Taken before the click moves the window, as the value that closing the lobby must
          // bring back.
          mainTop = main.y();
          Click(Control<QLabel>(lobby, "Label5"));
          away = main.y() >= screenHeight && lobby.y() >= screenHeight && game.NewGame().y() >= screenHeight &&
                 main.isHidden();
          if (showing == 1) {
            // A window manager that keeps windows on the screen, and minimises this one.
            main.move(main.x(), 0);
            // The window is now minimised at y = 0, so restoring has to undo both and use the
            // remembered top, not the current one.
            main.showMinimized();
          }
          Click(LobbyButton(lobby));
        });
    EXPECT_TRUE(away);
    // Closing the lobby brings everything back.
    EXPECT_EQ(main.y(), mainTop);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());
    EXPECT_FALSE(Control<QSystemTrayIcon>(main, "Icon1")->isVisible());
    // The remembered top must still be the place before the windows went away, not the 0 set
    // during the second showing.
    EXPECT_EQ(game.State().SavedMainTop, mainTop);
  }
  EXPECT_EQ(
      game.boxes.Texts(Kind::Inform),
      QStringList{"A tela do Tabulim será restaurada quando estabelecer uma conexão\r\rVocê pode restaurar a tela a "
                  "qualquer momento clicando no ícone do Tabulim perto do relógio do Windows"});
  // Kept in the settings once the explanation has been shown; the single box above covers both
  // showings.
  EXPECT_EQ(main.Settings().ReadConfig("alerta", ""), "True");
}

}  // namespace
}  // namespace tabulim
