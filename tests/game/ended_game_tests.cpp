// Games that end or are replaced are kept: what lies in the player's data folder
// afterwards, what the next start offers, and the recent games reached from "Abrir".
#include "game_test_support.h"
#include "kept_games.h"

#include "board/model/fen.h"
#include "game/recent_dialog.h"
#include "storage/saved_games.h"

#include <QClipboard>
#include <QToolButton>
#include <QProcess>
#include <QTreeWidget>

namespace tabulim {
namespace {

using testing::BoardOf;
using testing::Click;
using testing::ClickRow;
using testing::Control;
using testing::FromMenu;
using testing::Kept;
using testing::MenuItem;
using testing::OpenDialog;
using testing::ProgramFolder;
using testing::TestGame;
using testing::WaitFor;
using testing::WhenModal;
using Kind = ScriptedMessageBoxes::Kind;

// This text and the next are compared as whole lists of the confirm boxes shown, so a changed
// wording, a second question or one that was not expected fails the test.
const QString kQuestion = QStringLiteral("Abandonar a partida em andamento?");
const QString kResume = QStringLiteral("Continuar a partida anterior?");
// White to move mates with h5f7: the bishop on c4 guards f7, so the king cannot take the queen,
// and e7 is covered by her.
const char* const kMateFen = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";

// Moves written "e2e4", played through the board as a drop would.
void Play(TChessBrd& board, const std::vector<const char*>& moves) {
  // Characters 0-1 name the square a piece leaves and 2-3 the one it goes to, so "e2e4" gives e2
  // and e4. A refused move leaves only this helper, as gtest's ASSERT returns from the function it
  // stands in; the calling test goes on with the position reached so far.
  for (const char* m : moves) {
    const std::string_view s(m);
    ASSERT_TRUE(board.MakeMove(SquareFromName(s.substr(0, 2)), SquareFromName(s.substr(2, 2)))) << m;
  }
}

void StartTwoPlayers(TestGame& g) {
  // With two players no computer reply comes between the moves, so Play can make the moves of both
  // sides in one list.
  g.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
}

// Ctrl+V on the main window.
void Paste(TestGame& g, const QString& text) {
  // The text must be on the clipboard before the key is sent. The clipboard belongs to the whole
  // application, so the text stays there after this call.
  QGuiApplication::clipboard()->setText(text);
  g.Main().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&g.Main())) << "the shortcut belongs to the active window";
  QTest::keyClick(&g.Main(), Qt::Key_V, Qt::ControlModifier);
}

QString Status(TestGame& g) { return Control<QLabel>(g.Main(), "Label1")->text(); }

// What the same player's next start offers: the questions asked ("Sim" to a resume) and
// the position it then shows.
struct Restart {
  QStringList questions;
  // A whole FEN, so that the side to move and the castling rights are compared too and not just
  // the pieces.
  std::string fen;
};
Restart StartAgain(const ProgramFolder& folder) {
  // The restart has a data folder of its own. The old settings go in through the constructor and
  // the player's files are copied before the window is shown, because showing it brings the
  // offers.
  TestGame b(folder.Get("Config.ini"));
  testing::CopyPlayerFiles(folder, b.folder);
  b.boxes.confirmAnswers = {true};
  // The new game dialog, when it comes, is closed as it is; the poll goes with the window.
  auto* poll = new QTimer(&b.Main());
  // A modal dialog runs its own event loop, so the code after show() cannot be relied on to close
  // it. The timer still fires inside that loop.
  QObject::connect(poll, &QTimer::timeout, poll, [&b, poll] {
    if (QApplication::activeModalWidget() != &b.NewGame()) return;
    // Stopped before the dialog is closed, so that no later tick acts on it. When a game is
    // resumed and no dialog comes, the timer simply runs until its parent window goes.
    poll->stop();
    b.NewGame().reject();
  });
  poll->start(5);
  b.Main().show();
  // Two conditions, since the window may be activated while the new game dialog is still open. A
  // resumed game meets the second one without that dialog having been shown.
  EXPECT_TRUE(WaitFor([&] { return b.Main().Activated() && !b.NewGame().isVisible(); })) << "the start's offers";
  return {b.boxes.Texts(Kind::Confirm), ToFen(*BoardOf(b.Main()))};
}

// A game that ends with the last of its moves. The result is PGN's result text, and the ending is
// the word expected in the TabulimFim tag.
struct EndCase {
  const char* name;
  const char* fen;  // empty for the standard start
  std::vector<const char*> moves;
  const char* result;
  const char* ending;
};

