// Two complete games play each other over loopback: handshake, moves, chat, draw
// offers, resignation, mate with the swapped colours, leaving and the peer's close.

#include "online_test_support.h"

#include "board/model/fen.h"

#include <QLabel>

namespace tabulim::testing {
namespace {

using Kind = ScriptedMessageBoxes::Kind;

// No matchmaking server is asked: the address query fails at once.
const QByteArray kConfig = "[OPC]\r\nServidor=http://127.0.0.1:1\r\n";

// Each test gets a fresh pair of games already joined in a series, with Ana as creator and white
// and Bia as joiner and black. The expected texts and colours below all rest on that start, so a
// change to the draw or the nicks here breaks them.
class PeerGame : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ana creates and draws white; so Bia plays black.
    ana.Main().Random = [](int) { return 0; };
    // The nicks "Ana" and "Bia" are StartByIp's defaults. A failed start is a fatal failure, so
    // googletest skips the test's body but still runs TearDown.
    ASSERT_TRUE(StartByIp(ana, bia));
  }
  // Runs before the fixture's members are destroyed, so both programs are still whole while the
  // sockets close, also after a test that stopped at a failed ASSERT.
  void TearDown() override {
    Disconnect(ana);
    Disconnect(bia);
  }

  // Drags on the board of the side whose turn it is and waits for the peer's board.
  void Move(TestGame& mover, TestGame& other, Square from, Square to) {
    // An enabled Panel1 is the sign that a side may move, so a call out of turn fails here and not
    // later at a timeout. A failed ASSERT leaves just this helper; the calling test carries on
    // with its next line.
    ASSERT_TRUE(Control<QFrame>(mover.Main(), "Panel1")->isEnabled());
    // Read before the drag, which empties the square. The same letter must then stand on the
    // target on both boards, so a promotion can't go through Move.
    const char piece = At(mover, from);
    DragPiece(*BoardOf(mover.Main()), from, to);
    // The mover's own board is expected to show the move as soon as the drag returns; the peer's
    // needs the event loop to bring it, hence the wait.
    ASSERT_EQ(At(mover, to), piece);
    ASSERT_TRUE(WaitFor([&] { return At(other, to) == piece && At(other, from) == ' '; }));
  }

  TestGame ana{kConfig};
  TestGame bia{kConfig};
};

TEST_F(PeerGame, HandshakeGivesDifferentColoursWithEachPlayerAtTheBottom) {
  EXPECT_EQ(ana.State().Link.Role(), "Servidor");
  EXPECT_EQ(bia.State().Link.Role(), "Cliente");
  EXPECT_TRUE(ana.State().Link.PeerNegotiatesColour());
  EXPECT_TRUE(bia.State().Link.PeerNegotiatesColour());
  // Colour 1 is white and 2 is black: the side with 1 has its white pieces at the bottom and the
  // open board, the side with 2 has white on top and waits.
  EXPECT_EQ(ana.State().Link.LocalColour(), 1);
  EXPECT_EQ(bia.State().Link.LocalColour(), 2);
  EXPECT_FALSE(BoardOf(ana.Main())->WhiteOnTop());
  EXPECT_TRUE(BoardOf(bia.Main())->WhiteOnTop());
  EXPECT_TRUE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
  EXPECT_FALSE(Control<QFrame>(bia.Main(), "Panel1")->isEnabled());
  for (TestGame* g : {&ana, &bia}) {
    EXPECT_TRUE(Control<QFrame>(g->Main(), "Panel5")->isVisible());
    EXPECT_TRUE(Control<QFrame>(g->Main(), "Panel_Menu_Online")->isVisible());
    EXPECT_FALSE(Control<QFrame>(g->Main(), "Panel_Menu_off")->isVisible());
    EXPECT_FALSE(Control<QToolButton>(g->Main(), "SpeedButton4")->isVisible());
    EXPECT_EQ(Control<QLabel>(g->Main(), "LBST_UP")->text(), "Online");
    EXPECT_EQ(Control<QLabel>(g->Main(), "Label1")->text(), "Jogo iniciado");
    // Exactly one, so a start signalled twice on the same side fails as well as a silent one.
    EXPECT_EQ(g->sound.FileNames().count("alarme.wav"), 1);
  }
  EXPECT_EQ(Control<QLabel>(ana.Main(), "LbNome_Down")->text(), "Ana");
  EXPECT_EQ(Control<QLabel>(ana.Main(), "LbNome_UP")->text(), "Bia");
  EXPECT_EQ(Control<QLabel>(bia.Main(), "LbNome_Down")->text(), "Bia");
  EXPECT_EQ(Control<QLabel>(bia.Main(), "LbNome_UP")->text(), "Ana");
  EXPECT_FALSE(IpWindow(ana).isVisible());
  EXPECT_FALSE(IpWindow(bia).isVisible());
}

