// The play-by-IP window on its own: the address query against the matchmaking server,
// the creating side's list, spinner and listening, the joining side's panel and
// connect, cancelling, the close box, and a caller that goes away before the handshake.

#include "online_test_support.h"
#include "online/lobby_requests.h"
#include "platform/inet.h"
#include "server_process.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QWindow>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tabulim::testing {
namespace {

using server::testing::ServerProcess;

QByteArray ServerConfig(int port) {
  return QStringLiteral("[OPC]\r\nServidor=http://127.0.0.1:%1/\r\n").arg(port).toLatin1();
}

// Answers every HTTP request with one fixed body.
class FixedReplyServer {
 public:
  explicit FixedReplyServer(QByteArray body) : body_(std::move(body)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* s = server_.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
        if (!s->readAll().contains("\r\n\r\n")) return;
        s->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
        s->disconnectFromHost();
      });
    });
  }
  int Port() const { return server_.serverPort(); }

 private:
  QByteArray body_;
  QTcpServer server_;
};

// Opens the window as the new game dialog would, with `role`; `inWindow` runs once it
// is shown and, on the creating side, listening (so not from inside the address query's
// wait). Returns when the window has closed.
void OpenWindow(TestGame& g, const QString& role, std::function<void(TForm6&)> inWindow) {
  // The role as the new game dialog sets it; callers are taken only where a test asked
  // for a game.
  LinkState& link = g.State().Link;
  const bool asked = link.OnlineRequested();
  link.RequestedByIp(role == kServerRole, link.IpPort());
  if (!asked) link.Withdrawn();
  TForm6& w = IpWindow(g);
  When(
      [&g, &w, role] {
        return QApplication::activeModalWidget() == &w && (role == QStringLiteral("Cliente") || IsListening(g));
      },
      [&w, inWindow] { inWindow(w); });
  w.exec();
}

QStringList Lines(const QListWidget& list) {
  QStringList lines;
  for (int i = 0; i < list.count(); ++i) lines << list.item(i)->text();
  return lines;
}

