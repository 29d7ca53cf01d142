// The play-by-IP window on its own: the address query against the matchmaking server,
// the creating side's list, spinner and listening, the joining side's panel and
// connect, cancelling, the close box, and a caller that goes away before the handshake.

#include "online_test_support.h"
#include "platform/inet.h"
#include "server_process.h"

#include <QHostAddress>
#include <QTcpServer>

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
  g.State().Role = role;
  TForm6& w = IpWindow(g);
  When([&g, &w, role] {
    return QApplication::activeModalWidget() == &w && (role == QStringLiteral("Cliente") || IsListening(g));
  }, [&w, inWindow] { inWindow(w); });
  w.exec();
}

QStringList Lines(const QListWidget& list) {
  QStringList lines;
  for (int i = 0; i < list.count(); ++i) lines << list.item(i)->text();
  return lines;
}

TEST(IpWindow, AddressQueryAgainstTheMatchmakingServer) {
  ServerProcess server;
  ASSERT_TRUE(server.Running());
  TestGame g{ServerConfig(server.HttpPort())};
  EXPECT_EQ(IpWindow(g).GetIP(), "127.0.0.1");
  EXPECT_EQ(IpWindow(g).Inet1->RequestTimeout(), 6);
}

TEST(IpWindow, AddressQueryWithoutAUsableReplyIsEmpty) {
  App();  // before the server's socket, which needs the application's event loop
  FixedReplyServer wrongMarker("IP##10.0.0.9##");
  TestGame g{ServerConfig(wrongMarker.Port())};
  EXPECT_EQ(IpWindow(g).GetIP(), "");
  TestGame unreachable{ServerConfig(1)};
  EXPECT_EQ(IpWindow(unreachable).GetIP(), "");
}

TEST(IpWindow, CreatorListsItsAddressesSpinsAndListensUntilCancelled) {
  ServerProcess server;
  ASSERT_TRUE(server.Running());
  TestGame g{ServerConfig(server.HttpPort())};
  IpWindow(g).SetPort(0);
  OpenWindow(g, QStringLiteral("Servidor"), [&](TForm6& w) {
    EXPECT_EQ(w.windowTitle(), "Online por IP");
    EXPECT_FALSE(w.PanelCliente->isVisible());
    EXPECT_EQ(Lines(*w.ListBox1),
              (QStringList{"127.0.0.1 (Internet)", g.Main().WS->LocalAddress() + QStringLiteral(" (Local)")}));
    // Read at every tick of the spinner's timer (after the window's own handler), since a
    // poll on a loaded machine would miss steps.
    QStringList seen{w.lblStatus->text()};
    const QMetaObject::Connection tick =
        QObject::connect(&w.Timer2, &QTimer::timeout, &w, [&] { seen << w.lblStatus->text(); });
    EXPECT_TRUE(WaitFor([&] { return seen.size() >= 5; })) << "five steps of the spinner";
    QObject::disconnect(tick);
    for (int i = 1; i < 5; ++i)
      EXPECT_EQ(QStringLiteral("|/-\\").indexOf(seen[i]), (QStringLiteral("|/-\\").indexOf(seen[i - 1]) + 1) % 4);
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  EXPECT_FALSE(IpWindow(g).isVisible());
  EXPECT_EQ(g.Main().WS->SocketState(), TWinsock::sckClosed);
  EXPECT_FALSE(IpWindow(g).Timer2.isActive());
}

TEST(IpWindow, WithoutTheServerOnlyTheLocalLineIsListedAndTheCloseBoxKeepsListening) {
  TestGame g{ServerConfig(1)};
  IpWindow(g).SetPort(0);
  OpenWindow(g, QStringLiteral("Servidor"), [&](TForm6& w) {
    ASSERT_TRUE(IsListening(g));
    EXPECT_EQ(Lines(*w.ListBox1), QStringList{g.Main().WS->LocalAddress() + QStringLiteral(" (Local)")});
    w.close();  // the close box
  });
  EXPECT_TRUE(IsListening(g));
  EXPECT_FALSE(IpWindow(g).Timer1.isActive());
  EXPECT_FALSE(IpWindow(g).Timer2.isActive());
  EXPECT_TRUE(g.boxes.Boxes().empty());
  g.Main().WS->Close();
}

TEST(IpWindow, ACallerThatLeavesBeforeTheHandshakeDoesNotEndTheWaiting) {
  TestGame g{ServerConfig(1)};
  g.State().LocalName = QStringLiteral("Ana");
  IpWindow(g).SetPort(0);
  QByteArray answer;
  QTcpSocket friendSocket;
  OpenWindow(g, QStringLiteral("Servidor"), [&](TForm6&) {
    {
      QTcpSocket scanner;
      scanner.connectToHost(QHostAddress::LocalHost, g.Main().WS->LocalPort());
      ASSERT_TRUE(WaitFor([&] { return g.Main().WS->SocketState() == TWinsock::sckConnected; }));
    }
    ASSERT_TRUE(WaitFor([&] { return IsListening(g); }));
    EXPECT_EQ(g.State().ConnectedSocket, 0);
    QObject::connect(&friendSocket, &QTcpSocket::readyRead, [&] { answer += friendSocket.readAll(); });
    friendSocket.connectToHost(QHostAddress::LocalHost, g.Main().WS->LocalPort());
    ASSERT_TRUE(friendSocket.waitForConnected(2000));
    friendSocket.write("Nick:Bia|||5|||A");
    ASSERT_TRUE(WaitFor([&] { return answer.startsWith("Config:Ana(#!)"); }));
    friendSocket.write("Conectado");
    // The window closes itself once the handshake is done.
    ASSERT_TRUE(WaitFor([&] { return !IpWindow(g).isVisible(); }));
  });
  EXPECT_TRUE(g.State().Online);
  EXPECT_EQ(g.State().OpponentName, "Bia");
  g.Main().WS->Close();  // before the friend goes, which would end the series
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
    EXPECT_TRUE(w.PanelCliente->isVisible());
    EXPECT_TRUE(w.PanelCliente->geometry().contains(w.ListBox1->geometry()));
    EXPECT_FALSE(w.Timer2.isActive());  // no spinner on the joining side
    Click(w.Label7);
    EXPECT_EQ(g.shell.Opened().size(), 1);
    QTest::keyClicks(w.Edit2, QStringLiteral("127.0.0.1"));
    QTest::keyClick(w.Edit2, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return nick == "Nick:Bia|||5|||A"; }));
    EXPECT_EQ(g.State().Role, "Cliente");
    EXPECT_EQ(g.State().ConnectedSocket, 1);
    Click(w.Button1);
  });
  EXPECT_EQ(g.Main().WS->SocketState(), TWinsock::sckClosed);
  EXPECT_TRUE(g.shell.Opened().first().toLocalFile().endsWith("/tabul.html"));
  EXPECT_EQ(g.sound.FileNames(), QStringList{"Click.wav"});
}

}  // namespace
}  // namespace tabulim::testing
