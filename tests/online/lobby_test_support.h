#pragma once
// Lobby tests: complete games that look for each other through a matchmaking server,
// either the real tabulim-server or a small scripted one for replies it never gives.

#include "../game/game_test_support.h"
#include "../server/server_process.h"

#include "online/lobby_window.h"
#include "platform/winsock.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <map>
#include <memory>

namespace tabulim::testing {

using server::testing::FreePort;
using server::testing::ServerProcess;

inline TFrmConnect& LobbyOf(TestGame& g) { return g.program->Lobby(); }
// The lobby's button ("&Cancelar", or "Sair" after a failure).
inline QPushButton* LobbyButton(TFrmConnect& lobby) {
  return Control<QPushButton>(lobby, QStringLiteral("SpeedButton1"));
}

// A settings file pointing the game at the server on `port`, with more lines after it.
inline QByteArray LobbyConfig(quint16 port, const QByteArray& extra = {}) {
  return "[OPC]\r\nServidor=http://127.0.0.1:" + QByteArray::number(port) + "\r\n" + extra;
}

// A bound on a step that runs inside the game's nested modal loops, where no WaitFor can
// return early: when `ms` pass first, it reports what was awaited (and where the game
// stood) and then rejects every modal window in turn, so that the loops unwind and the
// test ends with that failure instead of at ctest's time-out.
class Watchdog {
 public:
  Watchdog(int ms, std::function<QString()> what) : ms_(ms), what_(std::move(what)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Fire(); });
    QObject::connect(&unwind_, &QTimer::timeout, &unwind_, [] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else if (modal) modal->close();
    });
    timer_.start(ms);
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  bool Fired() const { return *fired_; }
  // Outlives the watchdog, for polls that may run after it.
  std::shared_ptr<const bool> FiredFlag() const { return fired_; }

 private:
  void Fire() {
    *fired_ = true;
    ADD_FAILURE() << "gave up after " << ms_ << " ms waiting for " << what_().toStdString();
    unwind_.start(20);
  }

  int ms_;
  std::function<QString()> what_;
  QTimer timer_;
  QTimer unwind_;
  std::shared_ptr<bool> fired_ = std::make_shared<bool>(false);
};

// The bound of one lobby showing in a test: generous, since it only ends a step that went
// wrong, and far below ctest's time-out.
inline constexpr int kLobbyStepMs = 90000;

// Calls `action` once, as soon as `cond` holds (tested every few milliseconds), unless
// `cancelled` holds first.
inline void WhenTrue(
    std::function<bool()> cond, std::function<void()> action, std::function<bool()> cancelled = [] { return false; }) {
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, cond, action, cancelled] {
    const bool give_up = cancelled();
    if (!give_up && !cond()) return;
    poll->stop();
    poll->deleteLater();
    if (!give_up) action();
  });
  poll->start(3);
}

// In the shown new game dialog: the on-line type, the nick, "JOGAR".
inline void ChooseLobby(TFrmNovoJogo& d, const QString& nick) {
  Click(GameTypeButton(d, 3));
  Control<QLineEdit>(d, "EdNick2")->clear();
  QTest::keyClicks(Control<QLineEdit>(d, "EdNick2"), nick);
  Click(Control<QLabel>(d, "Label7"));
}

// Closes the new game dialog once it is the window in front again.
inline void CloseDialogWhenBack(TestGame& g) {
  WhenModal(&g.NewGame(), [&g] { g.NewGame().reject(); });
}

// What a lobby test was waiting for, with where the game stood.
inline QString LobbyWaitReport(TestGame& g, const QString& what) {
  return what + QStringLiteral(" (lobby status \"") + g.program->Lobby().StatusText() + QStringLiteral("\", lobby ") +
         (g.program->Lobby().isVisible() ? "open" : "closed") + QStringLiteral(", boxes: ") +
         [&] {
           QStringList texts;
           for (const auto& b : g.boxes.Boxes()) texts << b.text;
           return texts.join(QStringLiteral(" | "));
         }() +
         QLatin1Char(')');
}

