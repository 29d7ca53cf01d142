// Whole games: the record beside a saved game's snapshot, the game in progress written
// after every move and resumed at start-up, PGN in and out through files and the clipboard.
#include "game_test_support.h"

#include "board/model/fen.h"
#include "board/model/pgn.h"
#include "game/open_dialog.h"
#include "game/save_dialog.h"
#include "storage/saved_games.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

namespace tabulim {
namespace {

using testing::BoardOf;
using testing::Choose;
using testing::Click;
using testing::ClickRow;
using testing::Control;
using testing::FromMenu;
using testing::OpenDialog;
using testing::Rows;
using testing::SaveDialog;
using testing::TestGame;
using testing::WaitFor;
using Kind = ScriptedMessageBoxes::Kind;

// Lies in the program folder's "Dados" directory, where the unwritable-file test puts a folder in
// its place.
const QString kInProgress = QStringLiteral("partida-em-curso.pgn");

// Plays moves written "e2e4" through the board, as a drop would.
void Play(TChessBrd& board, std::initializer_list<const char*> moves) {
  // A refused move ends this helper but not the calling test, since ASSERT only returns from the
  // function it stands in. The moves after the refused one are not tried.
  for (const char* m : moves) {
    const std::string_view s(m);
    // "e2e4" splits into "e2" and "e4". Castling is written as the king's move, such as "e1g1".
    ASSERT_TRUE(board.MakeMove(SquareFromName(s.substr(0, 2)), SquareFromName(s.substr(2, 2)))) << m;
  }
}

// Parses whatever is on disk at this moment, so a caller that expects a fresh save has to wait for
// it first.
PgnReading InProgress(TestGame& g) {
  const QByteArray bytes = g.folder.Get(kInProgress);
  return ReadPgn(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Counts single moves of either side: e2e4 and its reply make 2. A parse error or a wrong number
// of games gives false instead of failing, which lets WaitFor poll it until the save has arrived.
bool InProgressHasMoves(TestGame& g, std::size_t n) {
  const PgnReading r = InProgress(g);
  return !r.error && r.games.size() == 1 && r.games[0].moves.size() == n;
}

// Shows the main window of a game whose start offers the game in progress.
void StartWithOffer(TestGame& g) {
  // Shown directly and not through Start, whose callback works in the new game dialog; a resumed
  // game does not go through that dialog. The file and the confirm answer have to be in place
  // before this call.
  g.Main().show();
  ASSERT_TRUE(WaitFor([&] { return g.Main().Activated() && g.boxes.Texts(Kind::Confirm).size() == 1; }));
  EXPECT_EQ(g.boxes.Texts(Kind::Confirm).front(), "Continuar a partida anterior?");
}

// Holds copies, not widgets or references, so what was seen in one TestGame can be compared after
// that game is gone.
struct Seen {
  std::string fen;
  QStringList moves, names;
  int level = 0;
  QString scores;
  bool computerWhite = false, computerBlack = false, whiteOnTop = false;
};

Seen Look(TestGame& g) {
  TForm1& m = g.Main();
  const TChessBrd& board = *BoardOf(m);
  const auto text = [&m](const char* label) { return Control<QLabel>(m, QLatin1String(label))->text(); };
  // The values are matched to the fields of Seen by position, so the order here has to follow the
  // struct. The names and the scores both go from the upper player to the lower.
  return {ToFen(board),
          Rows(Control<QListWidget>(m, "ListBox1")),
          {text("LbNome_UP"), text("LbNome_Down")},
          g.State().Level,
          text("LBPT_UP") + ":" + text("LBPT_Down"),
          board.ComputerPlaysWhite(),
          board.ComputerPlaysBlack(),
          board.WhiteOnTop()};
}

// Compares field by field with EXPECT, so one run reports every difference and not just the first.
void ExpectSame(const Seen& a, const Seen& b) {
  EXPECT_EQ(a.fen, b.fen);
  EXPECT_EQ(a.moves, b.moves);
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(a.level, b.level);
  EXPECT_EQ(a.scores, b.scores);
  EXPECT_EQ(a.computerWhite, b.computerWhite);
  EXPECT_EQ(a.computerBlack, b.computerBlack);
  EXPECT_EQ(a.whiteOnTop, b.whiteOnTop);
}

// One game is played and dropped without closing, then a second TestGame gets its autosave file
// and has to look the same in all the fields of Seen.
TEST(Autosave, WrittenAfterEveryMoveAndResumedExactlyAfterTheProgramDied) {
  QByteArray kept;
  Seen before;
  {
    TestGame a;
    a.Start([](TFrmNovoJogo& d) {
      // A level other than the default, so that a resumed game cannot match by simply starting
      // with the defaults. The scores set below serve the same end.
      Control<QComboBox>(d, "ComboBox4")->setCurrentIndex(2);
      TestGame::Play(d, 1);
    });
    TChessBrd& board = *BoardOf(a.Main());
    a.State().LocalScore = 2;
    a.State().OpponentScore = 1;
    // Puts the new scores on the labels, which is where Look reads them.
    a.Main().ExibePlacar();
    Play(board, {"e2e4"});
    ASSERT_TRUE(WaitFor([&] { return InProgressHasMoves(a, 2); })) << "the computer's reply, written";
    // Moving the king gives up White's castling, a fact that the placement of the pieces alone
    // does not tell.
    Play(board, {"e1e2"});
    ASSERT_TRUE(WaitFor([&] { return InProgressHasMoves(a, 4); }));
    // Look has to see a settled board, so the computer must be done before the snapshot is taken.
    ASSERT_TRUE(WaitFor([&] { return !board.Thinking(); }));
    before = Look(a);
    kept = a.folder.Get(kInProgress);
  }  // gone without closing, as a killed process: only what is on disk remains

  TestGame b;
  // Put in place after construction but before the window is shown, since the offer is made at
  // showing.
  b.folder.Put(kInProgress, kept);
  b.boxes.confirmAnswers = {true};
  StartWithOffer(b);
  EXPECT_FALSE(b.NewGame().isVisible());
  ExpectSame(Look(b), before);
  TChessBrd& board = *BoardOf(b.Main());
  EXPECT_FALSE(board.CastlingAllowed().Contains(CanStillCastle::WhiteKingSide));
  // Take back runs through the whole record.
  board.StopThinking();
  // Four single moves were recorded, two for each side. Undoing them has to bring back the start
  // position and the castling rights lost by the king's move.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(board.TakeBackMove());
  EXPECT_EQ(board.Position(), kStartPosition);
  EXPECT_EQ(board.CastlingAllowed(), CastleSet::All());
}

// Uses a real second process, so nothing that a destructor might write can help the resumed game.
// The child prints the position's FEN, then the two moves, then "ready" once its save is on disk.
TEST(Autosave, AProcessKilledAfterAMoveResumesFromIt) {
  testing::App();  // the child's output is read by the event loop, which needs the application
  testing::ProgramFolder folder;
  QProcess child;
  child.start(QStringLiteral(TABULIM_AUTOSAVE_CHILD), {folder.Path()});
  QStringList lines;
  ASSERT_TRUE(WaitFor(
      [&] {
        while (child.canReadLine()) lines << QString::fromUtf8(child.readLine()).trimmed();
        // A child that ended early also stops the wait, instead of using up the full minute. The
        // ASSERT below then tells the two outcomes apart and shows the child's error output.
        return lines.contains("ready") || child.state() == QProcess::NotRunning;
      },
      60000))
      << "the child's move on disk";
  ASSERT_TRUE(lines.contains("ready")) << child.readAllStandardError().toStdString();
  child.kill();
  ASSERT_TRUE(child.waitForFinished(10000));
  // Confirms that the child was ended by the kill and had not finished by itself.
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

  TestGame g;
  g.folder.Put(kInProgress, folder.Get(kInProgress));
  g.boxes.confirmAnswers = {true};
  StartWithOffer(g);
  EXPECT_EQ(QString::fromStdString(ToFen(*BoardOf(g.Main()))), lines[0]);
  QStringList rows = Rows(Control<QListWidget>(g.Main(), "ListBox1"));
  // The child's lines were trimmed when read, so the rows are trimmed too before comparing.
  for (QString& r : rows) r = r.trimmed();
  EXPECT_EQ(rows, lines.mid(1, 2));
  EXPECT_EQ(Control<QLabel>(g.Main(), "LbNome_Down")->text(), "Jogador");
  EXPECT_EQ(Control<QLabel>(g.Main(), "LbNome_UP")->text(), "Nivel Principiante");
}

// The record ends after 1. e4 with the computer playing "pretas", so it is the computer's turn at
// once. No move is played by the test: the turn going back to White and the second row in the list
// can only come from the reply.
TEST(Autosave, ResumedOnTheComputersTurnItMovesAtOnce) {
  TestGame g;
  PgnGame game = ReadPgn("1. e4 *").games.at(0);
  // The game's own tags carry what plain PGN does not, such as who the computer plays for and
  // which side is on top. A file without them is refused as damaged, as a test below shows.
  game.SetTag("TabulimComputador", "pretas");
  game.SetTag("TabulimBrancasEmCima", "0");
  game.SetTag("TabulimNivel", "1");
  game.SetTag("TabulimPlacar", "0-0");
  game.SetTag("TabulimTempo", "65");
  game.SetTag("TabulimModo", "off-line");
  g.folder.Put(kInProgress, QByteArray::fromStdString(WritePgn(game)));
  g.boxes.confirmAnswers = {true};
  StartWithOffer(g);
  ASSERT_TRUE(WaitFor([&] { return BoardOf(g.Main())->WhiteToMove(); })) << "the computer's reply";
  EXPECT_EQ(Control<QListWidget>(g.Main(), "ListBox1")->count(), 2);
}

// Answering no leads on to the new game dialog, so Start is used here. The old file has to
// reappear byte for byte under its second name before the new game takes over.
TEST(Autosave, NoKeepsTheOldGameAsTheLastGame) {
  TestGame g;
  const QByteArray old =
      "[TabulimComputador \"nenhuma\"]\n[TabulimBrancasEmCima \"0\"]\n[TabulimNivel \"2\"]\n"
      "[TabulimPlacar \"0-0\"]\n[TabulimTempo \"0\"]\n[TabulimModo \"off-line\"]\n\n1. d4 *\n";
  g.folder.Put(kInProgress, old);
  g.boxes.confirmAnswers = {false};
  g.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  EXPECT_EQ(g.boxes.Texts(Kind::Confirm), QStringList{"Continuar a partida anterior?"});
  EXPECT_EQ(g.folder.Get("ultima-partida.pgn"), old);
  EXPECT_EQ(BoardOf(g.Main())->Position(), kStartPosition);
}

TEST(Autosave, ADamagedFileGetsAMessageAndANormalStart) {
  const QByteArray valid =
      "[TabulimComputador \"pretas\"]\n[TabulimBrancasEmCima \"0\"]\n[TabulimNivel \"2\"]\n"
      "[TabulimPlacar \"0-0\"]\n[TabulimTempo \"0\"]\n[TabulimModo \"off-line\"]\n\n"
      "1. e4 e5 2. Nf3 Nc6 *\n";
  // Dropping 8 bytes leaves the text ending in "2. Nf". The first 30 bytes are the whole first
  // tag, its newline and the opening bracket of the second. The third entry gives its length of 10
  // because it begins with a zero byte, which would otherwise end the string at once.
  const QByteArray damaged[] = {
      valid.left(valid.size() - 8),  // cut inside a move
      valid.left(30),                // cut inside a tag
      QByteArray("\x00\x01\x02garbage", 10),
      "1. e4 e5 *\n",  // none of the game's own tags
  };
  for (const QByteArray& bytes : damaged) {
    SCOPED_TRACE(bytes.toStdString());
    TestGame g;
    g.folder.Put(kInProgress, bytes);
    g.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
    const QStringList informs = g.boxes.Texts(Kind::Inform);
    // One message for each damaged file, and no offer to continue it. The bytes are kept unchanged
    // under another name, so nothing of the old game is lost.
    ASSERT_EQ(informs.size(), 1);
    EXPECT_TRUE(informs[0].startsWith("A partida anterior não pôde ser recuperada")) << informs[0].toStdString();
    EXPECT_TRUE(g.boxes.Texts(Kind::Confirm).isEmpty());
    EXPECT_EQ(g.folder.Get("partida-danificada.pgn"), bytes);
    EXPECT_EQ(BoardOf(g.Main())->Position(), kStartPosition);
  }
}

TEST(Autosave, AFileThatCannotBeWrittenIsToldOnceNeverAfterEveryMove) {
  TestGame g;
  // What refuses the game in progress even to the superuser: a folder in its place.
  ASSERT_TRUE(QDir(g.folder.Path()).mkpath(QStringLiteral("Dados/") + kInProgress));
  g.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TChessBrd& board = *BoardOf(g.Main());
  // The four moves are played without a wait between them, so their saving is left to the posted
  // events handled on the next line.
  Play(board, {"e2e4", "e7e5", "g1f3", "b8c6"});
  ASSERT_TRUE(testing::WaitForPostedEvents()) << "the autosave after the moves";
  Play(board, {"f1b5"});
  ASSERT_TRUE(testing::WaitForPostedEvents()) << "the autosave after the move";
  // A third attempt, this time called directly. The single message expected below therefore covers
  // the batch, the single move and this call.
  g.Main().Autosave();
  const QStringList informs = g.boxes.Texts(Kind::Inform);
  ASSERT_EQ(informs.size(), 1);
  EXPECT_TRUE(informs[0].startsWith("Não foi possível gravar na pasta"));
  EXPECT_TRUE(g.boxes.Texts(Kind::Error).isEmpty());
}

TEST(SavedGameRecord, RestoresRightsTakeBackAndTheMoveListWhileTheFileStaysTheSame) {
  TestGame g;
  g.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TForm1& main = g.Main();
  TChessBrd& board = *BoardOf(main);
  // Both kings move, so all castling rights are gone, and it is White's turn again. The snapshot
  // does not hold the rights; they have to come back from the record.
  Play(board, {"e2e4", "e7e5", "e1e2", "e8e7"});
  const std::string fen = ToFen(board);
  g.boxes.inputAnswers.push_back(QStringLiteral("Reis"));
  // FromMenu opens the dialog through its menu item, here 4 for "Salvar", and runs the steps
  // inside it. The name "Reis" queued above answers the input box that comes up on the way.
  FromMenu(g, 4, &SaveDialog(g), [&] {
    ClickRow(Control<QListWidget>(SaveDialog(g), "ListBox1"), 0);
    Click(Control<QPushButton>(SaveDialog(g), "BtnSalvar"));
  });

  // What another copy of the game reads: the same keys and values as it writes itself.
  testing::ProgramFolder other;
  SavedGamesStore(other.Path())
      .Save(0, "Reis", "FFFT1" + QString::fromStdString(board.Position()), Control<QLabel>(main, "LbNome_UP")->text(),
            Control<QLabel>(main, "LbNome_Down")->text());
  // The whole file has to match, byte for byte: the record lies in a file of its own and must not
  // change the shared format.
  EXPECT_EQ(g.folder.Get("tabulim.sav"), other.Get("tabulim.sav"));
  EXPECT_TRUE(QFile::exists(g.folder.Dados("partidas/jogo00.pgn")));

  FromMenu(g, 1, &g.NewGame(), [&] { TestGame::Play(g.NewGame(), 2); });
  // The board is reset first, so the position found after opening can only come from the saved
  // slot.
  ASSERT_EQ(board.Position(), kStartPosition);
  FromMenu(g, 5, &OpenDialog(g), [&] {
    ClickRow(Control<QListWidget>(OpenDialog(g), "ListBox1"), 0);
    Click(Control<QPushButton>(OpenDialog(g), "BtnAbrir"));
  });
  EXPECT_EQ(ToFen(board), fen);
  EXPECT_EQ(board.CastlingAllowed(), CastleSet());
  EXPECT_EQ(Rows(Control<QListWidget>(main, "ListBox1")).size(), 4);
  // Takes back e8e7 and e1e2. With both king moves undone, the full rights return, which needs the
  // moves and not just the final position.
  ASSERT_TRUE(board.TakeBackMove());
  ASSERT_TRUE(board.TakeBackMove());
  EXPECT_EQ(board.CastlingAllowed(), CastleSet::All());

  // Another copy saves over the slot: its snapshot opens as it always did.
  g.folder.Put("tabulim.sav", g.folder.Get("tabulim.sav").replace("FFFT1", "FFFF1"));
  FromMenu(g, 5, &OpenDialog(g), [&] {
    ClickRow(Control<QListWidget>(OpenDialog(g), "ListBox1"), 0);
    Click(Control<QPushButton>(OpenDialog(g), "BtnAbrir"));
  });
  EXPECT_EQ(Control<QListWidget>(main, "ListBox1")->count(), 0);
  EXPECT_EQ(board.CastlingAllowed(), CastleSet::All());
  EXPECT_FALSE(board.WhiteToMove());

  // Deleting the slot deletes its record.
  FromMenu(g, 5, &OpenDialog(g), [&] {
    ClickRow(Control<QListWidget>(OpenDialog(g), "ListBox1"), 0);
    Click(Control<QPushButton>(OpenDialog(g), "BtnExcluir"));
  });
  EXPECT_FALSE(QFile::exists(g.folder.Dados("partidas/jogo00.pgn")));
}

// The scoreboard cuts a long name to fit; the game is kept, and resumed, with the whole name.
TEST(SavedGameRecord, ALongNameIsKeptWholeWhileTheScoreboardShowsItCut) {
  const QString whole = QStringLiteral("Ana Beatriz de Albuquerque e Vasconcelos Sampaio");
  QByteArray kept;
  {
    TestGame a;
    a.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
    a.State().LocalName = whole;
    a.Main().ExibePlacar();
    // Guards the premise: if the label showed the whole name, the checks below would prove nothing
    // about cutting.
    ASSERT_NE(Control<QLabel>(a.Main(), "LbNome_Down")->text(), whole) << "a name short enough to show whole";
    Play(*BoardOf(a.Main()), {"e2e4"});
    ASSERT_TRUE(WaitFor([&] { return InProgressHasMoves(a, 1); })) << "the game in progress, written";
    // The tag has to come from the state's name and not from the shortened label.
    EXPECT_EQ(InProgress(a).games[0].Tag("White"), whole.toStdString());
    kept = a.folder.Get(kInProgress);
  }
  TestGame b;
  b.folder.Put(kInProgress, kept);
  b.boxes.confirmAnswers = {true};
  StartWithOffer(b);
  EXPECT_EQ(b.Main().CurrentContext().nameDown, whole);
  EXPECT_EQ(Control<QLabel>(b.Main(), "LbNome_Down")->toolTip(), whole);
}

TEST(Pgn, ExportedAndImportedThroughTheDialogs) {
  TestGame g;
  g.Start([](TFrmNovoJogo& d) {
    Control<QComboBox>(d, "ComboBox4")->setCurrentIndex(2);
    TestGame::Play(d, 1);
  });
  TForm1& main = g.Main();
  TChessBrd& board = *BoardOf(main);
  Play(board, {"d2d4"});
  // Waits until the reply is played and the search has ended, so the export holds exactly two
  // moves.
  ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove() && !board.Thinking(); }));

