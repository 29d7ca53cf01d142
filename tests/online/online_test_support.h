#pragma once
// Two complete games in one process, joined by play by IP over loopback: one creates
// the game on a free port, the other enters 127.0.0.1 and connects.

#include "../game/game_test_support.h"
#include "online/play_by_ip_window.h"
#include "platform/winsock.h"

#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QTcpSocket>

namespace tabulim::testing {

inline TForm6& IpWindow(TestGame& g) { return g.program->IpWindow(); }

// Chooses "Jogar on-line por IP" with a nick and a side and presses "JOGAR".
inline void PlayByIp(TFrmNovoJogo& dialog, const QString& nick, bool create) {
  Click(GameTypeButton(dialog, 4));
  Control<QLineEdit>(dialog, "EdNick")->setText(nick);
  (create ? Control<QRadioButton>(dialog, "RB1") : Control<QRadioButton>(dialog, "RB2"))->setChecked(true);
  Click(Control<QLabel>(dialog, "Label7"));
}

inline bool IsListening(TestGame& g) {
  return Control<TWinsock>(g.Main(), "WS")->SocketState() == TWinsock::sckListening;
}

// Runs `action` once `done` holds, polling from the event loop (so from inside
// whatever modal windows are open by then).
inline void When(std::function<bool()> done, std::function<void()> action) {
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, done, action] {
    if (!done()) return;
    poll->stop();
    poll->deleteLater();
    action();
  });
  poll->start(5);
}

// Starts both games: `creator` creates the game by IP on a free port, `joiner` joins
// it (on the port `dial` gives for the creator's, e.g. a proxy's). Returns when both are
// on-line and both new game dialogs are closed.
inline bool StartByIp(TestGame& creator, TestGame& joiner, const QString& creatorNick = QStringLiteral("Ana"),
                      const QString& joinerNick = QStringLiteral("Bia"),
                      const std::function<quint16(quint16)>& dial = {}) {
  IpWindow(creator).SetPort(0);  // any free port; the joiner learns it below
  WhenModal(&creator.NewGame(), [&] { PlayByIp(creator.NewGame(), creatorNick, true); });
  When([&] { return IsListening(creator) && QApplication::activeModalWidget() == &IpWindow(creator); },
       [&] {
         const quint16 port = Control<TWinsock>(creator.Main(), "WS")->LocalPort();
         IpWindow(joiner).SetPort(dial ? dial(port) : port);
         WhenModal(&joiner.NewGame(), [&] { PlayByIp(joiner.NewGame(), joinerNick, false); });
         WhenModal(&IpWindow(joiner), [&] {
           Control<QLineEdit>(IpWindow(joiner), "Edit2")->setText(QStringLiteral("127.0.0.1"));
           Click(Control<QPushButton>(IpWindow(joiner), "Button2"));
         });
         joiner.Main().show();
       });
  creator.Main().show();
  return WaitFor([&] {
    return creator.State().Link.Online() && joiner.State().Link.Online() && creator.Main().Activated() &&
           joiner.Main().Activated() && !creator.NewGame().isVisible() && !joiner.NewGame().isVisible() &&
           QApplication::activeModalWidget() == nullptr;
  });
}

// Drops the game's connections without telling it; done before a test's games go, since
// the peer's close would otherwise open the new game dialog during the teardown.
inline void Disconnect(TestGame& g) {
  Control<TWinsock>(g.Main(), "WS")->Close();
  Control<TWinsock>(g.Main(), "WS2")->Close();
}

// The square's piece letter, blank for an empty square.
inline char At(TestGame& g, Square s) { return BoardOf(g.Main())->PieceAt(s); }

}  // namespace tabulim::testing