TEST(EndedGame, EveryEndOnTheBoardIsKeptWithResultReasonAndNamesBeforeTheNextGame) {
  // How the last move ends each game: on b6 the queen takes a7, b7 and b8 from the king on a8
  // without giving check; the knights' two round trips bring the start position back after 4 and 8
  // half-moves, which makes it three times with the first; and a1b2 takes the rook and leaves two
  // bare kings.
  const EndCase cases[] = {
      {"mate", kMateFen, {"h5f7"}, "1-0", "mate"},
      {"stalemate", "k7/8/2Q5/8/8/8/8/7K w - - 0 1", {"c6b6"}, "1/2-1/2", "afogamento"},
      {"repetition", "", {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}, "1/2-1/2", "repeticao"},
      {"lack of material", "8/8/8/4k3/8/8/1r6/K7 w - - 0 1", {"a1b2"}, "1/2-1/2", "material"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestGame g;
    StartTwoPlayers(g);
    // Pasted before any move is made, so it replaces a game without moves. The check for no
    // questions further down covers this paste as well as the end of the game.
    if (*c.fen) Paste(g, QString::fromLatin1(c.fen));
    Play(*BoardOf(g.Main()), c.moves);
    // The folder may be read only after this wait: the next game is saved through posted events,
    // and until they have run the record in progress could still be the old one.
    ASSERT_TRUE(testing::WaitForPostedEvents()) << "the autosave of the next game";
    EXPECT_EQ(Status(g), "Jogo Reiniciado");
    EXPECT_TRUE(g.boxes.Texts(Kind::Confirm).isEmpty()) << "a game over is replaced without a question";

    const testing::KeptGames kept = Kept(g.folder);
    ASSERT_TRUE(kept.last);
    EXPECT_EQ(kept.last->result, c.result);
    EXPECT_EQ(kept.last->Tag("TabulimFim"), c.ending);
    EXPECT_EQ(kept.last->Tag("Termination"), "normal");
    EXPECT_EQ(kept.last->Tag("White"), "Jogador 1");
    EXPECT_EQ(kept.last->Tag("Black"), "Jogador 2");
    EXPECT_EQ(kept.last->moves.size(), c.moves.size());
    ASSERT_EQ(kept.recent.size(), 1u);
    // The last game and the newest recent game must be the same record, text for text.
    EXPECT_EQ(WritePgn(kept.recent[0]), WritePgn(*kept.last));
    ASSERT_TRUE(kept.inProgress);
    EXPECT_TRUE(kept.inProgress->moves.empty()) << "the next game is the one in progress";
    // A game in progress exists in the folder, but it has no moves, so the next start must not
    // offer to resume it.
    EXPECT_TRUE(StartAgain(g.folder).questions.isEmpty());
  }
}

TEST(EndedGame, AProgramKilledDuringTheEndOfGameBoxResumesNothing) {
  testing::App();
  ProgramFolder folder;
  QProcess child;
  child.start(QStringLiteral(TABULIM_AUTOSAVE_CHILD), {folder.Path(), QStringLiteral("mate")});
  QStringList lines;
  ASSERT_TRUE(WaitFor(
      [&] {
        while (child.canReadLine()) lines << QString::fromUtf8(child.readLine()).trimmed();
        // A child that dies early ends the wait too, so the check below fails at once with its
        // error output instead of after the full minute.
        return lines.contains("ready") || child.state() == QProcess::NotRunning;
      },
      60000))
      << "the child's mate box";
  ASSERT_TRUE(lines.contains("ready")) << child.readAllStandardError().toStdString();
  // A kill leaves the child no chance to tidy up, so the folder holds only what was written before
  // or while the box was open.
  child.kill();
  ASSERT_TRUE(child.waitForFinished(10000));

  const testing::KeptGames kept = Kept(folder);
  // The record in progress is still the mated game here, already with its result and reason. The
  // restart below must ask nothing about it and show the start position.
  for (const auto& game : {kept.inProgress, kept.last}) {
    ASSERT_TRUE(game);
    EXPECT_EQ(game->result, "1-0");
    EXPECT_EQ(game->Tag("TabulimFim"), "mate");
    EXPECT_EQ(game->moves.size(), 1u);
  }
  EXPECT_EQ(kept.recent.size(), 1u);
  const Restart again = StartAgain(folder);
  EXPECT_TRUE(again.questions.isEmpty());
  EXPECT_EQ(again.fen, kStartFen);
  EXPECT_EQ(Kept(folder).recent.size(), 1u) << "no second copy of the game";
}

// A saved slot to open: white king and queen against the black king.
std::string SlotPosition() {
  // The squares run in rows of eight: index 4 is in the first row, while 59 and 60 are 7 × 8 + 3
  // and 7 × 8 + 4 in the last.
  std::string position(64, ' ');
  position[4] = 'k';
  position[59] = 'Q';
  position[60] = 'K';
  return position;
}

// The board's position after one move from a FEN.
std::string PositionAfter(const char* fen, Square from, Square to) {
  // The expected position is worked out on a separate model, away from the window under test.
  // EXPECT is used because gtest's ASSERT needs a function that returns void.
  ChessModel scratch;
  EXPECT_TRUE(LoadFen(scratch, fen));
  EXPECT_TRUE(scratch.PerformMove(from, to));
  return scratch.Position();
}

struct ReplaceCase {
  const char* name;
  // Takes the game as an argument because the cases are built once, while a fresh game is made for
  // both answers of every case.
  std::function<void(TestGame&)> act;
  std::function<bool(TestGame&)> replaced;  // whether the board holds the new game
};

TEST(EndedGame, EveryReplacementAsksOnceAndAYesSetsTheGameAsideFirst) {
  const ReplaceCase cases[] = {
      {"Ctrl+V of a FEN", [](TestGame& g) { Paste(g, "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"); },
       [](TestGame& g) { return ToFen(*BoardOf(g.Main())).starts_with("4k3/"); }},
      {"Ctrl+V of a PGN", [](TestGame& g) { Paste(g, "1. d4 d5 *"); },
       [](TestGame& g) { return BoardOf(g.Main())->PieceAt(Square::D4) == 'P'; }},
      {"Reiniciar", [](TestGame& g) { Click(MenuItem(g.Main(), 2)); },
       [](TestGame& g) { return BoardOf(g.Main())->Position() == kStartPosition; }},
      {"opening a saved game",
       [](TestGame& g) {
         // FromMenu runs this callback while the dialog is open. Row 0 is the slot the test saves
         // before the game starts.
         FromMenu(g, 5, &OpenDialog(g), [&] {
           ClickRow(Control<QListWidget>(OpenDialog(g), "ListBox1"), 0);
           Click(Control<QPushButton>(OpenDialog(g), "BtnAbrir"));
         });
       },
       [](TestGame& g) { return BoardOf(g.Main())->Position() == SlotPosition(); }},
      {"Novo Jogo", [](TestGame& g) { FromMenu(g, 1, &g.NewGame(), [&] { TestGame::Play(g.NewGame(), 2); }); },
       [](TestGame& g) { return BoardOf(g.Main())->Position() == kStartPosition; }},
  };
  for (const ReplaceCase& c : cases) {
    for (const bool yes : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (yes ? ": Sim" : ": Não"));
      TestGame g;
      // Written straight to the folder before the window starts, so that the case that opens a
      // saved game finds it in row 0. The other cases leave it alone.
      SavedGamesStore(g.folder.Path())
          .Save(0, "Final", QStringLiteral("FFFT1") + QString::fromStdString(SlotPosition()), "B", "A");
      StartTwoPlayers(g);
      Play(*BoardOf(g.Main()), {"e2e4", "e7e5"});
      const std::string before = ToFen(*BoardOf(g.Main()));
      // Set before the action, because the question comes up and is answered while the action is
      // still running.
      g.boxes.confirmAnswers = {yes};
      c.act(g);
      ASSERT_EQ(g.boxes.Texts(Kind::Confirm), QStringList{kQuestion});
      for (const auto& box : g.boxes.Boxes())
        if (box.kind == Kind::Confirm) {
          EXPECT_EQ(box.initial, "Não perguntar de novo");
        }
      EXPECT_EQ(c.replaced(g), yes);
      if (!yes) {
        EXPECT_EQ(ToFen(*BoardOf(g.Main())), before);
      }
      ASSERT_TRUE(testing::WaitForPostedEvents()) << "the autosave";

      const testing::KeptGames kept = Kept(g.folder);
      // After "Sim" the old game is set aside as the one recent game. After "Não" it is still on
      // the board, so nothing may have been added.
      EXPECT_EQ(kept.recent.size(), yes ? 1u : 0u);
      EXPECT_EQ(kept.last.has_value(), yes);
      if (yes) {
        EXPECT_EQ(kept.last->moves.size(), 2u);
        EXPECT_EQ(kept.last->result, "*");
        EXPECT_EQ(kept.last->Tag("TabulimFim"), "deixada");
        EXPECT_EQ(kept.last->Tag("Termination"), "unterminated");
        EXPECT_EQ(WritePgn(kept.recent[0]), WritePgn(*kept.last));
      }
      // The next start offers the game on the board, when it has moves, and never the one set aside.
      const bool hasMoves = BoardOf(g.Main())->LastMove() != BoardOf(g.Main())->FirstMove() ||
                            BoardOf(g.Main())->LastWhite() != BoardOf(g.Main())->FirstWhite();
      const Restart again = StartAgain(g.folder);
      EXPECT_EQ(again.questions, hasMoves ? QStringList{kResume} : QStringList());
      if (hasMoves) {
        EXPECT_EQ(again.fen, ToFen(*BoardOf(g.Main())));
      }
    }
  }
}

