// Two complete games over loopback with a proxy between them that cuts, stalls or
// delays the connection: the game survives a dropped connection, or ends as a
// departure when the connection stays away longer than the countdown.

#include "resume_test_support.h"

#include <QLabel>

#include <string>
#include <utility>
#include <vector>

namespace tabulim::testing {
namespace {

using Kind = ScriptedMessageBoxes::Kind;

// A cut on each side's turn, and a third one: the same position comes back, the chat
// stays, and the next move on each side works.
TEST_F(ResumeGame, ThreeCutsOnEachSidesTurnResumeAtTheSamePosition) {
  Begin();
  Move(*ana, *bia, Square::E2, Square::E4);
  Control<QLineEdit>(ana->Main(), "Edit3")->setText(QStringLiteral("boa sorte"));
  Click(Control<QPushButton>(ana->Main(), "SpeedButton9"));
  ASSERT_TRUE(WaitFor(
      [&] { return Control<QPlainTextEdit>(bia->Main(), "Memo1")->toPlainText().contains("Ana diz: boa sorte"); }));

  ASSERT_TRUE(CutAndResume());  // Bia's turn
  ExpectSameGame();
  EXPECT_TRUE(Control<QFrame>(bia->Main(), "Panel1")->isEnabled());
  EXPECT_FALSE(Control<QFrame>(ana->Main(), "Panel1")->isEnabled());
  Move(*bia, *ana, Square::E7, Square::E5);

  ASSERT_TRUE(CutAndResume());  // Ana's turn
  ExpectSameGame();
  Move(*ana, *bia, Square::G1, Square::F3);

  ASSERT_TRUE(CutAndResume(3000));
  ExpectSameGame();
  Move(*bia, *ana, Square::B8, Square::C6);
  Move(*ana, *bia, Square::F1, Square::C4);
  EXPECT_TRUE(Control<QPlainTextEdit>(bia->Main(), "Memo1")->toPlainText().contains("Ana diz: boa sorte"));
  for (TestGame* g : {ana.get(), bia.get()}) {
    EXPECT_TRUE(g->State().Link.Online());
    EXPECT_TRUE(g->boxes.Texts(Kind::Inform).isEmpty());
  }
}

// The move goes into a connection that no longer carries anything; it reaches the other
// board once, in its place, after the connection is back.
TEST_F(ResumeGame, AMoveInFlightArrivesOnceAfterTheCut) {
  Begin();
  Move(*ana, *bia, Square::E2, Square::E4);
  Move(*bia, *ana, Square::E7, Square::E5);
  proxy->Stall(true);
  DragPiece(*BoardOf(ana->Main()), Square::G1, Square::F3);
  ASSERT_EQ(At(*ana, Square::F3), 'N');
  EXPECT_EQ(At(*bia, Square::F3), ' ');
  ASSERT_TRUE(CutAndResume());
  ASSERT_TRUE(WaitFor([&] { return At(*bia, Square::F3) == 'N'; })) << "the replayed move";
  ExpectSameGame();
  EXPECT_EQ(Control<QListWidget>(bia->Main(), "ListBox1")->count(), 3);  // e4, e5, Nf3: the move once
  Move(*bia, *ana, Square::B8, Square::C6);
}

// An offer the cut swallowed lapses: the offering side may move again and is told so.
TEST_F(ResumeGame, ADrawOfferLapsesWithTheCut) {
  Begin();
  Move(*ana, *bia, Square::E2, Square::E4);
  Move(*bia, *ana, Square::E7, Square::E5);
  proxy->Stall(true);
  Click(OnlineMenuItem(ana->Main(), 2));
  EXPECT_FALSE(Control<QFrame>(ana->Main(), "Panel1")->isEnabled());
  ASSERT_TRUE(CutAndResume());
  EXPECT_EQ(ana->boxes.Texts(Kind::Inform), QStringList{"A conexão caiu e o pedido de empate foi cancelado."});
  EXPECT_TRUE(bia->boxes.Texts(Kind::Confirm).isEmpty());
  ExpectSameGame();
  Move(*ana, *bia, Square::G1, Square::F3);
}

// The mate reaches Bia's board while Ana's side is already cut off: Ana's pause and
// the next game run while away, and Bia's board catches up with the replayed mate.
TEST_F(ResumeGame, TheMatingMoveAndThePauseAcrossACut) {
  Begin();
  Move(*ana, *bia, Square::F2, Square::F3);
  Move(*bia, *ana, Square::E7, Square::E5);
  proxy->Stall(true);
  DragPiece(*BoardOf(ana->Main()), Square::G2, Square::G4);
  ASSERT_TRUE(CutAndResume());
  ASSERT_TRUE(WaitFor([&] { return At(*bia, Square::G4) == 'P'; })) << "the replayed move";
  proxy->Stall(true);  // the mate goes out, and is lost
  DragPiece(*BoardOf(bia->Main()), Square::D8, Square::H4);
  ASSERT_TRUE(WaitFor([&] { return bia->State().LocalScore == 1; })) << "Bia's mate on her own board";
  ASSERT_TRUE(CutAndResume());
  ASSERT_TRUE(WaitFor([&] {
    return ana->State().OpponentScore == 1 && BoardOf(ana->Main())->WhiteOnTop() &&
           !BoardOf(bia->Main())->WhiteOnTop() && At(*ana, Square::D8) == 'q' && At(*bia, Square::D8) == 'q';
  })) << "both boards in the next game";
  ASSERT_TRUE(WaitFor([&] { return Control<QFrame>(bia->Main(), "Panel1")->isEnabled(); }))
      << "Bia, now white, free to move";
  ExpectSameGame();
  Move(*bia, *ana, Square::E2, Square::E4);
}

// The move that draws the game on the board is lost with the cut: the mover's board has
// drawn, the other draws when the move is replayed. Each side ends that game once, as a
// draw, and both go on into the same next game.
TEST_F(ResumeGame, ADrawingMoveInFlightEndsTheGameOnceOnBothSides) {
  using S = Square;
  struct Case {
    const char* name;
    std::vector<std::pair<Square, Square>> moves;  // from the start, Ana white; the last one is cut
  };
  const Case cases[] = {
      {"the start position a third time",
       {{S::G1, S::F3},
        {S::G8, S::F6},
        {S::F3, S::G1},
        {S::F6, S::G8},
        {S::G1, S::F3},
        {S::G8, S::F6},
        {S::F3, S::G1},
        {S::F6, S::G8}}},
      {"stalemate",
       {{S::E2, S::E3},
        {S::A7, S::A5},
        {S::D1, S::H5},
        {S::A8, S::A6},
        {S::H5, S::A5},
        {S::H7, S::H5},
        {S::H2, S::H4},
        {S::A6, S::H6},
        {S::A5, S::C7},
        {S::F7, S::F6},
        {S::C7, S::D7},
        {S::E8, S::F7},
        {S::D7, S::B7},
        {S::D8, S::D3},
        {S::B7, S::B8},
        {S::D3, S::H7},
        {S::B8, S::C8},
        {S::F7, S::G6},
        {S::C8, S::E6}}},
  };
  const auto draws = [](TestGame& g) { return g.sound.FileNames().count(QStringLiteral("Empate.wav")); };
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin();
    for (std::size_t i = 0; i + 1 < c.moves.size(); ++i) {
      TestGame& mover = i % 2 == 0 ? *ana : *bia;
      ASSERT_NO_FATAL_FAILURE(Move(mover, &mover == ana.get() ? *bia : *ana, c.moves[i].first, c.moves[i].second));
    }
    TestGame& drawer = c.moves.size() % 2 == 1 ? *ana : *bia;
    TestGame& other = &drawer == ana.get() ? *bia : *ana;
    proxy->Stall(true);
    Drag(drawer, c.moves.back().first, c.moves.back().second);
    ASSERT_EQ(draws(drawer), 1);
    EXPECT_EQ(draws(other), 0);
    ASSERT_TRUE(CutAndResume());
    ASSERT_TRUE(WaitFor([&] { return draws(other) == 1; })) << "the replayed move drawing the other game";
    ASSERT_TRUE(WaitFor([&] {
      return ToFen(*BoardOf(ana->Main())) == start && ToFen(*BoardOf(bia->Main())) == start &&
             BoardOf(ana->Main())->WhiteOnTop() != BoardOf(bia->Main())->WhiteOnTop();
    })) << "both boards in the next game";
    TestGame& white = BoardOf(ana->Main())->WhiteOnTop() ? *bia : *ana;
    ASSERT_TRUE(WaitFor([&] { return BoardUnlocked(white); })) << "white free to move in the next game";
    ExpectSameGame();
    for (TestGame* g : {ana.get(), bia.get()}) {
      EXPECT_EQ(draws(*g), 1);
      EXPECT_EQ(g->State().LocalScore + g->State().OpponentScore, 0);
      EXPECT_TRUE(g->boxes.Texts(Kind::Inform).isEmpty());
    }
    Move(white, &white == ana.get() ? *bia : *ana, Square::E2, Square::E4);
    TearDown();
    ana.reset();
    bia.reset();
  }
}

// A connection that stays away longer than the countdown ends the series as a departure
// on both sides, and says whose connection it was.
TEST_F(ResumeGame, ACutLongerThanTheCountdownEndsTheSeries) {
  Begin(kShortWait);
  Move(*ana, *bia, Square::E2, Square::E4);
  for (TestGame* g : {ana.get(), bia.get()})
    WhenModal(&g->NewGame(), [g] { Click(Control<QLabel>(g->NewGame(), "Label8")); });
  proxy->Down();
  ASSERT_TRUE(WaitFor([&] { return !ana->State().Link.Online() && !bia->State().Link.Online(); }, 30000))
      << "the countdown's end";
  ASSERT_TRUE(WaitFor([&] {
    return !ana->boxes.Texts(Kind::Inform).isEmpty() && !bia->boxes.Texts(Kind::Inform).isEmpty() &&
           !ana->NewGame().isVisible() && !bia->NewGame().isVisible();
  })) << "the notices, then the new game dialogs closing";
  EXPECT_EQ(ana->boxes.Texts(Kind::Inform),
            QStringList{"A conexão de Bia caiu e não voltou a tempo. A série terminou."});
  EXPECT_EQ(bia->boxes.Texts(Kind::Inform),
            QStringList{"A conexão de Ana caiu e não voltou a tempo. A série terminou."});
  for (TestGame* g : {ana.get(), bia.get()})
    EXPECT_NE(Control<QLabel>(g->Main(), "Label1")->text(), QStringLiteral("Reconectando…"));
}

// A third party reaching Ana's listening port while she waits gets no byte and changes
// nothing, with a wrong token or none; Bia's return still works.
TEST_F(ResumeGame, AnIntruderGetsNothingAndChangesNothing) {
  Begin();
  Move(*ana, *bia, Square::E2, Square::E4);
  const quint16 anaPort = quint16(Control<TWinsock>(ana->Main(), "WS")->LocalPort());
  proxy->Down();
  ASSERT_TRUE(WaitFor([&] { return Reconnecting(*ana) && Reconnecting(*bia); })) << "both sides noticing the cut";
  for (const QByteArray& knock :
       {QByteArray("Retomar:0123456789abcdef0123456789abcdef"), QByteArray("Nick:Ivo|||5|||A"), QByteArray()}) {
    ASSERT_TRUE(WaitFor([&] { return IsListening(*ana); })) << "Ana listening again";
    QTcpSocket intruder;
    QByteArray got;
    QObject::connect(&intruder, &QTcpSocket::readyRead, [&] { got += intruder.readAll(); });
    intruder.connectToHost(QHostAddress::LocalHost, anaPort);
    ASSERT_TRUE(WaitFor([&] { return intruder.state() == QAbstractSocket::ConnectedState; })) << "the intruder in";
    if (!knock.isEmpty()) intruder.write(knock);
    // Silence is cut after a few seconds.
    ASSERT_TRUE(WaitFor([&] { return intruder.state() == QAbstractSocket::UnconnectedState; }, 20000))
        << "Ana closing the intruder's connection: " << knock.toStdString();
    EXPECT_TRUE(got.isEmpty()) << got.toStdString();
    EXPECT_TRUE(Reconnecting(*ana));
    EXPECT_EQ(At(*ana, Square::E4), 'P');
  }
  proxy->Up();
  ASSERT_TRUE(WaitFor([&] { return !Reconnecting(*ana) && !Reconnecting(*bia); }, 30000)) << "Bia's return";
  ExpectSameGame();
  Move(*bia, *ana, Square::E7, Square::E5);
}

// Leaving on purpose is not a lost connection, whichever way Ana quits: the other side is
// told at once, and never waits for her to come back.
TEST_F(ResumeGame, LeavingOnPurposeEndsTheSeriesAtOnce) {
  struct Case {
    const char* name;
    std::function<void(TestGame&)> quit;
  };
  const Case cases[] = {
      {"the menu's leave",
       [](TestGame& g) {
         g.boxes.confirmAnswers = {true};
         WhenModal(&g.NewGame(), [&g] { g.NewGame().reject(); });
         Click(OnlineMenuItem(g.Main(), 3));
       }},
      {"Fechar", [](TestGame& g) { Click(Control<PictureBox>(g.Main(), "Image9")); }},
      {"the close box", [](TestGame& g) { g.Main().close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin();
    WhenModal(&bia->NewGame(), [&] { Click(Control<QLabel>(bia->NewGame(), "Label8")); });
    c.quit(*ana);
    bool waited = false;  // Bia never counts down for Ana's return
    ASSERT_TRUE(WaitFor([&] {
      waited = waited || Reconnecting(*bia);
      return !bia->State().Link.Online() && !bia->NewGame().isVisible();
    })) << "Bia told";
    EXPECT_FALSE(waited);
    EXPECT_EQ(bia->boxes.Texts(Kind::Inform), QStringList{"Ana saiu do jogo."});
    TearDown();
    ana.reset();
    bia.reset();
  }
}

}  // namespace
}  // namespace tabulim::testing