  const QString file = g.folder.Path() + QStringLiteral("/fora");
  // Queued before the dialog opens, since the export asks for the file name while the click is
  // being handled. The answer has no extension, and the file is then looked for with ".pgn" added.
  g.boxes.fileAnswers.push_back(file);
  FromMenu(g, 4, &SaveDialog(g), [&] { Click(Control<QPushButton>(SaveDialog(g), "BtnExportar")); });
  EXPECT_FALSE(SaveDialog(g).isVisible());
  QFile exported(file + ".pgn");
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  const QByteArray text = exported.readAll();
  const PgnReading read = ReadPgn(text.toStdString());
  ASSERT_FALSE(read.error);
  // Index 2 in the level box appears here as "Intermediário", so the computer's name tells its
  // strength.
  EXPECT_EQ(read.games[0].Tag("Black"), "Tabulim (Intermediário)");
  EXPECT_EQ(read.games[0].Tag("White"), "Jogador");
  EXPECT_EQ(read.games[0].moves.size(), 2u);
  // The two literals join into one tag name. The game's own tags belong to its private records and
  // must not reach an exported file.
  EXPECT_FALSE(
      text.contains("Tabulim"
                    "Modo"));

  // A file of two games: the player picks the second; it goes on between two players,
  // as the new game dialog was last set.
  main.Settings().WriteConfig("T_J", "2");
  QFile two(g.folder.Path() + "/duas.pgn");
  ASSERT_TRUE(two.open(QIODevice::WriteOnly));
  two.write("[White \"A\"]\n\n1. e4 e5 *\n\n[White \"B\"]\n\n1. c4 e5 2. Nc3 Nf6 1-0\n");
  two.close();
  g.boxes.fileAnswers.push_back(two.fileName());
  // The answer counts from zero, so 1 picks the second game, the one with four moves. The first
  // has two, which makes a wrong choice visible in the list.
  g.boxes.chooseAnswers.push_back(1);
  FromMenu(g, 5, &OpenDialog(g), [&] { Click(Control<QPushButton>(OpenDialog(g), "BtnImportar")); });
  EXPECT_FALSE(OpenDialog(g).isVisible());
  const auto& choice = g.boxes.Boxes().back();
  EXPECT_EQ(choice.kind, Kind::Choose);
  // The choice box gets one line for each game, hence two lines.
  EXPECT_EQ(choice.initial.split('\n').size(), 2);
  EXPECT_EQ(Rows(Control<QListWidget>(main, "ListBox1")).size(), 4);
  EXPECT_FALSE(board.ComputerPlaysWhite());
  EXPECT_FALSE(board.ComputerPlaysBlack());
  // One step back and one forward show that the imported moves are a working record and not just
  // rows in the list.
  ASSERT_TRUE(board.TakeBackMove());
  ASSERT_TRUE(board.ForwardMove());
}

TEST(Pgn, BadInputIsNamedByLineAndLeavesTheBoardAlone) {
  TestGame g;
  g.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TChessBrd& board = *BoardOf(g.Main());
  Play(board, {"e2e4"});
  const std::string fen = ToFen(board);
  const QStringList list = Rows(Control<QListWidget>(g.Main(), "ListBox1"));
  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad bads[] = {
      {"[Event \"x\"]\n\n1. e4 e5\n2. Ke3 *", "Linha 4: lance ilegal nesta posição: \"Ke3\"."},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", "Linha 1: posição FEN inválida."},
      {"1. e4 { sem fim", "Linha 1: comentário aberto com '{' e nunca fechado."},
  };
  for (const Bad& bad : bads) {
    // Empties the recorded boxes, so each round counts only its own message.
    g.boxes.Clear();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(bad.text));
    g.Main().PasteGame();
    ASSERT_EQ(g.boxes.Texts(Kind::Inform).size(), 1);
    EXPECT_EQ(g.boxes.Texts(Kind::Inform)[0],
              QStringLiteral("Não foi possível importar a partida.\r\r") + QString::fromUtf8(bad.message));
    // The board and the move list are both compared, since a failed import must not have played
    // the legal moves that came before the bad one.
    EXPECT_EQ(ToFen(board), fen);
    EXPECT_EQ(Rows(Control<QListWidget>(g.Main(), "ListBox1")), list);
  }
}