TEST(EndedGame, NotAskingAgainIsRememberedOnlyWithAYes) {
  TestGame g;
  StartTwoPlayers(g);
  TChessBrd& board = *BoardOf(g.Main());
  Play(board, {"e2e4"});
  // Gives one answer for the question and one for its check box, then chooses "Reiniciar".
  const auto restart = [&](bool yes, bool checked) {
    g.boxes.confirmAnswers = {yes};
    g.boxes.checkAnswers = {checked};
    Click(MenuItem(g.Main(), 2));
  };
  // The box is ticked but the answer is no: the game stays, and the setting must not reach
  // Config.ini.
  restart(false, true);
  EXPECT_EQ(board.PieceAt(Square::E4), 'P');
  EXPECT_FALSE(g.folder.Get("Config.ini").contains("PerguntarAoAbandonar"));
  restart(true, true);
  EXPECT_EQ(board.Position(), kStartPosition);
  EXPECT_TRUE(g.folder.Get("Config.ini").contains("PerguntarAoAbandonar=0"));
  EXPECT_EQ(g.boxes.Texts(Kind::Confirm).size(), 2);

  Play(board, {"d2d4"});
  // The third restart. The count of questions must stay at the two asked before, while the game is
  // still replaced.
  Click(MenuItem(g.Main(), 2));
  EXPECT_EQ(g.boxes.Texts(Kind::Confirm).size(), 2) << "not asked again";
  EXPECT_EQ(board.Position(), kStartPosition);
  const testing::KeptGames kept = Kept(g.folder);
  ASSERT_EQ(kept.recent.size(), 2u) << "set aside all the same";
  // Kept lists the oldest game first, so index 1 is the second game set aside, the one with d4.
  EXPECT_EQ(GameSan(kept.recent[1]), std::vector<std::string>{"d4"});
}

