/*
 * Plays games through the main window and checks what a player would see and hear, then checks two
 * rule functions without a window. The GamePlay tests each build a TestGame, fill in the new-game
 * dialog inside the callback given to Start, and act on the board by dragging, clicking or firing
 * a timer. The computer's reply arrives later, so tests wait on a condition with WaitFor before
 * they read labels, scores or the move list. A test that needs a special position loads a FEN over
 * the running game, and clears the recorded sounds when it is about to check them.
 */
#include "game_test_support.h"

#include "board/model/fen.h"
#include "board/model/pgn.h"
#include "game/scoreboard.h"
#include "game/search_depth.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tabulim {
namespace {

using testing::BoardOf;
using testing::Control;
using testing::DragPiece;
using testing::Fire;
using testing::TestGame;
using testing::WaitFor;
using testing::WaitForWorkerCheck;
using Kind = ScriptedMessageBoxes::Kind;

constexpr const char* kQuickBoard = "[OPC]\r\nAnimationDelay=0\r\n";

// The rows are one per half-move, so after White's move and Black's reply the list has two
// entries.
QStringList MoveList(TForm1& main) {
  QStringList lines;
  for (int i = 0; i < Control<QListWidget>(main, "ListBox1")->count(); ++i)
    lines << Control<QListWidget>(main, "ListBox1")->item(i)->text();
  return lines;
}

// A move of the side to move that mates at once, found by trying every move.
std::pair<Square, Square> MateInOne(const TChessBrd& board) {
  // Squares count from 1 at a8, along each rank, to 64 at h1. Pairs that are no legal move, from
  // equal to to among them, are left for PerformMove to refuse.
  for (int from = 1; from <= 64; ++from) {
    for (int to = 1; to <= 64; ++to) {
      // A fresh copy for each pair, because a move that succeeds changes the model; the board
      // passed in is not touched.
      ChessModel probe;
      LoadFen(probe, ToFen(board));
      bool mate = false;
      probe.OnMate = [&](ChessModel&, Square, Square) { mate = true; };
      // The order matters: PerformMove runs first and fires OnMate before it returns, so mate is
      // already set when the right side of the && is read.
      if (probe.PerformMove(Square(from), Square(to)) && mate) return {Square(from), Square(to)};
    }
  }
  // No mating move was found; callers must test for Square::None before they drag.
  return {Square::None, Square::None};
}

TEST(GamePlay, AgainstTheComputerDraggedToAMateWithScoreMessageAndRestart) {
  TestGame game(kQuickBoard);
  // Game type 1 is the game against the computer, and Edit3 holds the player's name for it. The
  // names must be set before Play.
  game.Start([](TFrmNovoJogo& d) {
    Control<QLineEdit>(d, "Edit3")->setText("Ana");
    TestGame::Play(d, 1);
  });
  TForm1& main = game.Main();
  TChessBrd& board = *BoardOf(main);
  EXPECT_FALSE(board.WhiteOnTop());
  EXPECT_TRUE(board.ComputerPlaysBlack());
  EXPECT_EQ(Control<QLabel>(main, "LBST_UP")->text(), "CPU");
  EXPECT_EQ(Control<QLabel>(main, "LbNome_UP")->text(), "Nivel Principiante");
  EXPECT_EQ(Control<QLabel>(main, "LbNome_Down")->text(), "Ana");
  EXPECT_EQ(game.State().OpponentName, "CPU - Nivel Principiante");

  DragPiece(board, Square::E2, Square::E4);
  // Two rows and White to move again mean the computer has answered; checking just after the drag
  // would race with its reply.
  ASSERT_TRUE(WaitFor([&] { return Control<QListWidget>(main, "ListBox1")->count() == 2 && board.WhiteToMove(); }));
  EXPECT_TRUE(MoveList(main)[0].startsWith("1."));
  EXPECT_EQ(board.SearchDepth(), 1) << "the level's depth while the list is short";
  EXPECT_TRUE(game.sound.FileNames().contains("PjdSom1.wav"));

  // The computer's king is cornered behind its pawns; the player finds the mate.
  board.StopThinking();
  // The search is stopped first so that no reply to the old position lands on this one. Here the
  // rook mates from a1 to a8, so MateInOne returns squares 57 and 1.
  LoadFen(board, "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 10");
  const auto [from, to] = MateInOne(board);
  ASSERT_NE(from, Square::None);
  // Drops the sounds of the opening moves, so that the list below begins with the mating move.
  game.sound.Clear();
  DragPiece(board, from, to);
  ASSERT_TRUE(WaitFor([&] { return game.State().LocalScore == 1; }));
  EXPECT_EQ(game.boxes.Texts(Kind::Inform), QStringList{"Ana Ganhou"});
  // Compares the first three sounds in order: move, check, mate. Anything played after them, as by
  // the restart, does not affect the result.
  EXPECT_EQ(game.sound.FileNames().mid(0, 3), (QStringList{"PjdSom1.wav", "Cheque.wav", "mate.wav"}));
  // The restart follows: a fresh board, the scores kept and shown.
  EXPECT_EQ(Control<QLabel>(main, "Label1")->text(), "Jogo Reiniciado");
  EXPECT_EQ(Control<QListWidget>(main, "ListBox1")->count(), 0);
  EXPECT_EQ(board.Position(), "rnbqkbnrpppppppp                                PPPPPPPPRNBQKBNR");
  EXPECT_EQ(Control<QLabel>(main, "LBPT_Down")->text(), "1");
  EXPECT_EQ(Control<QLabel>(main, "LBPT_UP")->text(), "0");
}

TEST(GamePlay, TheComputerOpensAfterTheDialogHasClosedWhenThePlayerTakesBlack) {
  TestGame game(kQuickBoard);
  std::optional<bool> dialogShownAtFirstMove;
  game.Start([&](TFrmNovoJogo& d) {
    TChessBrd& board = *BoardOf(game.Main());
    // Wraps the handler already installed and calls it afterwards, so the game still records the
    // move. This is done before Play, or the computer's first move could go unseen. The optional
    // is filled once, so the dialog is consulted at the first move and not at later ones.
    board.OnLegalMove = [&, handler = board.OnLegalMove](ChessModel& b, Square o, Square n) {
      if (!dialogShownAtFirstMove) dialogShownAtFirstMove = d.isVisible();
      handler(b, o, n);
    };
    Control<QCheckBox>(d, "ChkJogarcomasBrancas")->setChecked(false);
    TestGame::Play(d, 1);
  });
  // Waiting for the value first is needed, since reading an empty optional below would be
  // undefined.
  ASSERT_TRUE(WaitFor([&] { return dialogShownAtFirstMove.has_value(); }));
  EXPECT_FALSE(*dialogShownAtFirstMove);
  TForm1& main = game.Main();
  ASSERT_TRUE(WaitFor([&] { return Control<QListWidget>(main, "ListBox1")->count() == 1; }));
  EXPECT_FALSE(BoardOf(main)->WhiteToMove());
  EXPECT_TRUE(BoardOf(main)->ComputerPlaysWhite());
  EXPECT_EQ(Control<QLabel>(main, "LBST_Down")->text(), "CPU") << "white, the computer's side, is at the bottom";
  EXPECT_EQ(game.Main().Settings().ReadConfig("JogarComAsBrancas", ""), "False");
}

TEST(GamePlay, TwoPlayersMateCreditsBlacksWinToTheSecondName) {
  TestGame game(kQuickBoard);
  game.Start([](TFrmNovoJogo& d) {
    Control<QLineEdit>(d, "Edit1")->setText("Ana");
    Control<QLineEdit>(d, "Edit2")->setText("Bia");
    TestGame::Play(d, 2);
  });
  TForm1& main = game.Main();
  TChessBrd& board = *BoardOf(main);
  EXPECT_FALSE(board.WhiteOnTop());
  EXPECT_EQ(Control<QLabel>(main, "LBST_UP")->text(), "");
  EXPECT_EQ(Control<QLabel>(main, "LbNome_UP")->text(), "Bia");
  // The shortest mate: f3 e5, g4 Qh4. White and Black alternate at one board, so both sides are
  // dragged and the order cannot change.
  for (auto [from, to] : {std::pair{Square::F2, Square::F3},
                          {Square::E7, Square::E5},
                          {Square::G2, Square::G4},
                          {Square::D8, Square::H4}})
    DragPiece(board, from, to);
  // Black's win goes to the opponent's score, which belongs to the name in Edit2 and is shown at
  // the top, where Black sits.
  ASSERT_TRUE(WaitFor([&] { return game.State().OpponentScore == 1; }));
  EXPECT_EQ(game.boxes.Texts(Kind::Inform), QStringList{"Bia Ganhou"});
  EXPECT_EQ(Control<QLabel>(main, "LBPT_UP")->text(), "1");
  EXPECT_EQ(main.Settings().ReadConfig("Jog2", ""), "Bia");
}

// Against the computer and at one board for two, the player's pawn becomes the piece he
// chooses, with the promotion's bell; the computer's own promotion stays a queen, and the
// game record says which piece each pawn became.
TEST(GamePlay, ThePlayerChoosesThePromotionPieceAndTheComputerKeepsItsQueen) {
  struct Case {
    // 1 plays against the computer, 2 is two players at one board.
    int type;
    Qt::Key whiteKey;
    std::optional<Qt::Key> blackKey;  // none: the computer plays Black
    std::vector<std::string> record;
  };
  // The keys pick by piece: C gives a knight, B a bishop, T a rook. In the first row the
  // computer's queen on b1 checks the king on g6 along the diagonal, hence the plus sign; the rook
  // in the second row does not.
  const Case cases[] = {
      {1, Qt::Key_C, std::nullopt, {"a8=N", "b1=Q+"}},
      {2, Qt::Key_B, Qt::Key_T, {"a8=B", "b1=R"}},
  };
  // Black's king is shut in: its pawn's promotion is its only move.
  const std::string fen = "7k/P6P/6K1/8/8/8/1p6/8 w - - 0 40";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TestGame game(kQuickBoard);
    game.Start([&](TFrmNovoJogo& d) { TestGame::Play(d, c.type); });
    TChessBrd& board = *BoardOf(game.Main());
    board.StopThinking();
    ASSERT_TRUE(LoadFen(board, fen));
    game.sound.Clear();
    DragPiece(board, Square::A7, Square::A8);
    // The drop alone does not finish the move: the chooser must be open, and the key press below
    // completes it. ASSERT stops the test here, as the next lines dereference the pointer.
    ASSERT_NE(board.Chooser(), nullptr);
    EXPECT_EQ(board.Chooser()->Offer().pieces, "qrbn");
    QTest::keyClick(board.Chooser(), c.whiteKey);
    EXPECT_TRUE(game.sound.FileNames().contains("Bell.wav"));
    if (c.blackKey) {
      DragPiece(board, Square::B2, Square::B1);
      ASSERT_NE(board.Chooser(), nullptr);
      QTest::keyClick(board.Chooser(), *c.blackKey);
    }
    // In the computer's case the promotion comes later. Both conditions are needed: b1 is empty
    // until the pawn arrives, and White must be to move again before the record is read.
    ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove() && board.PieceAt(Square::B1) != ' '; }))
        << "Black's promotion";
    // The FEN is passed as the starting position, so the record holds just the two promotions.
    EXPECT_EQ(GameSan(GameFromModel(board, fen)), c.record);
  }
}