TEST_F(PeerGame, MovesGoBothWaysAndOnlyTheSideToMoveMayMove) {
  Move(ana, bia, Square::E2, Square::E4);
  EXPECT_FALSE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
  EXPECT_TRUE(Control<QFrame>(bia.Main(), "Panel1")->isEnabled());
  // The same white move leaves 1 at Ana's and 2 at Bia's, so the value depends on whose program
  // holds it and isn't simply the mover's colour.
  EXPECT_EQ(ana.State().LastMover, 1);
  EXPECT_EQ(bia.State().LastMover, 2);
  Move(bia, ana, Square::E7, Square::E5);
  Move(ana, bia, Square::G1, Square::F3);
  EXPECT_TRUE(Control<QFrame>(bia.Main(), "Panel1")->isEnabled());
  EXPECT_FALSE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
  for (TestGame* g : {&ana, &bia}) {
    EXPECT_FALSE(g->State().MoveFromPeer);
    // The list gets one entry for each single move, not for each pair: e4, e5 and Nf3 make 3.
    EXPECT_EQ(Control<QListWidget>(g->Main(), "ListBox1")->count(), 3);
  }
  // Move looks at two squares; this compares the whole position, so a difference elsewhere on the
  // boards shows up too.
  EXPECT_EQ(BoardOf(ana.Main())->Position(), BoardOf(bia.Main())->Position());
}

// Two copies agree on the choice of the promotion piece: each player's choice reaches the
// other board as chosen.
TEST_F(PeerGame, APromotionReachesTheOtherBoardAsTheChosenPiece) {
  // StartByIp doesn't wait for this agreement, so it may still be on its way when the test begins.
  ASSERT_TRUE(WaitFor([&] { return ana.Main().Session().PromotionAgreed() && bia.Main().Session().PromotionAgreed(); }))
      << "the offer and its answer";
  // The position is loaded into each board separately. White's pawn on a7 and Black's on g2 are
  // both one step from promotion, and White is to move, which suits Ana.
  for (TestGame* g : {&ana, &bia}) ASSERT_TRUE(LoadFen(*BoardOf(g->Main()), "8/P7/8/8/8/7k/6p1/K7 w - - 0 40"));
  TChessBrd& anaBoard = *BoardOf(ana.Main());
  TChessBrd& biaBoard = *BoardOf(bia.Main());
  // Dragged directly, since Move would look for the pawn's 'P' on a8. The drag returns with the
  // chooser still open, and the move is finished by the key press.
  DragPiece(anaBoard, Square::A7, Square::A8);
  ASSERT_NE(anaBoard.Chooser(), nullptr);
  EXPECT_EQ(anaBoard.Chooser()->Offer().pieces, "qrbn");
  // The keys follow the Portuguese names: C (cavalo) takes the knight, T (torre) below the rook.
  // The letter on the board then has the side's case, 'N' for White and 'r' for Black.
  QTest::keyClick(anaBoard.Chooser(), Qt::Key_C);
  ASSERT_TRUE(WaitFor([&] { return At(bia, Square::A8) == 'N'; }));
  DragPiece(biaBoard, Square::G2, Square::G1);
  ASSERT_NE(biaBoard.Chooser(), nullptr);
  QTest::keyClick(biaBoard.Chooser(), Qt::Key_T);
  ASSERT_TRUE(WaitFor([&] { return At(ana, Square::G1) == 'r'; }));
  EXPECT_EQ(anaBoard.Position(), biaBoard.Position());
}