TEST(RecentGames, KeepsTheNewestFiftyNewestFirst) {
  testing::App();
  ProgramFolder folder;
  RecentGames recent(folder.Dados("recentes/"));
  const QDateTime start(QDate(2026, 12, 1), QTime(10, 0));
  PgnGame game = ReadPgn("1. e4 e5 2. Nf3 *").games.at(0);
  // With 50 kept this adds 53 games, numbered 0 to 52 in the White tag and one second apart. Games
  // 0, 1 and 2 must go, which leaves 52 at the front and 3 at the back.
  for (int i = 0; i < RecentGames::kKept + 3; ++i) {
    game.SetTag("White", std::to_string(i));
    recent.Add(game, start.addSecs(i));
  }
  EXPECT_EQ(QDir(folder.Dados("recentes")).entryList(QDir::Files).size(), RecentGames::kKept);
  const auto entries = recent.List();
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(RecentGames::kKept));
  EXPECT_EQ(entries.front().white, "52");
  EXPECT_EQ(entries.front().when, start.addSecs(52));
  EXPECT_EQ(entries.back().white, "3");
  // Full moves, not half-moves: 1. e4 e5 2. Nf3 is three half-moves but counts as 2.
  EXPECT_EQ(entries.front().moves, 2);
  // Two games kept in the same millisecond are both kept.
  recent.Add(game, start.addSecs(52));
  EXPECT_EQ(recent.List().front().white, "52");
  EXPECT_EQ(recent.List().size(), static_cast<std::size_t>(RecentGames::kKept));
}