TEST(GamePlay, ADrawRestartsAtOnceWithoutScore) {
  TestGame game(kQuickBoard);
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TForm1& main = game.Main();
  LoadFen(*BoardOf(main), "7k/8/8/3p4/4K3/8/8/8 w - - 0 40");
  game.sound.Clear();
  // The king takes the last pawn and leaves two bare kings, a draw for lack of material.
  DragPiece(*BoardOf(main), Square::E4, Square::D5);
  ASSERT_TRUE(WaitFor([&] { return Control<QLabel>(main, "Label1")->text() == "Jogo Reiniciado"; }));
  EXPECT_TRUE(game.sound.FileNames().contains("Empate.wav"));
  EXPECT_EQ(game.State().LocalScore + game.State().OpponentScore, 0);
  // Unlike a mate, the draw opens no message box; the sound and the label are what tell the
  // player.
  EXPECT_TRUE(game.boxes.Boxes().empty());
  EXPECT_EQ(BoardOf(main)->Position(), "rnbqkbnrpppppppp                                PPPPPPPPRNBQKBNR");
}

TEST(GamePlay, CaptureWithCheckLeavesXequeAndTheFirstRefusedDropExplainsOnce) {
  TestGame game(kQuickBoard);
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TForm1& main = game.Main();
  TChessBrd& board = *BoardOf(main);
  // A pawn cannot go three squares. The first refusal opens the explaining box; the same drop
  // again changes the label and leaves the count of boxes at 1.
  DragPiece(board, Square::E2, Square::E5);  // refused
  ASSERT_EQ(game.boxes.Texts(Kind::Inform).size(), 1);
  EXPECT_TRUE(game.boxes.Texts(Kind::Inform)[0].startsWith("Suas peças são as Brancas\r\rPara jogar"));
  EXPECT_EQ(Control<QLabel>(main, "Label1")->text(), "Clique e arraste!");
  DragPiece(board, Square::E2, Square::E5);
  EXPECT_EQ(game.boxes.Texts(Kind::Inform).size(), 1);
  EXPECT_EQ(Control<QLabel>(main, "Label1")->text(), "Não permitido!");

  LoadFen(board, "4k3/8/8/4p3/8/8/4Q3/4K3 w - - 0 1");
  game.sound.Clear();
  DragPiece(board, Square::E2, Square::E5);  // takes with check
  // The move both captures and checks, and the label keeps the check as the later news; the sounds
  // run move, capture, check.
  EXPECT_EQ(Control<QLabel>(main, "Label1")->text(), "Xeque!");
  EXPECT_EQ(game.sound.FileNames(), (QStringList{"PjdSom1.wav", "Captura.wav", "Cheque.wav"}));
}