TEST(Pgn, TheClipboardCarriesTheGameAndThePosition) {
  TestGame g;
  g.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TForm1& main = g.Main();
  TChessBrd& board = *BoardOf(main);
  Play(board, {"e2e4", "c7c5"});
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main)) << "the shortcuts belong to the active window";
  QTest::keyClick(&main, Qt::Key_C, Qt::ControlModifier);
  const QString pgn = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(pgn.contains("1. e4 c5 *")) << pgn.toStdString();
  // With Shift added, the shortcut copies the position as FEN instead of the game as PGN.
  QTest::keyClick(&main, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), ToFen(board));

  // A FEN pasted starts there; the game it was pasted from comes back the same way.
  QGuiApplication::clipboard()->setText("4k3/8/8/8/8/8/8/R3K2R b KQ - 0 30");
  QTest::keyClick(&main, Qt::Key_V, Qt::ControlModifier);
  // ToFen reports move number 1 although 30 was pasted. The original number is kept with the game
  // and shows up again in the copied PGN.
  EXPECT_EQ(ToFen(board), "4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1");
  Play(board, {"e8d7", "e1g1"});
  QTest::keyClick(&main, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("[FEN \"4k3/8/8/8/8/8/8/R3K2R b KQ - 0 30\"]"));
  // The pasted position has Black to move at number 30, so the text opens with "30..." and White's
  // castling is move 31.
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("30... Kd7 31. O-O *"));
  QGuiApplication::clipboard()->setText(pgn);
  QTest::keyClick(&main, Qt::Key_V, Qt::ControlModifier);
  // The two rows are those of the first game, 1. e4 c5, so the pasted PGN has replaced the game
  // begun from the FEN.
  EXPECT_EQ(Rows(Control<QListWidget>(main, "ListBox1")).size(), 2);
}

}  // namespace
}  // namespace tabulim