// Opens the lobby through the new game dialog with `nick`; once `until` holds, runs
// `then` (which must end the lobby's showing) and closes the dialog when it is back.
// Returns when the dialog has closed, or fails naming `what` when `until` never held.
inline void RunLobby(TestGame& g, const QString& nick, std::function<bool()> until, std::function<void()> then,
                     const QString& what = QStringLiteral("the lobby's awaited state")) {
  Watchdog watchdog(kLobbyStepMs, [&g, what] { return LobbyWaitReport(g, what); });
  WhenModal(&g.NewGame(), [&g, nick] { ChooseLobby(g.NewGame(), nick); });
  WhenTrue(
      until,
      [&g, then] {
        then();
        CloseDialogWhenBack(g);
      },
      [fired = watchdog.FiredFlag()] { return *fired; });
  if (!g.Main().Activated()) {
    g.Main().show();
    ASSERT_TRUE(WaitFor([&g] { return g.Main().Activated() && !g.NewGame().isVisible(); }, kLobbyStepMs));
  } else {
    Click(MenuItem(g.Main(), 1));
  }
}

// Starts `a` into the lobby; once `aReady` holds, `b` goes into the lobby too. Returns
// when both dialogs have closed.
inline void MeetInLobby(TestGame& a, TestGame& b, std::function<bool()> aReady) {
  Watchdog watchdog(kLobbyStepMs, [&] {
    return LobbyWaitReport(a, QStringLiteral("both games on-line; Ana")) + QStringLiteral("; Bia ") +
           LobbyWaitReport(b, QString());
  });
  WhenModal(&a.NewGame(), [&a] { ChooseLobby(a.NewGame(), QStringLiteral("Ana")); });
  WhenTrue(
      aReady,
      [&b] {
        WhenModal(&b.NewGame(), [&b] { ChooseLobby(b.NewGame(), QStringLiteral("Bia")); });
        b.Main().show();
      },
      [fired = watchdog.FiredFlag()] { return *fired; });
  a.Main().show();
  ASSERT_TRUE(WaitFor(
      [&] {
        return a.State().Link.Online() && b.State().Link.Online() && !a.NewGame().isVisible() &&
               !b.NewGame().isVisible();
      },
      kLobbyStepMs));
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
  // On a free port, or on `port` (one a real server held before).
  explicit FakeLobbyServer(quint16 port = 0) {
    server_.listen(QHostAddress::LocalHost, port);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(*s); });
      }
    });
  }
  quint16 Port() const { return server_.serverPort(); }
  // Stops listening and drops every connection, as a server that went down.
  void Stop() {
    server_.close();
    for (QTcpSocket* s : server_.findChildren<QTcpSocket*>()) s->abort();
  }
  // Answers for the action ("ValidarX", "Server", "" for the list ...).
  std::map<QString, std::deque<QByteArray>> answers;
  // Real milliseconds before the answer to an action goes out.
  std::map<QString, int> delayMs;
  QStringList targets;
  // The targets with this action.
  QStringList With(const QString& action) const {
    QStringList found;
    for (const QString& t : targets)
      if (t.contains(QStringLiteral("&Acao=") + action + QLatin1Char('&')) ||
          t.endsWith(QStringLiteral("&Acao=") + action))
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
    const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QTimer::singleShot(delayMs.count(action) ? delayMs.at(action) : 0, &s, [&s, reply] {
      s.write(reply);
      s.disconnectFromHost();
    });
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
        QObject::connect(s, &QTcpSocket::disconnected, &server, [this] { ++closed; });
      }
    });
  }
  QTcpServer server;
  int connections = 0;
  int closed = 0;  // connections the other side ended
  QByteArray received;
};

}  // namespace tabulim::testing