TEST(GamePlay, TakeBackAndStepForward) {
  {
    SCOPED_TRACE("two players step one half-move");
    TestGame game(kQuickBoard);
    game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
    TForm1& main = game.Main();
    DragPiece(*BoardOf(main), Square::E2, Square::E4);
    DragPiece(*BoardOf(main), Square::E7, Square::E5);
    testing::Click(Control<QToolButton>(main, "SpeedButton4"));
    EXPECT_FALSE(BoardOf(main)->WhiteToMove());
    // Position() is a string counted from 0 while squares count from 1, hence the minus one: e5 is
    // square 29, at index 28.
    EXPECT_EQ(BoardOf(main)->Position()[int(Square::E5) - 1], ' ');
    testing::Click(Control<QToolButton>(main, "SpeedButton5"));
    EXPECT_TRUE(BoardOf(main)->WhiteToMove());
    EXPECT_EQ(BoardOf(main)->Position()[int(Square::E5) - 1], 'p');
  }
  {
    SCOPED_TRACE("against the computer a step lands where the player is to move");
    TestGame game(kQuickBoard);
    game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 1); });
    TForm1& main = game.Main();
    TChessBrd& board = *BoardOf(main);
    DragPiece(board, Square::E2, Square::E4);
    ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove() && Control<QListWidget>(main, "ListBox1")->count() == 2; }));
    // The computer's reply is not known in advance, so the position is saved to compare with after
    // stepping forward.
    const std::string afterReply = board.Position();
    // One click takes back two half-moves, the reply and the player's own move. A single half-move
    // would leave the computer to move.
    testing::Click(Control<QToolButton>(main, "SpeedButton4"));
    EXPECT_TRUE(board.WhiteToMove());
    EXPECT_EQ(board.Position(), "rnbqkbnrpppppppp                                PPPPPPPPRNBQKBNR");
    // The position is checked again after this wait, because a computer move started by the step
    // back would show up late.
    ASSERT_TRUE(WaitForWorkerCheck(board));
    EXPECT_EQ(board.Position(), "rnbqkbnrpppppppp                                PPPPPPPPRNBQKBNR")
        << "the computer does not move in the player's position";
    testing::Click(Control<QToolButton>(main, "SpeedButton5"));
    EXPECT_TRUE(board.WhiteToMove());
    EXPECT_EQ(board.Position(), afterReply);
  }
}