TEST_F(PeerGame, ChatGoesBothWaysFlashesAndBlankTextIsNotSent) {
  Control<QLineEdit>(ana.Main(), "Edit3")->setText(QStringLiteral("Olá, boa sorte!"));
  // Ana sends with the Return key and Bia, further down, with the button, so both ways of sending
  // are covered.
  QTest::keyClick(Control<QLineEdit>(ana.Main(), "Edit3"), Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] {
    return Control<QPlainTextEdit>(bia.Main(), "Memo1")->toPlainText().contains("Ana diz: Olá, boa sorte!");
  }));
  // The flashing may already be over when the wait above returns. Then the timer is stopped and
  // the tick count is back at 0, which is accepted as well.
  EXPECT_TRUE(Control<QTimer>(bia.Main(), "TimerChat")->isActive() || bia.Main().ChatFlashTicks() == 0);
  EXPECT_TRUE(WaitFor([&] { return !Control<QTimer>(bia.Main(), "TimerChat")->isActive(); }));
  EXPECT_EQ(bia.Main().ChatFlashTicks(), 0);
  EXPECT_EQ(Control<QPlainTextEdit>(ana.Main(), "Memo1")->toPlainText(), "Ana diz: Olá, boa sorte!");
  EXPECT_TRUE(Control<QLineEdit>(ana.Main(), "Edit3")->text().isEmpty());

  Control<QLineEdit>(bia.Main(), "Edit3")->setText(QStringLiteral("   "));
  Click(Control<QPushButton>(bia.Main(), "SpeedButton9"));
  // Sent text is cleared from the field, as Ana's was, so blanks that stay show that nothing went
  // out. The exact comparison of Ana's memo below confirms that no blank line reached her.
  EXPECT_EQ(Control<QLineEdit>(bia.Main(), "Edit3")->text(), "   ");
  // The tags must come out as typed: if the memo took them as rich text, its plain text would hold
  // just the word between them.
  Control<QLineEdit>(bia.Main(), "Edit3")->setText(QStringLiteral("<b>Obrigada</b>"));
  Click(Control<QPushButton>(bia.Main(), "SpeedButton9"));
  ASSERT_TRUE(WaitFor([&] { return Control<QPlainTextEdit>(ana.Main(), "Memo1")->toPlainText().contains("Bia diz"); }));
  EXPECT_EQ(Control<QPlainTextEdit>(ana.Main(), "Memo1")->toPlainText(),
            "Ana diz: Olá, boa sorte!\n\nBia diz: <b>Obrigada</b>");
  EXPECT_EQ(Control<QPlainTextEdit>(bia.Main(), "Memo1")->toPlainText(),
            Control<QPlainTextEdit>(ana.Main(), "Memo1")->toPlainText());
}

TEST_F(PeerGame, DrawOfferOnlyOnOnesTurnAndADeclineGivesTheTurnBack) {
  // Not Bia's turn: her offer does nothing (an unanswered box would fail the test).
  Click(OnlineMenuItem(bia.Main(), 2));
  Move(ana, bia, Square::E2, Square::E4);

  // Set before the click, because the answer has to be ready when the question opens at Ana's.
  ana.boxes.confirmAnswers = {false};
  Click(OnlineMenuItem(bia.Main(), 2));
  // The offer itself closes Bia's board: she can't move while Ana has yet to answer.
  EXPECT_FALSE(Control<QFrame>(bia.Main(), "Panel1")->isEnabled());
  // The refusal's box is posted, so it may come a moment after the board is given back.
  ASSERT_TRUE(WaitFor([&] {
    return Control<QFrame>(bia.Main(), "Panel1")->isEnabled() && !bia.boxes.Texts(Kind::Inform).isEmpty();
  })) << "Bia's board back and the refusal told";
  // A single question in the list also proves that the offer made out of turn never reached Ana;
  // it would have left a second entry.
  EXPECT_EQ(ana.boxes.Texts(Kind::Confirm), QStringList{"Bia está sugerindo um empate.\rVocê aceita um empate?"});
  EXPECT_EQ(bia.boxes.Texts(Kind::Inform), QStringList{"Ana não aceitou o empate"});
  EXPECT_FALSE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
  EXPECT_EQ(At(ana, Square::E4), 'P');
  // The game goes on where it was.
  Move(bia, ana, Square::E7, Square::E5);
}

