#pragma once
// Two complete games by IP over loopback with a cutting proxy between them: Bia's
// connection to Ana goes through it. A fixture for the resume tests, and the seam for
// measuring the time from a cut to play resuming (CutAndResume, timed by the caller).

#include "board/model/fen.h"
#include "online_test_support.h"
#include "support/cut_proxy.h"

#include <QLabel>

namespace tabulim::testing {

// No matchmaking server is asked: the address query fails at once.
inline const QByteArray kResumeConfig = "[OPC]\r\nServidor=http://127.0.0.1:1\r\n";
// The countdown shortened through its setting, for the game that must run out.
inline const QByteArray kShortWait = "[OPC]\r\nServidor=http://127.0.0.1:1\r\nEsperaReconexao=3\r\n";

inline const QString kReconnecting = QStringLiteral("Conexão perdida — reconectando…");

class ResumeGame : public ::testing::Test {
 public:
  // Ana creates the game and plays white; Bia joins through the proxy.
  void Begin(const QByteArray& config = kResumeConfig) {
    ana = std::make_unique<TestGame>(config);
    bia = std::make_unique<TestGame>(config);
    ana->Main().Random = [](int) { return 0; };
    IpWindow(*ana).SetPort(0);
    WhenModal(&ana->NewGame(), [&] { PlayByIp(ana->NewGame(), QStringLiteral("Ana"), true); });
    When([&] { return IsListening(*ana) && QApplication::activeModalWidget() == &IpWindow(*ana); },
         [&] {
           proxy = std::make_unique<CutProxy>(Control<TWinsock>(ana->Main(), "WS")->LocalPort());
           WhenModal(&bia->NewGame(), [&] { PlayByIp(bia->NewGame(), QStringLiteral("Bia"), false); });
           WhenModal(&IpWindow(*bia), [&] {
             Control<QLineEdit>(IpWindow(*bia), "Edit2")->setText(QStringLiteral("127.0.0.1:%1").arg(proxy->Port()));
             Click(Control<QPushButton>(IpWindow(*bia), "Button2"));
           });
           bia->Main().show();
         });
    ana->Main().show();
    ASSERT_TRUE(WaitFor([&] {
      return ana->State().Link.Online() && bia->State().Link.Online() && !ana->NewGame().isVisible() &&
             !bia->NewGame().isVisible() && QApplication::activeModalWidget() == nullptr;
    })) << "both games on-line";
    ASSERT_TRUE(WaitFor([&] { return ana->Main().Session().ResumeAgreed() && bia->Main().Session().ResumeAgreed(); }))
        << "the two copies agreeing on resuming";
  }

  void TearDown() override {
    for (TestGame* g : {ana.get(), bia.get()})
      if (g) Disconnect(*g);
    proxy.reset();
  }

  void Move(TestGame& mover, TestGame& other, Square from, Square to) {
    ASSERT_TRUE(Control<QFrame>(mover.Main(), "Panel1")->isEnabled());
    const char piece = At(mover, from);
    DragPiece(*BoardOf(mover.Main()), from, to);
    ASSERT_EQ(At(mover, to), piece);
    ASSERT_TRUE(WaitFor([&] { return At(other, to) == piece && At(other, from) == ' '; }))
        << "the move reaching the other board";
  }

  bool Reconnecting(TestGame& g) { return g.Main().Session().Reconnecting(); }
  static bool BoardUnlocked(TestGame& g) { return Control<QFrame>(g.Main(), "Panel1")->isEnabled(); }
  static int MovesListed(TestGame& g) { return Control<QListWidget>(g.Main(), "ListBox1")->count(); }
  // A move on the board that is not waited for on the other side.
  static void Drag(TestGame& g, Square from, Square to) { DragPiece(*BoardOf(g.Main()), from, to); }

  // Cuts the connection; both sides find out from their sockets and lock the board.
  // The way opens again `outageMs` later; true once both play again.
  bool CutAndResume(int outageMs = 1000) {
    proxy->Down();
    if (!WaitFor([&] { return Reconnecting(*ana) && Reconnecting(*bia); })) {
      ADD_FAILURE() << "both sides noticing the cut";
      return false;
    }
    for (TestGame* g : {ana.get(), bia.get()}) {
      // The countdown shows over the board; the status box has the short form.
      const auto* notice = g->Main().findChild<QLabel*>(QStringLiteral("AvisoSobreTabuleiro"));
      EXPECT_TRUE(notice && notice->isVisible() && notice->text().startsWith(kReconnecting));
      EXPECT_EQ(Control<QLabel>(g->Main(), "Label1")->text(), QStringLiteral("Reconectando…"));
      EXPECT_FALSE(Control<QFrame>(g->Main(), "Panel1")->isEnabled());
      EXPECT_TRUE(g->State().Link.Online());
    }
    QTimer::singleShot(outageMs, [this] {
      proxy->Stall(false);
      proxy->Up();
    });
    // Retries back off to 5 s apart: a few of them, with room for a loaded machine.
    if (!WaitFor([&] { return !Reconnecting(*ana) && !Reconnecting(*bia); }, 30000)) {
      ADD_FAILURE() << "both sides playing again";
      return false;
    }
    for (TestGame* g : {ana.get(), bia.get()}) {
      const auto* notice = g->Main().findChild<QLabel*>(QStringLiteral("AvisoSobreTabuleiro"));
      EXPECT_TRUE(notice && !notice->isVisible()) << "the countdown left over the board";
    }
    return true;
  }

  void ExpectSameGame() {
    EXPECT_EQ(ToFen(*BoardOf(ana->Main())), ToFen(*BoardOf(bia->Main())));
    EXPECT_EQ(Control<QListWidget>(ana->Main(), "ListBox1")->count(),
              Control<QListWidget>(bia->Main(), "ListBox1")->count());
    EXPECT_EQ(ana->State().LocalScore, bia->State().OpponentScore);
    EXPECT_EQ(ana->State().OpponentScore, bia->State().LocalScore);
  }

  std::unique_ptr<TestGame> ana;
  std::unique_ptr<TestGame> bia;
  std::unique_ptr<CutProxy> proxy;
};

}  // namespace tabulim::testing