TEST(GamePlay, ThinkingIndicatorBouncesUnderTheSideToMove) {
  TestGame game(kQuickBoard);
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TForm1& main = game.Main();
  TChessBrd& board = *BoardOf(main);
  QTimer* timer = Control<QTimer>(main, "TimerPG");
  // With the timer stopped, the indicator moves when the test fires it, so the number of steps is
  // exact.
  timer->stop();
  board.SetComputerPlaysBlack(true);  // white at the bottom, white to move
  Fire(timer);
  EXPECT_TRUE(Control<QFrame>(main, "PgLocal")->isHidden());
  EXPECT_TRUE(Control<QFrame>(main, "PgRemoto")->isHidden());
  EXPECT_FALSE(Control<PictureBox>(main, "ImgVez1")->isHidden());
  board.StopThinking();
  board.SetComputerPlaysBlack(false);
  // The computer's flag is off while the turn passes to Black and on again afterwards; the second
  // StopThinking then leaves it Black's turn with no reply to change the position during the
  // ticks.
  board.SetWhiteToMove(false);
  board.SetComputerPlaysBlack(true);
  board.StopThinking();
  std::vector<int> xs;
  for (int i = 0; i < 20; ++i) {
    Fire(timer);
    xs.push_back(Control<QFrame>(main, "PgRemoto")->x());
  }
  EXPECT_FALSE(Control<QFrame>(main, "PgRemoto")->isHidden());
  EXPECT_FALSE(Control<PictureBox>(main, "ImgVez2")->isHidden());
  EXPECT_TRUE(Control<PictureBox>(main, "ImgVez1")->isHidden());
  // The furthest x reached puts the bar's right edge exactly at the end of its track. Twenty ticks
  // must be enough to reach it and turn, since the last step is 5 back.
  EXPECT_EQ(*std::max_element(xs.begin(), xs.end()),
            Control<QFrame>(main, "SBRemoto")->width() - Control<QFrame>(main, "PgRemoto")->width());
  EXPECT_EQ(xs.back(), xs[xs.size() - 2] - 5) << "on its way back";
}