TEST_F(PeerGame, DrawOfferAcceptedResetsBothBoardsAndKeepsScores) {
  Move(ana, bia, Square::E2, Square::E4);
  Move(bia, ana, Square::E7, Square::E5);
  bia.boxes.confirmAnswers = {true};
  Click(OnlineMenuItem(ana.Main(), 2));
  // The notice and the cleared move lists are waited for separately, as the acceptance can be told
  // before both boards have started again.
  ASSERT_TRUE(WaitFor([&] { return ana.boxes.Texts(Kind::Inform) == QStringList{"Bia aceitou o empate"}; }));
  ASSERT_TRUE(WaitFor([&] {
    return Control<QListWidget>(bia.Main(), "ListBox1")->count() == 0 &&
           Control<QListWidget>(ana.Main(), "ListBox1")->count() == 0;
  }));
  for (TestGame* g : {&ana, &bia}) {
    EXPECT_EQ(At(*g, Square::E2), 'P');
    EXPECT_EQ(At(*g, Square::E7), 'p');
    EXPECT_EQ(Control<QLabel>(g->Main(), "Label1")->text(), "Jogo Iniciado");
    // A draw gives no points to either side.
    EXPECT_EQ(g->State().LocalScore + g->State().OpponentScore, 0);
  }
  // Ana keeps white after an agreed draw; a mate, by contrast, swaps the colours.
  EXPECT_TRUE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
  EXPECT_FALSE(Control<QFrame>(bia.Main(), "Panel1")->isEnabled());
  EXPECT_FALSE(BoardOf(ana.Main())->WhiteOnTop());
}

TEST_F(PeerGame, ResignationScoresForThePeerAndKeepsTheColours) {
  Click(OnlineMenuItem(bia.Main(), 1));  // not her turn: nothing
  Move(ana, bia, Square::D2, Square::D4);
  Click(OnlineMenuItem(bia.Main(), 1));
  // Ana's box is posted after her answer to Bia: either may come first.
  ASSERT_TRUE(WaitFor([&] { return bia.State().OpponentScore == 1 && !ana.boxes.Texts(Kind::Inform).isEmpty(); }))
      << "Bia's resignation taken on both sides";
  EXPECT_EQ(ana.boxes.Texts(Kind::Inform), QStringList{"Bia entregou o jogo."});
  EXPECT_EQ(ana.State().LocalScore, 1);
  // Each scoreboard has its own player at the bottom and the opponent on top, so Ana's one point
  // is "1" below on her screen and "1" above on Bia's.
  EXPECT_EQ(Control<QLabel>(ana.Main(), "LBPT_Down")->text(), "1");
  EXPECT_EQ(Control<QLabel>(ana.Main(), "LBPT_UP")->text(), "0");
  EXPECT_EQ(Control<QLabel>(bia.Main(), "LBPT_UP")->text(), "1");
  EXPECT_EQ(Control<QLabel>(bia.Main(), "LBPT_Down")->text(), "0");
  // The comparison is case-sensitive and the two texts differ in one letter: the side that was
  // told of the resignation shows "iniciado", the one that resigned "Iniciado".
  EXPECT_EQ(Control<QLabel>(ana.Main(), "Label1")->text(), "Jogo iniciado");
  EXPECT_EQ(Control<QLabel>(bia.Main(), "Label1")->text(), "Jogo Iniciado");
  // The pawn had gone to d4, so its return to d2 shows that the board was set up anew.
  EXPECT_EQ(At(ana, Square::D2), 'P');
  EXPECT_EQ(At(bia, Square::D2), 'P');
  EXPECT_FALSE(BoardOf(ana.Main())->WhiteOnTop());
  EXPECT_TRUE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
  EXPECT_FALSE(Control<QFrame>(bia.Main(), "Panel1")->isEnabled());
}

