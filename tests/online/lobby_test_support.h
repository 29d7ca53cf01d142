#pragma once
// Lobby tests: complete games that look for each other through a matchmaking server,
// either the real tabulim-server or a small scripted one for replies it never gives.

#include "../game/game_test_support.h"
#include "../server/server_process.h"

#include "online/lobby_window.h"
#include "platform/winsock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <map>

namespace tabulim::testing {

using server::testing::FreePort;
using server::testing::ServerProcess;

inline TFrmConnect& LobbyOf(TestGame& g) { return g.program->Lobby(); }

// A settings file pointing the game at the server on `port`, with more lines after it.
inline QByteArray LobbyConfig(quint16 port, const QByteArray& extra = {}) {
  return "[OPC]\r\nServidor=http://127.0.0.1:" + QByteArray::number(port) + "\r\n" + extra;
}

// Calls `action` once, as soon as `cond` holds (tested every few milliseconds).
inline void WhenTrue(std::function<bool()> cond, std::function<void()> action) {
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, cond, action] {
    if (!cond()) return;
    poll->stop();
    poll->deleteLater();
    action();
  });
  poll->start(3);
}

// In the shown new game dialog: the on-line type, the nick, "JOGAR".
inline void ChooseLobby(TFrmNovoJogo& d, const QString& nick) {
  Click(d.img[2]);
  d.EdNick2->clear();
  QTest::keyClicks(d.EdNick2, nick);
  Click(d.Label7);
}

// Closes the new game dialog once it is the window in front again.
inline void CloseDialogWhenBack(TestGame& g) {
  WhenModal(&g.NewGame(), [&g] { g.NewGame().reject(); });
}

// Opens the lobby through the new game dialog with `nick`; once `until` holds, runs
// `then` (which must end the lobby's showing) and closes the dialog when it is back.
// Returns when the dialog has closed.
inline void RunLobby(TestGame& g, const QString& nick, std::function<bool()> until, std::function<void()> then) {
  WhenModal(&g.NewGame(), [&g, nick] { ChooseLobby(g.NewGame(), nick); });
  WhenTrue(until, [&g, then] {
    then();
    CloseDialogWhenBack(g);
  });
  if (!g.Main().Activated) {
    g.Main().show();
    ASSERT_TRUE(WaitFor([&g] { return g.Main().Activated && !g.NewGame().isVisible(); }, 20000));
  } else {
    g.Main().img_menu_1Click();
  }
}

// Every status line the lobby shows, in order.
struct StatusLog {
  explicit StatusLog(TFrmConnect& lobby) {
    QObject::connect(&lobby, &TFrmConnect::statusShown, &lobby, [this](const QString& s) { lines << s; });
  }
  QStringList lines;
};

inline bool Waiting(TFrmConnect& lobby) {
  return lobby.StatusText().startsWith(QStringLiteral("Os usuários que estão on-line já estão jogando.")) ||
         lobby.StatusText() == QStringLiteral("Conectado ao Servidor - Aguardando oponente");
}

// A scripted matchmaking script: answers each action from its queue (the last answer
// repeats) and keeps every request target.
class FakeLobbyServer {
 public:
  FakeLobbyServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(*s); });
      }
    });
  }
  quint16 Port() const { return server_.serverPort(); }
  // Answers for the action ("ValidarX", "Server", "" for the list ...).
  std::map<QString, std::deque<QByteArray>> answers;
  QStringList targets;
  // The targets with this action.
  QStringList With(const QString& action) const {
    QStringList found;
    for (const QString& t : targets)
      if (t.contains(QStringLiteral("&Acao=") + action + QLatin1Char('&')) || t.endsWith(QStringLiteral("&Acao=") + action))
        found << t;
    return found;
  }

 private:
  void Serve(QTcpSocket& s) {
    pending_[&s] += s.readAll();
    const QByteArray& head = pending_[&s];
    if (!head.contains("\r\n\r\n")) return;
    const QByteArray target = head.split(' ').value(1);
    pending_.erase(&s);
    targets << QString::fromLatin1(target);
    const QString query = QString::fromLatin1(target.mid(target.indexOf('?') + 1));
    QString action;
    for (const QString& item : query.split(QLatin1Char('&')))
      if (item.startsWith(QStringLiteral("Acao="))) action = item.mid(5);
    QByteArray body;
    auto it = answers.find(action);
    if (it == answers.end()) it = answers.find(QStringLiteral("*"));
    if (it != answers.end() && !it->second.empty()) {
      body = it->second.front();
      if (it->second.size() > 1) it->second.pop_front();
    }
    s.write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
    s.disconnectFromHost();
  }

  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> pending_;
};

// A peer that takes connections and never answers.
struct SilentPeer {
  SilentPeer() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        ++connections;
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { received += s->readAll(); });
      }
    });
  }
  QTcpServer server;
  int connections = 0;
  QByteArray received;
};

}  // namespace tabulim::testing