TEST(GameRules, SearchDepthByLevelAndMoveCount) {
  struct Case {
    int level, lines;
    std::deque<int> draws;
    bool online, autoPlay;
    int expected;
  };
  // Up to 6 lines the level itself is the depth, though both draws are still taken. From 7 lines
  // the draws shift it: level 3 gives 2 for 0,0, 4 for 2,0 and 3 for 2,1. Level 1 with 0,2 stays
  // at 1, and level 0 is raised to 1. Online with autoPlay takes a single draw and returns it as
  // it is, even 0; online without autoPlay follows the ordinary rule.
  const Case cases[] = {
      {3, 6, {0, 0}, false, false, 3},  // short game: exactly the level
      {3, 7, {0, 0}, false, false, 2}, {3, 7, {2, 0}, false, false, 4}, {3, 7, {2, 1}, false, false, 3},
      {1, 9, {0, 2}, false, false, 1}, {6, 9, {2, 0}, false, false, 7}, {0, 3, {0, 0}, false, false, 1},
      {3, 9, {4}, true, true, 4},      {3, 9, {0}, true, true, 0},      {3, 9, {0, 0}, true, false, 2},
  };
  for (const auto& c : cases) {
    std::deque<int> draws = c.draws;
    std::vector<int> bounds;
    // Stands in for chance: hands out the row's draws in order and notes the bound asked for. A
    // row must list enough draws, as front() on an empty deque is undefined; the check for empty
    // below catches a row with too many.
    const RandomSource random = [&](int n) {
      bounds.push_back(n);
      const int v = draws.front();
      draws.pop_front();
      return v;
    };
    EXPECT_EQ(ChooseSearchDepth(c.level, c.lines, c.online, c.autoPlay, random), c.expected)
        << c.level << "/" << c.lines << "/" << c.online;
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(bounds.front(), c.online && c.autoPlay ? 5 : 3);
  }
}

TEST(GameRules, ScoreboardNamesTheLevelWhereverTheComputerSits) {
  for (bool whiteOnTop : {false, true}) {
    for (bool computerWhite : {false, true}) {
      GameControlState s;
      s.Level = 6;
      s.LocalName = "Ana";
      s.LocalScore = 2;
      s.OpponentScore = 1;
      const Scoreboard b = ComputeScoreboard(whiteOnTop, computerWhite, !computerWhite, s, "x", "y");
      // The computer sits at the top when its colour does. With White at the bottom and the
      // computer playing Black, both values are false, so they are equal and it is up.
      const bool computerUp = whiteOnTop == computerWhite;
      EXPECT_EQ(computerUp ? b.nameUp : b.nameDown, "Nivel Master");
      EXPECT_EQ(computerUp ? b.markerUp : b.markerDown, "CPU");
      EXPECT_EQ(computerUp ? b.scoreUp : b.scoreDown, 1);
      EXPECT_EQ(b.computerName, "CPU - Nivel Master");
    }
  }
  GameControlState s;
  s.Level = 9;
  s.OpponentName = "Bia";
  s.Link.Requested();
  s.Link.Started();
  // The last two arguments are the names now shown, top and bottom; "antes" comes back unchanged
  // because level 9 has no name. The started link does not matter here, as the computer's marker
  // wins over "Online".
  Scoreboard both = ComputeScoreboard(false, true, true, s, "antes", "");
  EXPECT_EQ(both.markerUp, "CPU") << "with both flags the computer counts as at the top";
  EXPECT_EQ(both.nameUp, "antes") << "a level outside 1 to 6 leaves the label";
  s.OpponentName = "Bia";
  const Scoreboard people = ComputeScoreboard(false, false, false, s, "", "");
  EXPECT_EQ(people.markerUp, "Online");
  EXPECT_EQ(people.markerDown, "");
  EXPECT_EQ(people.nameUp, "Bia");
  // With no computer playing, the name is a null QString, which is stricter than empty: a QString
  // set to "" would fail this.
  EXPECT_TRUE(people.computerName.isNull());
}

}  // namespace
}  // namespace tabulim