TEST_F(PeerGame, MateScoresOnBothSidesAndSwapsTheColoursAfterThePause) {
  // The shortest mate: f3 e5, g4 Qh4. The last move is dragged without Move, which would look for
  // the queen on h4 after the next game has already been set up.
  Move(ana, bia, Square::F2, Square::F3);
  Move(bia, ana, Square::E7, Square::E5);
  Move(ana, bia, Square::G2, Square::G4);
  // The mating drop runs the end of the game, the pause and the next game's start.
  DragPiece(*BoardOf(bia.Main()), Square::D8, Square::H4);
  // Black (Bia) gave mate: one point for her on both scoreboards.
  ASSERT_TRUE(WaitFor([&] { return ana.State().OpponentScore == 1 && bia.State().LocalScore == 1; }));
  EXPECT_EQ(ana.State().LocalScore, 0);
  EXPECT_EQ(bia.State().OpponentScore, 0);
  // The queen back on d8 on both boards tells the new start position from the mated one, where she
  // stands on h4. Both windows must also be enabled again before the next move is tried.
  ASSERT_TRUE(WaitFor([&] {
    return BoardOf(ana.Main())->WhiteOnTop() && !BoardOf(bia.Main())->WhiteOnTop() && ana.Main().isEnabled() &&
           bia.Main().isEnabled() && At(ana, Square::D8) == 'q' && At(bia, Square::D8) == 'q';
  }));
  EXPECT_FALSE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
  EXPECT_TRUE(Control<QFrame>(bia.Main(), "Panel1")->isEnabled());
  EXPECT_EQ(Control<QLabel>(ana.Main(), "LBPT_UP")->text(), "1");
  EXPECT_EQ(Control<QLabel>(bia.Main(), "LBPT_Down")->text(), "1");
  for (TestGame* g : {&ana, &bia}) {  // nothing of the last game on top of the new one
    EXPECT_EQ(Control<QListWidget>(g->Main(), "ListBox1")->count(), 0);
    EXPECT_FALSE(Control<QLabel>(g->Main(), "Label1")->text().contains("Xeque")) << g->State().LocalName.toStdString();
  }
  // The next game runs with Bia as white.
  Move(bia, ana, Square::E2, Square::E4);
  EXPECT_TRUE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
}

// In the hidden mode the computer plays Ana's side; its move stands on her board at once
// and reaches Bia after the two pauses, with the move's sound and list after them.
TEST_F(PeerGame, TheHiddenModeHoldsTheComputersMoveThenSendsIt) {
  Control<PictureBox>(ana.Main(), "ImgRamdom")->OnDblClick();
  ASSERT_TRUE(ana.State().AutoPlayOnline);
  ASSERT_TRUE(BoardOf(ana.Main())->ComputerPlaysWhite());
  // Read from Bia's board, so the wait ends when the move has arrived there, not when the computer
  // has chosen it.
  ASSERT_TRUE(WaitFor([&] { return !BoardOf(bia.Main())->WhiteToMove(); })) << "the computer's move at Bia's";
  EXPECT_EQ(ToFen(*BoardOf(ana.Main())), ToFen(*BoardOf(bia.Main())));
  EXPECT_EQ(ana.State().LastMover, 1);
  EXPECT_EQ(bia.State().LastMover, 2);
  EXPECT_EQ(ana.sound.FileNames().count("PjdSom1.wav"), 1);
  EXPECT_EQ(Control<QListWidget>(ana.Main(), "ListBox1")->count(), 1);
  EXPECT_FALSE(Control<QFrame>(ana.Main(), "Panel1")->isEnabled());
  EXPECT_TRUE(Control<QFrame>(bia.Main(), "Panel1")->isEnabled());
  // Bia's answer goes to the computer, which moves again.
  Move(bia, ana, Square::H7, Square::H6);
  // Bia's own move made it White's turn on her board again, so this can't be met by the first
  // move. Her h6 is legal whatever the computer opened with, since no first white move gives check
  // or reaches h6.
  ASSERT_TRUE(WaitFor([&] { return !BoardOf(bia.Main())->WhiteToMove(); })) << "the computer's second move at Bia's";
  // One sound per move at Ana's: the computer's first, Bia's h6 and the computer's second.
  EXPECT_EQ(ana.sound.FileNames().count("PjdSom1.wav"), 3);
}