// The rows of "Partidas recentes", opened from "Abrir"; `choose` acts in the list.
QStringList InRecentGames(TestGame& g, const std::function<void(QTreeWidget*)>& choose) {
  QStringList rows;
  FromMenu(g, 5, &OpenDialog(g), [&] {
    TFrmRecentes& recent = OpenDialog(g).Recent();
    // Set up before the click on "BtnRecentes", since that click does not return until the list
    // has been closed.
    WhenModal(&recent, [&] {
      auto* list = Control<QTreeWidget>(recent, "Lista");
      for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList columns;
        for (int c = 0; c < list->columnCount(); ++c) columns << list->topLevelItem(i)->text(c);
        // The first column is left out, so the rows compared hold the players, the result with its
        // reason, and the number of moves.
        rows << columns.mid(1).join(" | ");
      }
      EXPECT_EQ(recent.focusWidget(), list) << "the list takes the keyboard";
      choose(list);
      // Enter on a row may have closed the list already. If it is still open it is closed here, or
      // the click that opened it would not return.
      if (recent.isVisible()) recent.reject();
    });
    Click(Control<QPushButton>(OpenDialog(g), "BtnRecentes"));
  });
  return rows;
}

TEST(RecentGames, AFinishedGameOpensToStepThroughAndOneSetAsideToPlayOn) {
  TestGame g;
  g.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 1); });
  TChessBrd& board = *BoardOf(g.Main());
  Play(board, {"e2e4"});
  // The position is noted only after the reply; otherwise the FEN would lack the computer's move
  // and could not match the game taken up again later.
  ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove() && !board.Thinking(); })) << "the computer's reply";
  const std::string setAside = ToFen(board);
  g.boxes.confirmAnswers = {true};
  Paste(g, kMateFen);
  Play(board, {"h5f7"});
  EXPECT_EQ(g.boxes.Texts(Kind::Inform), QStringList{"Jogador Ganhou"});

  const QStringList rows = InRecentGames(g, [](QTreeWidget* list) {
    // Enter opens the chosen row: the newest, chosen already.
    QTest::keyClick(list, Qt::Key_Return);
  });
  const testing::KeptGames kept = Kept(g.folder);
  ASSERT_EQ(kept.recent.size(), 2u);
  const auto players = [](const PgnGame& game) {
    return QString::fromStdString(game.Tag("White") + " × " + game.Tag("Black"));
  };
  // The list shows the newest game first and Kept the oldest first, so the mate is row 0 here but
  // index 1 in `kept.recent`.
  EXPECT_EQ(rows, (QStringList{players(kept.recent[1]) + " | 1-0 · xeque-mate | 1",
                               players(kept.recent[0]) + " | sem resultado · deixada de lado | 1"}));
  EXPECT_EQ(kept.recent[0].Tag("White"), "Jogador");
  // The mate, to step through between two players: the computer stays out of it.
  EXPECT_EQ(board.Position(), PositionAfter(kMateFen, Square::H5, Square::F7));
  EXPECT_FALSE(board.ComputerPlaysWhite() || board.ComputerPlaysBlack());
  EXPECT_EQ(Status(g), "Partida encerrada: xeque-mate");
  Click(Control<QToolButton>(g.Main(), "SpeedButton4"));
  EXPECT_EQ(board.PieceAt(Square::H5), 'Q');
  // Lets queued events run after the step back, so that a computer wrongly asked to move would be
  // seen thinking.
  ASSERT_TRUE(testing::WaitForPostedEvents());
  EXPECT_FALSE(board.Thinking());

  // The game set aside comes back to be played on, against the computer as it was; the
  // mate on the board is kept, so nothing is asked.
  const std::size_t asked = g.boxes.Texts(Kind::Confirm).size();
  InRecentGames(g, [](QTreeWidget* list) {
    // Row 1 is the older game, the one set aside by the paste; Enter without this line would open
    // the mate again.
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Return);
  });
  EXPECT_EQ(static_cast<std::size_t>(g.boxes.Texts(Kind::Confirm).size()), asked);
  EXPECT_EQ(ToFen(board), setAside);
  EXPECT_TRUE(board.ComputerPlaysBlack());
  EXPECT_EQ(Status(g), "Partida retomada");
  Play(board, {"d2d4"});
  ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove() && !board.Thinking(); })) << "the computer plays on";
  // Still two: neither leaving the reopened mate nor playing on in the other game adds a further
  // copy.
  EXPECT_EQ(Kept(g.folder).recent.size(), 2u);
}

}  // namespace
}  // namespace tabulim