// Whatever the matchmaking server does, the creator waits for the friend at once: a
// silent server once kept the list at "Aguarde.." and nothing listening for 6.5 s. The
// list gains the internet address only from a usable reply.
TEST(IpWindow, TheCreatorListensAtOnceWhateverTheAddressQueryMeets) {
  App();  // before the servers' sockets, which need the application's event loop
  FixedReplyServer wrongMarker("IP##10.0.0.9##");
  QTcpServer silent;  // takes the request and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  int requests = 0;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    QTcpSocket* s = silent.nextPendingConnection();
    QObject::connect(s, &QTcpSocket::readyRead, s,
                     [&requests, s] { requests += s->readAll().contains("getip") ? 1 : 0; });
  });
  const struct {
    const char* what;
    int port;
    bool answers;
  } cases[] = {{"a reply without the marker", wrongMarker.Port(), true},
               {"no server", 1, true},
               {"a silent server", silent.serverPort(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestGame g{ServerConfig(c.port)};
    IpWindow(g).SetPort(0);
    OpenWindow(g, QStringLiteral("Servidor"), [&](TForm6& w) {
      EXPECT_TRUE(Control<QTimer>(w, "Timer2")->isActive());
      if (c.answers) {
        EXPECT_TRUE(WaitFor([&] { return !w.AskingAddress(); })) << "the query's end";
      } else {
        EXPECT_TRUE(WaitFor([&] { return requests > 0; })) << "the request at the silent server";
        EXPECT_TRUE(w.AskingAddress());
      }
      EXPECT_EQ(Lines(*Control<QListWidget>(w, "ListBox1")),
                (QStringList{Control<TWinsock>(g.Main(), "WS")->LocalAddress() + QStringLiteral(" (Local)"),
                             "Porta: " + QString::number(Control<TWinsock>(g.Main(), "WS")->LocalPort())}));
      Click(Control<QPushButton>(w, "Button1"));
    });
    EXPECT_FALSE(IpWindow(g).AskingAddress());
    EXPECT_TRUE(g.boxes.Boxes().empty());
  }
}

TEST(IpWindow, CreatorListsItsAddressesSpinsAndListensUntilCancelled) {
  ServerProcess server;
  ASSERT_TRUE(server.Running());
  TestGame g{ServerConfig(server.HttpPort())};
  IpWindow(g).SetPort(0);
  OpenWindow(g, QStringLiteral("Servidor"), [&](TForm6& w) {
    EXPECT_EQ(w.windowTitle(), "Online por IP");
    EXPECT_FALSE(Control<QFrame>(w, "PanelCliente")->isVisible());
    // Not the game's own port: the list names it for the friend.
    const QStringList expected{"127.0.0.1 (Internet)",
                               Control<TWinsock>(g.Main(), "WS")->LocalAddress() + QStringLiteral(" (Local)"),
                               "Porta: " + QString::number(Control<TWinsock>(g.Main(), "WS")->LocalPort())};
    EXPECT_TRUE(WaitFor([&] { return !w.AskingAddress(); })) << "the address query's answer";
    EXPECT_EQ(Lines(*Control<QListWidget>(w, "ListBox1")), expected);
    // Read at every tick of the spinner's timer (after the window's own handler), since a
    // poll on a loaded machine would miss steps.
    QStringList seen{Control<QLabel>(w, "lblStatus")->text()};
    const QMetaObject::Connection tick = QObject::connect(Control<QTimer>(w, "Timer2"), &QTimer::timeout, &w,
                                                          [&] { seen << Control<QLabel>(w, "lblStatus")->text(); });
    EXPECT_TRUE(WaitFor([&] { return seen.size() >= 5; })) << "five steps of the spinner";
    QObject::disconnect(tick);
    for (int i = 1; i < 5; ++i)
      EXPECT_EQ(QStringLiteral("|/-\\").indexOf(seen[i]), (QStringLiteral("|/-\\").indexOf(seen[i - 1]) + 1) % 4);
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  EXPECT_FALSE(IpWindow(g).isVisible());
  EXPECT_EQ(Control<TWinsock>(g.Main(), "WS")->SocketState(), TWinsock::sckClosed);
  EXPECT_FALSE(Control<QTimer>(IpWindow(g), "Timer2")->isActive());
}

// Every way of closing the window ends the listening of the creator and the call of the
// joiner, so no caller can start a game later, uninvited.
TEST(IpWindow, EveryRouteOfClosingClosesTheSocket) {
  const std::pair<const char*, std::function<void(TForm6&)>> routes[] = {
      {"Cancelar", [](TForm6& w) { Click(Control<QPushButton>(w, "Button1")); }},
      {"Escape", [](TForm6& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
      {"close box", [](TForm6& w) { w.close(); }},
      {"window manager", [](TForm6& w) { w.windowHandle()->close(); }},
  };
  for (const auto& [route, closeWindow] : routes) {
    SCOPED_TRACE(route);
    TestGame g{ServerConfig(1)};
    IpWindow(g).SetPort(0);
    OpenWindow(g, QStringLiteral("Servidor"), [&](TForm6& w) { closeWindow(w); });
    EXPECT_EQ(Control<TWinsock>(g.Main(), "WS")->SocketState(), TWinsock::sckClosed) << "creator";
    EXPECT_FALSE(Control<QTimer>(IpWindow(g), "Timer1")->isActive());
    EXPECT_FALSE(Control<QTimer>(IpWindow(g), "Timer2")->isActive());

    // The joiner typed the port with the address, as the creator's list shows it.
    QTcpServer creator;
    ASSERT_TRUE(creator.listen(QHostAddress::LocalHost, 0));
    TestGame joiner{ServerConfig(1)};
    OpenWindow(joiner, QStringLiteral("Cliente"), [&](TForm6& w) {
      Control<QLineEdit>(w, "Edit2")->setText(QStringLiteral("127.0.0.1:") + QString::number(creator.serverPort()));
      Click(Control<QPushButton>(w, "Button2"));
      ASSERT_TRUE(WaitFor([&] {
        return Control<TWinsock>(joiner.Main(), "WS")->SocketState() == TWinsock::sckConnected;
      })) << "the joiner's connection to the creator's port";
      closeWindow(w);
    });
    EXPECT_EQ(Control<TWinsock>(joiner.Main(), "WS")->SocketState(), TWinsock::sckClosed) << "joiner";
  }
}

// A port held by another program (another copy, say), or any other failure to listen:
// the creator is told in our words which port, and is back in the new game dialog with
// nothing left waiting.
TEST(IpWindow, ACreatorWhoCannotListenIsToldAndNothingWaits) {
  App();
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  const int held = holder.serverPort();
  const struct {
    const char* what;
    int port;
    QString told;
    QString status;
  } cases[] = {
      {"a port in use", held, PortInUseMessage(held), QStringLiteral("A porta %1 está em uso.").arg(held)},
      {"no port at all", 70000, ListenFailureMessage(70000, QAbstractSocket::UnknownSocketError),
       QStringLiteral("Não foi possível aguardar na porta 70000.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestGame g{ServerConfig(1)};
    g.State().Link.RequestedByIp(true, 0);
    g.State().Link.Withdrawn();  // the role alone
    TForm6& w = IpWindow(g);
    w.SetPort(c.port);
    // Only a window that never closed needs this.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &w, [&] {
      ADD_FAILURE() << "the window's own close after the failed listening";
      w.reject();
    });
    bound.start(60000);
    w.exec();
    EXPECT_TRUE(bound.isActive());
    EXPECT_EQ(g.boxes.Texts(ScriptedMessageBoxes::Kind::Inform), QStringList{c.told});
    EXPECT_TRUE(g.boxes.Texts(ScriptedMessageBoxes::Kind::Error).isEmpty());
    EXPECT_FALSE(Control<QTimer>(w, "Timer1")->isActive());
    EXPECT_FALSE(Control<QTimer>(w, "Timer2")->isActive());
    EXPECT_EQ(Control<QLabel>(w, "Label3")->text(), c.status);
    EXPECT_EQ(Control<QListWidget>(w, "ListBox1")->count(), 0);
    EXPECT_EQ(Control<TWinsock>(g.Main(), "WS")->SocketState(), TWinsock::sckClosed);
    EXPECT_FALSE(w.AskingAddress());
  }
}

// The port field of the new game dialog (F5) reaches play by IP; the creator listens there.
TEST(IpWindow, ThePortFieldOfTheNewGameDialogChoosesThePort) {
  App();
  const quint16 port = server::testing::FreePort();
  TestGame g{ServerConfig(1)};
  bool listed = false;
  WhenModal(&g.NewGame(), [&] {
    TFrmNovoJogo& d = g.NewGame();
    Click(GameTypeButton(d, 4));
    EXPECT_FALSE(Control<QLineEdit>(d, "TxtPortaIP")->isVisible());
    QTest::keyClick(&d, Qt::Key_F5);
    ASSERT_TRUE(Control<QLineEdit>(d, "TxtPortaIP")->isVisible());
    EXPECT_EQ(Control<QLineEdit>(d, "TxtPortaIP")->text(), "2001");
    Control<QLineEdit>(d, "TxtPortaIP")->setText(QString::number(port));
    When([&] { return IsListening(g) && QApplication::activeModalWidget() == &IpWindow(g); },
         [&] {
           listed = Lines(*Control<QListWidget>(IpWindow(g), "ListBox1"))
                        .contains(QStringLiteral("Porta: ") + QString::number(port));
           QTest::keyClick(&IpWindow(g), Qt::Key_Escape);
           WhenModal(&g.NewGame(), [&] { g.NewGame().reject(); });
         });
    PlayByIp(d, QStringLiteral("Ana"), true);
  });
  g.Main().show();
  ASSERT_TRUE(WaitFor([&] { return g.Main().Activated() && !g.NewGame().isVisible(); }))
      << "the dialog's close after the window's";
  EXPECT_TRUE(listed) << Lines(*Control<QListWidget>(IpWindow(g), "ListBox1")).join('|').toStdString();
  EXPECT_EQ(g.State().Link.IpPort(), port);
  EXPECT_EQ(Control<TWinsock>(g.Main(), "WS")->SocketState(), TWinsock::sckClosed);
  EXPECT_EQ(g.Main().Settings().ReadConfig("txtporta", ""), "True");
  // The typed port is offered again at the next run.
  EXPECT_EQ(g.Main().Settings().ReadConfig("PortaIP", ""), QString::number(port));
  TestGame next{"[OPC]\r\ntxtporta=True\r\nPortaIP=" + QByteArray::number(port) + "\r\n"};
  EXPECT_EQ(Control<QLineEdit>(next.NewGame(), "TxtPortaIP")->text(), QString::number(port));
}

TEST(IpWindow, ACallerThatLeavesBeforeTheHandshakeDoesNotEndTheWaiting) {
  TestGame g{ServerConfig(1)};
  g.State().LocalName = QStringLiteral("Ana");
  g.State().Link.Requested();  // as the new game dialog asks for it: callers are taken only then
  IpWindow(g).SetPort(0);
  QByteArray answer;
  QTcpSocket friendSocket;
  OpenWindow(g, QStringLiteral("Servidor"), [&](TForm6&) {
    {
      QTcpSocket scanner;
      scanner.connectToHost(QHostAddress::LocalHost, Control<TWinsock>(g.Main(), "WS")->LocalPort());
      ASSERT_TRUE(WaitFor([&] { return Control<TWinsock>(g.Main(), "WS")->SocketState() == TWinsock::sckConnected; }));
    }
    ASSERT_TRUE(WaitFor([&] { return IsListening(g); }));
    EXPECT_EQ(g.State().Link.ConnectedSocket(), 0);
    QObject::connect(&friendSocket, &QTcpSocket::readyRead, [&] { answer += friendSocket.readAll(); });
    friendSocket.connectToHost(QHostAddress::LocalHost, Control<TWinsock>(g.Main(), "WS")->LocalPort());
    ASSERT_TRUE(friendSocket.waitForConnected(2000));
    friendSocket.write("Nick:Bia|||5|||A");
    ASSERT_TRUE(WaitFor([&] { return answer.startsWith("Config:Ana(#!)"); }));
    friendSocket.write("Conectado");
    // The window closes itself once the handshake is done.
    ASSERT_TRUE(WaitFor([&] { return !IpWindow(g).isVisible(); }));
  });
  EXPECT_TRUE(g.State().Link.Online());
  EXPECT_EQ(g.State().OpponentName, "Bia");
  Control<TWinsock>(g.Main(), "WS")->Close();  // before the friend goes, which would end the series
}

TEST(IpWindow, JoinerTypesTheAddressAndConnectsOnTheGamePort) {
  TestGame g{ServerConfig(1)};
  g.State().LocalName = QStringLiteral("Bia");
  QTcpServer creator;
  ASSERT_TRUE(creator.listen(QHostAddress::LocalHost, 0));
  IpWindow(g).SetPort(creator.serverPort());
  QByteArray nick;
  QTcpSocket* accepted = nullptr;
  QObject::connect(&creator, &QTcpServer::newConnection, [&] {
    accepted = creator.nextPendingConnection();
    QObject::connect(accepted, &QTcpSocket::readyRead, [&] { nick += accepted->readAll(); });
  });
  OpenWindow(g, QStringLiteral("Cliente"), [&](TForm6& w) {
    EXPECT_TRUE(Control<QFrame>(w, "PanelCliente")->isVisible());
    EXPECT_TRUE(
        Control<QFrame>(w, "PanelCliente")->geometry().contains(Control<QListWidget>(w, "ListBox1")->geometry()));
    EXPECT_FALSE(Control<QTimer>(w, "Timer2")->isActive());  // no spinner on the joining side
    Click(Control<QLabel>(w, "Label7"));
    EXPECT_EQ(g.shell.Opened().size(), 1);
    QTest::keyClicks(Control<QLineEdit>(w, "Edit2"), QStringLiteral("127.0.0.1"));
    QTest::keyClick(Control<QLineEdit>(w, "Edit2"), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return nick == "Nick:Bia|||5|||A"; }));
    EXPECT_EQ(g.State().Link.Role(), "Cliente");
    EXPECT_EQ(g.State().Link.ConnectedSocket(), 1);
    Click(Control<QPushButton>(w, "Button1"));
  });
  EXPECT_EQ(Control<TWinsock>(g.Main(), "WS")->SocketState(), TWinsock::sckClosed);
  EXPECT_TRUE(g.shell.Opened().first().toLocalFile().endsWith("/tabul.html"));
  EXPECT_EQ(g.sound.FileNames(), QStringList{"Click.wav"});
}

// A loopback port whose listener never takes a call: its queue of one is held by a
// filler, so the system drops every further call unanswered, as a firewall would.
class UnansweringPort {
 public:
  UnansweringPort() {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
        ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    port_ = ntohs(at.sin_port);
    for (QTcpSocket& filler : fillers_) filler.connectToHost(QHostAddress::LocalHost, port_);
  }
  ~UnansweringPort() {
    if (listener_ >= 0) ::close(listener_);
  }
  int Port() const { return port_; }

 private:
  int listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int port_ = 0;
  QTcpSocket fillers_[2];
};

// A joiner whose call reaches nobody is told so, naming the address and port, and may
// call again; before, the window waited for ever.
TEST(IpWindow, AJoinerWhoseCallReachesNobodyIsToldWithinTheBound) {
  App();
  UnansweringPort unanswering;
  ASSERT_NE(unanswering.Port(), 0);
  const struct {
    const char* what;
    int port;
    // Whether a call of our own beside the joiner's is still unanswered as the box
    // comes: the bound, not a refusal, ended the wait.
    bool unanswered;
  } cases[] = {{"a port where nothing listens", server::testing::FreePort(), false},
               {"a listener that never answers", unanswering.Port(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestGame g{ServerConfig(1)};
    const QString port = QString::number(c.port);
    QTcpSocket probe;
    std::optional<QAbstractSocket::SocketState> probeWhenTold;
    g.boxes.onShow = [&](const ScriptedMessageBoxes::Box&) { probeWhenTold = probe.state(); };
    OpenWindow(g, QStringLiteral("Cliente"), [&](TForm6& w) {
      Control<QLineEdit>(w, "Edit2")->setText(QStringLiteral("127.0.0.1:") + port);
      Click(Control<QPushButton>(w, "Button2"));
      probe.connectToHost(QHostAddress::LocalHost, c.port);
      EXPECT_TRUE(WaitFor([&] { return !g.boxes.Boxes().empty(); })) << "the box that the call failed";
      EXPECT_TRUE(w.isVisible());
      Click(Control<QPushButton>(w, "Button1"));
    });
    EXPECT_EQ(g.boxes.Texts(ScriptedMessageBoxes::Kind::Inform),
              QStringList{TForm6::CallFailedMessage(QStringLiteral("127.0.0.1"), port)});
    if (c.unanswered) {
      EXPECT_EQ(probeWhenTold, QAbstractSocket::ConnectingState);
    }
    EXPECT_EQ(Control<TWinsock>(g.Main(), "WS")->SocketState(), TWinsock::sckClosed);
  }
}

}  // namespace
}  // namespace tabulim::testing