TEST_F(PeerGame, LeavingClosesTheConnectionAndThePeerIsTold) {
  ana.boxes.confirmAnswers = {true};
  // Both dialog handlers are set before the click that leads to the dialogs, because a modal
  // window runs its own event loop and would otherwise wait with nobody to close it.
  WhenModal(&ana.NewGame(), [&] {
    EXPECT_EQ(Control<QLabel>(ana.NewGame(), "Label8")->text(), "Sair");
    ana.NewGame().reject();
  });
  WhenModal(&bia.NewGame(), [&] {
    EXPECT_EQ(Control<QLabel>(bia.NewGame(), "Label8")->text(), "Cancelar");
    Click(Control<QLabel>(bia.NewGame(), "Label8"));
  });
  Click(OnlineMenuItem(ana.Main(), 3));
  ASSERT_TRUE(WaitFor([&] { return !bia.State().Link.Online() && !bia.NewGame().isVisible(); }));
  EXPECT_FALSE(ana.State().Link.Online());
  EXPECT_FALSE(ana.State().Link.LeavingGame());
  // The side that leaves gets no notice about the end it caused; the peer alone is told.
  EXPECT_TRUE(ana.boxes.Texts(Kind::Inform).isEmpty());
  EXPECT_EQ(bia.boxes.Texts(Kind::Inform), QStringList{"Ana saiu do jogo."});
  for (TestGame* g : {&ana, &bia}) {
    EXPECT_EQ(Control<TWinsock>(g->Main(), "WS")->SocketState(), TWinsock::sckClosed);
    EXPECT_FALSE(Control<QFrame>(g->Main(), "Panel5")->isVisible());
    EXPECT_TRUE(Control<QFrame>(g->Main(), "Panel_Menu_off")->isVisible());
    EXPECT_EQ(g->State().Link.ConnectedSocket(), 0);
  }
}

TEST_F(PeerGame, ThePeersCloseOnADirectConnectionEndsTheSeries) {
  // The dialog opens as a result of the close below, so its answer has to be in place first.
  WhenModal(&ana.NewGame(), [&] { Click(Control<QLabel>(ana.NewGame(), "Label8")); });
  Control<TWinsock>(bia.Main(), "WS")->Close();  // as when the other program ends
  ASSERT_TRUE(WaitFor([&] { return !ana.State().Link.Online() && !ana.NewGame().isVisible(); }));
  EXPECT_EQ(ana.boxes.Texts(Kind::Inform), QStringList{"Bia saiu do jogo."});
  EXPECT_FALSE(Control<QFrame>(ana.Main(), "Panel5")->isVisible());
  EXPECT_TRUE(Control<QFrame>(ana.Main(), "Panel_Menu_off")->isVisible());
  EXPECT_EQ(Control<TWinsock>(ana.Main(), "WS")->SocketState(), TWinsock::sckClosed);
}

// While a box about Bia's game is open (her draw offer, her resignation), Bia's program
// ends: the box goes with the series, and the player sees only that she left.
TEST(PeerGameLeft, APeerThatLeavesTakesAwayItsOpenQuestionOrNotice) {
  struct Case {
    int menuItem;  // Bia's act on her turn
    const char* box;
    // The notices Ana sees, in order. The draw question is a confirmation and isn't among them,
    // while the resignation is itself a notice and so comes first in its list.
    QStringList informs;
  };
  const Case cases[] = {
      {2, "Bia está sugerindo um empate.\rVocê aceita um empate?", {"Bia saiu do jogo."}},
      {1, "Bia entregou o jogo.", {"Bia entregou o jogo.", "Bia saiu do jogo."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    TestGame ana{kConfig};
    TestGame bia{kConfig};
    ana.Main().Random = [](int) { return 0; };  // Ana white
    ASSERT_TRUE(StartByIp(ana, bia));
    // Drawing and resigning need Bia's turn, so White moves first.
    DragPiece(*BoardOf(ana.Main()), Square::E2, Square::E4);
    ASSERT_TRUE(WaitFor([&] { return At(bia, Square::E4) == 'P'; })) << "Ana's move at Bia's";
    const QString box = QString::fromUtf8(c.box);
    WhenModal(&ana.NewGame(), [&] { Click(Control<QLabel>(ana.NewGame(), "Label8")); });
    // Called while the box is open: it ends Bia's connection and waits right there until Ana's
    // series is over, so the end of the series has to get through with the box still up.
    ana.boxes.onShow = [&](const ScriptedMessageBoxes::Box& shown) {
      // The later notice that Bia left also passes through this handler and must not set off the
      // close again.
      if (shown.text != box) return;
      Control<TWinsock>(bia.Main(), "WS")->Close();
      EXPECT_TRUE(WaitFor([&] { return !ana.State().Link.Online() && !ana.NewGame().isVisible(); }))
          << "Ana's series did not end while the box was open";
    };
    ana.boxes.confirmAnswers = {true};
    Click(OnlineMenuItem(bia.Main(), c.menuItem));
    ASSERT_TRUE(WaitFor([&] { return ana.boxes.withdrawn.contains(box); })) << "the box withdrawn";
    // The list holds that one box, so the notice that Bia left wasn't withdrawn along with it.
    EXPECT_EQ(ana.boxes.withdrawn, QStringList{box});
    EXPECT_EQ(ana.boxes.Texts(Kind::Inform), c.informs);
    EXPECT_FALSE(ana.State().Link.Online());
    Disconnect(ana);
    Disconnect(bia);
  }
}

TEST_F(PeerGame, HiddenVersionQueryIsAnsweredAsAChatLine) {
  Click(Control<PictureBox>(bia.Main(), "Image5"));  // not armed: nothing
  // Image4 arms the query and Image5 sends it; the click on Image5 alone, just before, does
  // nothing.
  Click(Control<PictureBox>(bia.Main(), "Image4"));
  Click(Control<PictureBox>(bia.Main(), "Image5"));
  ASSERT_TRUE(
      WaitFor([&] { return Control<QPlainTextEdit>(bia.Main(), "Memo1")->toPlainText().contains("Ana diz: 5.9.1"); }));
  EXPECT_FALSE(bia.State().InfoArmed);
  // The answer goes out in Ana's name without a trace in her own chat.
  EXPECT_TRUE(Control<QPlainTextEdit>(ana.Main(), "Memo1")->toPlainText().isEmpty());
}

// The joining side draws white this time: the colours follow the creator's draw.
TEST(PeerGameStart, JoinerCreatingSideDrawsBlack) {
  TestGame creator{kConfig};
  TestGame joiner{kConfig};
  // The highest value of the draw, where the fixture uses the lowest: 0 gives the creator white, n
  // - 1 gives black.
  creator.Main().Random = [](int n) { return n - 1; };
  ASSERT_TRUE(StartByIp(creator, joiner, QStringLiteral("Caio"), QStringLiteral("Duda")));
  EXPECT_EQ(creator.State().Link.LocalColour(), 2);
  EXPECT_EQ(joiner.State().Link.LocalColour(), 1);
  EXPECT_TRUE(BoardOf(creator.Main())->WhiteOnTop());
  EXPECT_FALSE(BoardOf(joiner.Main())->WhiteOnTop());
  EXPECT_TRUE(Control<QFrame>(joiner.Main(), "Panel1")->isEnabled());
  EXPECT_FALSE(Control<QFrame>(creator.Main(), "Panel1")->isEnabled());
  // The opponent's name stays on top whatever the colours: Duda plays white and is still above on
  // Caio's board.
  EXPECT_EQ(Control<QLabel>(creator.Main(), "LbNome_UP")->text(), "Duda");
  Disconnect(creator);
  Disconnect(joiner);
}

}  // namespace
}  // namespace tabulim::testing
