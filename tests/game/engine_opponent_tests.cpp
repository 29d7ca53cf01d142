// An outside engine as the computer, driven through the real game window: a fake UCI
// engine that misbehaves on request, and Debian's Stockfish when it is installed.
#include "game_test_support.h"

#include "board/model/fen.h"
#include "board/uci/engine_levels.h"
#include "game/game_archive.h"
#include "game/scoreboard.h"
#include "game/engine_opponent.h"
#include "game/new_game_dialog.h"
#include "game/options_dialog.h"
#include "game/opponent_levels.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace tabulim {
namespace {

using testing::BoardOf;
using testing::Choose;
using testing::Click;
using testing::Control;
using testing::DragPiece;
using testing::InOptions;
using testing::TestGame;
using testing::WaitFor;

const QString kFake = QStringLiteral(TABULIM_FAKE_UCI);
// Long enough for anything that should happen on a loaded machine.
constexpr int kWaitMs = 60000;

QByteArray EngineConfig(const QString& program, int eloMin, int eloMax, int elo) {
  // Nivel belongs to the built-in engine and is stored beside the outside engine's settings. Tests
  // where Tabulim takes over expect the level from FallbackLevel(1000), not this one.
  return QStringLiteral("[OPC]\nMotor=%1\nMotorEloMin=%2\nMotorEloMax=%3\nMotorElo=%4\nNivel=3\n")
      .arg(program)
      .arg(eloMin)
      .arg(eloMax)
      .arg(elo)
      .toUtf8();
}

// The record in the player's folder that an unfinished game leaves behind. Tests read it as the
// autosave, and Resume writes it to act out an earlier run.
const QString kInProgress = QStringLiteral("partida-em-curso.pgn");

// A game against the fake engine in `mode` (run from `program`), the player with white;
// the engine's input is logged so that the tests can wait for what it was told. No mode:
// the built-in engine at level 5.
struct FakeEngineGame {
  // The comma expression sets both environment variables before TestGame is built, because a child
  // process takes over the environment as it is when it starts. Moved to the constructor's body,
  // they would be set after the game's own construction. A null mode leaves the outside engine out
  // of the settings.
  explicit FakeEngineGame(const char* mode, int clockFactor = 5, const QString& program = kFake)
      : game((qputenv("FAKE_UCI_MODE", mode ? mode : ""), qputenv("FAKE_UCI_LOG", LogPath().toUtf8()),
              mode ? EngineConfig(program, 1000, 2000, 1000) : QByteArray("[OPC]\nNivel=5\n")),
             true, clockFactor) {
    game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 1); });
  }
  // Runs before the members are destroyed. An engine still running keeps its own copy of the
  // environment, while later tests no longer find these values.
  ~FakeEngineGame() {
    qunsetenv("FAKE_UCI_MODE");
    qunsetenv("FAKE_UCI_LOG");
  }
  QString LogPath() const { return logDir.filePath(QStringLiteral("engine.log")); }
  QString Log() const {
    // Opened anew at every call, and empty while the file does not exist, so a test can poll it
    // before the engine has started.
    QFile f(LogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  TChessBrd& Board() { return *BoardOf(game.Main()); }
  // The player moves, then waits until the computer has answered.
  void PlayAndAwaitReply(Square from, Square to) {
    DragPiece(Board(), from, to);
    // Needed before the wait: had the move been refused, it would still be White's turn and the
    // wait below would pass at once with no reply played.
    ASSERT_FALSE(Board().WhiteToMove()) << "the player's move was taken";
    ASSERT_TRUE(WaitFor([&] { return Board().WhiteToMove(); }, kWaitMs)) << "the computer answered";
  }

  // The game in progress as written after the last move, once it holds `plies` moves.
  QByteArray Autosaved(std::size_t plies) {
    QByteArray bytes;
    // Every poll reads and parses the file again, so an earlier save with fewer moves, or one that
    // cannot be read, does not count. After e2e4 and its reply, `plies` is 2. On a timeout the
    // test is marked failed, but the bytes last read are still returned.
    EXPECT_TRUE(WaitFor(
        [&] {
          bytes = game.folder.Get(kInProgress);
          const ArchiveReading read = ReadArchive(bytes);
          return read.error.isEmpty() && read.games.size() == 1 && read.games[0].moves.size() == plies;
        },
        kWaitMs))
        << "the autosave of " << plies << " half-moves";
    return bytes;
  }

  // Must stay declared before `game`: members are built in this order, and the initialiser of
  // `game` already asks logDir for the log's path. They are destroyed in reverse, so the folder
  // outlives the game.
  QTemporaryDir logDir;
  TestGame game;
};

// Shows the main window of a game whose start offers `kept` as the game in progress, and
// takes it up again.
void Resume(TestGame& g, const QByteArray& kept) {
  // The record and the answer must be in place before the window is shown, since showing it brings
  // the resume question.
  g.folder.Put(kInProgress, kept);
  g.boxes.confirmAnswers = {true};
  g.Main().show();
  // Activation alone would not prove that the game was offered. A record that is not offered
  // leaves the list of questions empty, and the wait then runs out.
  ASSERT_TRUE(WaitFor([&] {
    return g.Main().Activated() && !g.boxes.Texts(ScriptedMessageBoxes::Kind::Confirm).empty();
  })) << "the resume question, answered and acted on";
}

// The name the scoreboard gives the computer, whole (the label may cut it).
QString ComputerOnScoreboard(TestGame& g) { return g.Main().CurrentContext().nameUp; }

TEST(EngineOpponent, PlaysTheEnginesMoveSetUpAtTheChosenStrength) {
  FakeEngineGame g("normal");
  ASSERT_TRUE(g.Board().CustomEngine());
  g.PlayAndAwaitReply(Square::E2, Square::E4);
  EXPECT_EQ(g.Board().PieceAt(Square::A5), 'p') << "the first legal move, the fake engine's choice";
  const QString log = g.Log();
  // The two options are matched as neighbouring lines, so the limit must be switched on directly
  // before the Elo is sent.
  EXPECT_TRUE(log.contains("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1000\n"))
      << log.toStdString();
  EXPECT_TRUE(log.contains("go movetime " + QString::number(kEngineStepMoveTimeMs))) << log.toStdString();
  g.PlayAndAwaitReply(Square::D2, Square::D4);
  // The fake engine again takes the first legal move, which is now the pawn's step from a5 to a4.
  EXPECT_EQ(g.Board().PieceAt(Square::A4), 'p');
  EXPECT_TRUE(g.game.boxes.Boxes().empty());
}

TEST(EngineOpponent, AMoveArrivingAfterATakeBackIsDropped) {
  FakeEngineGame g("late");
  DragPiece(g.Board(), Square::E2, Square::E4);
  // The take-back must come after the question has gone out; otherwise there would be no late
  // answer to drop.
  ASSERT_TRUE(WaitFor([&] { return g.Log().contains("go movetime"); }, kWaitMs)) << "the engine was asked";
  Click(Control<QToolButton>(g.game.Main(), "SpeedButton4"));  // take back, while the engine still thinks
  EXPECT_EQ(g.Board().PieceAt(Square::E2), 'P');
  // The old answer has to be on its way before the next move is played, or the test could pass
  // without the two having met.
  ASSERT_TRUE(WaitFor([&] { return g.Log().contains("sent bestmove a7a5"); }, kWaitMs)) << "the late answer came";
  // The next question is answered for its own position only: the late a7a5 never lands.
  g.PlayAndAwaitReply(Square::D2, Square::D4);
  // A pawn on a5 alone does not tell which answer put it there. The two entries in the move list
  // below show that a7a5 was played once, in reply to d4.
  EXPECT_EQ(g.Board().PieceAt(Square::A5), 'p') << "a7a5 in answer to d4";
  EXPECT_EQ(g.Board().PieceAt(Square::E2), 'P');
  EXPECT_EQ(g.Board().PieceAt(Square::D4), 'P');
  EXPECT_EQ(Control<QListWidget>(g.game.Main(), "ListBox1")->count(), 2) << "one move each";
  EXPECT_TRUE(g.game.boxes.Boxes().empty());
}

TEST(EngineOpponent, IsReadyAnsweredLateIsWaitedFor) {
  FakeEngineGame g("lateready");
  // The ordinary reply is enough here: had the game given up on the slow engine, the player would
  // have been told, and the last check allows no box.
  g.PlayAndAwaitReply(Square::E2, Square::E4);
  EXPECT_EQ(g.Board().PieceAt(Square::A5), 'p');
  EXPECT_TRUE(g.game.boxes.Boxes().empty());
}

struct FailureCase {
  const char* mode;
  // The middle of the message to the player, put between the engine's name and the words that it
  // was ended.
  const char* reason;
};

TEST(EngineOpponent, AFailingEngineIsEndedThePlayerToldAndTheBuiltInEngineGoesOn) {
  const FailureCase cases[] = {
      {"illegal", "propôs um lance ilegal (a1a8)"},
      {"malformed", "respondeu com um lance que não se entende"},
      {"crash", "parou de funcionar"},
      {"hang", "não respondeu no tempo do lance"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.mode);
    FakeEngineGame g(c.mode);
    // The reply awaited here comes from the built-in engine, which must answer the same move that
    // the failing engine was asked about.
    g.PlayAndAwaitReply(Square::E2, Square::E4);
    const QStringList told = g.game.boxes.Texts(ScriptedMessageBoxes::Kind::Inform);
    ASSERT_EQ(told.size(), 1);
    // The name is the one the engine gave, shown as plain text.
    EXPECT_EQ(told[0], QStringLiteral("O adversário Fake Engine <b>1</b> %1 e foi encerrado.\r\rA partida continua "
                                      "contra o Tabulim, no nível Principiante.")
                           .arg(QString::fromUtf8(c.reason)));
    EXPECT_FALSE(g.Board().CustomEngine());
    EXPECT_FALSE(g.game.Main().Opponent().Engine().Running());
    EXPECT_EQ(g.game.State().Level, FallbackLevel(1000));
    // The game goes on against the built-in engine.
    g.PlayAndAwaitReply(Square::D2, Square::D4);
    // Two moves by either side. An illegal or unreadable answer must leave no entry of its own in
    // the list.
    EXPECT_EQ(Control<QListWidget>(g.game.Main(), "ListBox1")->count(), 4);
  }
}

QStringList Items(const QComboBox& combo) {
  QStringList items;
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
  return items;
}

TEST(EngineOpponent, WithNoEngineInstalledTheGroupSaysHowToGetOneAndKeepsTabulim) {
  TestGame game;
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  // An empty folder to search, so that an engine installed on the machine running the test cannot
  // appear in the list.
  QTemporaryDir empty;
  InOptions(game, [&](TFrmOpc& d) {
    d.SetEngineFolders({empty.path()});
    EXPECT_EQ(Items(*Control<QComboBox>(d, "CmbAdversario")), QStringList({"Tabulim", "Outro programa…"}));
    EXPECT_EQ(Control<QComboBox>(d, "CmbAdversario")->currentText(), "Tabulim");
    EXPECT_TRUE(Control<QLabel>(d, "LbAdversario")->text().contains("apt install stockfish"));
    EXPECT_TRUE(Control<QComboBox>(d, "CmbForca")->isHidden());
    // "Outro programa..." cancelled: still Tabulim.
    d.PickProgram = [] { return QString(); };
    Choose(Control<QComboBox>(d, "CmbAdversario"), 1);
    EXPECT_EQ(Control<QComboBox>(d, "CmbAdversario")->currentText(), "Tabulim");
    Click(Control<QPushButton>(d, "BtnOK"));
  });
  EXPECT_TRUE(game.State().EngineProgram.isEmpty());
  // The line end is part of the match, so a path after "Motor=" would fail it. Both kinds of line
  // end are accepted.
  EXPECT_EQ(game.folder.Get("Config.ini").contains("Motor=\r\n") || game.folder.Get("Config.ini").contains("Motor=\n"),
            true);
  EXPECT_EQ(Items(*Control<QComboBox>(game.NewGame(), "ComboBox4")), BuiltInLevelNames());
}

TEST(EngineOpponent, TheChoiceIsKeptAndTheNewGameListsTheEnginesLevels) {
  QTemporaryDir engines;
  const QString stockfish = engines.filePath("stockfish");
  // A link named like a real engine and leading to the fake one: the folder search lists it by its
  // file name, and choosing it runs the fake.
  ASSERT_TRUE(QFile::link(kFake, stockfish));
  QByteArray config;
  {
    TestGame game({}, true, 1);  // the check of a program is bounded on the game's clock
    game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
    InOptions(game, [&](TFrmOpc& d) {
      d.SetEngineFolders({engines.path()});
      EXPECT_EQ(Items(*Control<QComboBox>(d, "CmbAdversario")),
                QStringList({"Tabulim", "stockfish", "Outro programa…"}));
      Choose(Control<QComboBox>(d, "CmbAdversario"), 1);
      // Choosing a program starts a check that goes on in the background. The strengths can be
      // read only once it is over and their box has been shown.
      ASSERT_TRUE(WaitFor([&] { return !d.Probing() && Control<QComboBox>(d, "CmbForca")->isVisibleTo(&d); }, kWaitMs));
      EXPECT_EQ(Items(*Control<QComboBox>(d, "CmbForca")),
                QStringList({"Iniciante", "Amador", "Clube", "Forte", "Mestre", "Grande Mestre", "Força máxima"}));
      EXPECT_TRUE(Control<QLabel>(d, "LbAdversario")->text().startsWith("Fake Engine <b>1</b>"));
      // Index 2 is "Clube". The range of 1000 to 2000 is split into five equal steps of 200, which
      // gives 1000 + 2 × 200 = 1400, the MotorElo expected in the settings below.
      Control<QComboBox>(d, "CmbForca")->setCurrentIndex(2);
      Click(Control<QPushButton>(d, "BtnOK"));
    });
    // Read after OK has closed the dialog and before the game and its folder go at the end of this
    // block.
    config = game.folder.Get("Config.ini");
  }
  for (const char* line : {"MotorEloMin=1000", "MotorEloMax=2000", "MotorElo=1400"})
    EXPECT_TRUE(config.contains(line)) << line;
  EXPECT_TRUE(config.contains(("Motor=" + stockfish).toUtf8()));

  // Read back by a new start, and shown in the new game dialog's level list.
  TestGame again(config);
  EXPECT_EQ(again.State().EngineProgram, stockfish);
  EXPECT_EQ(again.State().EngineElo, 1400);
  QStringList levels;
  int selected = -1;
  again.Start([&](TFrmNovoJogo& d) {
    levels = Items(*Control<QComboBox>(d, "ComboBox4"));
    selected = Control<QComboBox>(d, "ComboBox4")->currentIndex();
    TestGame::Play(d, 2);
  });
  EXPECT_EQ(levels.size(), 7);
  EXPECT_EQ(levels.value(0), "Iniciante");
  // The stored 1400 must lead back to the entry it came from, index 2 of the engine's seven.
  EXPECT_EQ(selected, 2);
  EXPECT_FALSE(BoardOf(again.Main())->CustomEngine()) << "two players: no engine";
}

TEST(EngineOpponent, AShortGameAgainstStockfishAtItsLowestStrength) {
  const QString stockfish = QStringLiteral("/usr/games/stockfish");
  if (!QFileInfo(stockfish).isExecutable()) GTEST_SKIP() << "Debian's stockfish is not installed";
  TestGame game(EngineConfig(stockfish, 1350, 2850, 1350), true, 1);
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 1); });
  TChessBrd& board = *BoardOf(game.Main());
  ASSERT_TRUE(board.CustomEngine());
  for (int move = 0; move < 6 && board.HasLegalMove(); ++move) {
    // The first legal move is enough, as the test is about Stockfish answering under the game's
    // rules and not about good play.
    const LegalMove m = board.LegalMoves().front();
    DragPiece(board, m.from, m.to);
    ASSERT_FALSE(board.WhiteToMove());
    // Stockfish cannot answer if the player's move leaves it without a legal one, so that ends the
    // wait as well.
    ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove() || !board.HasLegalMove(); }, kWaitMs));
  }
  EXPECT_TRUE(game.boxes.Boxes().empty());
  EXPECT_TRUE(board.CustomEngine()) << "Stockfish played throughout";
  // Six moves by the player and six replies make twelve entries.
  EXPECT_GE(Control<QListWidget>(game.Main(), "ListBox1")->count(), 12);
}

TEST(EngineOpponent, IsToldTheWholeGameFromWhereItBegan) {
  struct Case {
    const char* name;
    QByteArray pasted;  // the game pasted before the first move, if any
    std::vector<std::pair<Square, Square>> moves;
    // The whole line as the engine gets it. The closing line break is part of the match, so
    // further moves at its end would fail.
    const char* lastQuestion;
  };
  const Case cases[] = {
      {"a new game",
       {},
       {{Square::E2, Square::E4}, {Square::D2, Square::D4}},
       "position startpos moves e2e4 a7a5 d2d4\n"},
      {"a position pasted with its counts",
       "4k3/8/8/8/8/8/4P3/4K3 w - - 3 40",
       {{Square::E2, Square::E4}},
       "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 3 40 moves e2e4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngineGame g("normal");
    if (!c.pasted.isEmpty()) {
      // Imported before the first move. Its counts, 3 and 40, must reach the engine unchanged in
      // the FEN of the question.
      ASSERT_TRUE(g.game.Main().ImportGameText(c.pasted));
    }
    for (const auto& [from, to] : c.moves) g.PlayAndAwaitReply(from, to);
    EXPECT_TRUE(g.Log().contains(QString::fromLatin1(c.lastQuestion))) << g.Log().toStdString();
    // The current position sent on its own would hide the earlier moves, and an engine needs those
    // to notice a repetition.
    EXPECT_FALSE(g.Log().contains("position fen " + QString::fromStdString(ToFen(g.Board()))))
        << "never the position alone";
  }
}

TEST(EngineOpponent, TheRecordAndTheScoreboardNameWhoPlaysTheComputer) {
  struct Case {
    const char* mode;  // none: the built-in engine
    const char* named;
    const char* kind;
  };
  const Case cases[] = {
      {nullptr, "Tabulim (Profissional)", "Tabulim"},
      {"normal", "Fake Engine <b>1</b> · Iniciante", "motor"},
      // The built-in engine took over from a crashed engine at the level nearest to it.
      {"crash", "Tabulim (Principiante)", "Tabulim"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode ? c.mode : "built-in");
    // With no mode this is the built-in engine at level 5, which the first case expects to be
    // named "Profissional".
    FakeEngineGame g(c.mode);
    g.PlayAndAwaitReply(Square::E2, Square::E4);
    ASSERT_TRUE(WaitFor([&] {
      // The message may come after the reply is on the board, so it is waited for: one box after a
      // crash, none in the other two cases.
      return g.game.boxes.Boxes().size() == (c.mode && std::string(c.mode) == "crash" ? 1u : 0u);
    })) << "the player told of a takeover only";
    const PgnGame record = g.game.Main().CurrentGame();
    EXPECT_EQ(QString::fromStdString(record.Tag("Black")), QString::fromUtf8(c.named));
    EXPECT_EQ(record.Tag("White"), "Jogador");
    EXPECT_EQ(record.Tag("TabulimAdversarioTipo"), c.kind);
    const QString scoreboard = ComputerOnScoreboard(g.game);
    // An outside engine is shown with the same name and step as in the record, the built-in one by
    // the text of its level alone.
    EXPECT_EQ(scoreboard,
              std::string(c.kind) == "motor" ? QString::fromUtf8(c.named) : *LevelText(g.game.State().Level));
    // The exported game names the real player and keeps nothing of the game's own.
    EXPECT_EQ(ExportedGame(record).Tag("Black"), record.Tag("Black"));
    // The engine's path means something only to this program on this machine, so it must not be
    // left in an exported game.
    EXPECT_TRUE(ExportedGame(record).Tag("TabulimMotor").empty());
  }
}

TEST(EngineOpponent, AGameAgainstStockfishResumesAgainstItAtTheSameStep) {
  const QString stockfish = QStringLiteral("/usr/games/stockfish");
  if (!QFileInfo(stockfish).isExecutable()) GTEST_SKIP() << "Debian's stockfish is not installed";
  QByteArray kept;
  {
    // An Elo of 2250 is "Forte": 1350 to 2850 in five steps of 300 gives 1350 + 3 × 300.
    TestGame a(EngineConfig(stockfish, 1350, 2850, 2250), true, 1);
    a.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 1); });
    TChessBrd& board = *BoardOf(a.Main());
    DragPiece(board, Square::E2, Square::E4);
    ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove(); }, kWaitMs)) << "Stockfish answered";
    // The reply shows on the board before its save needs to be on disk, so the file is polled
    // until it holds both half-moves.
    ASSERT_TRUE(WaitFor(
        [&] {
          kept = a.folder.Get(kInProgress);
          const ArchiveReading read = ReadArchive(kept);
          return read.error.isEmpty() && read.games.size() == 1 && read.games[0].moves.size() == 2;
        },
        kWaitMs))
        << "the reply autosaved";
  }  // gone without closing, as a killed process
  const PgnGame record = ReadArchive(kept).games.front();
  EXPECT_EQ(record.Tag("TabulimMotor"), stockfish.toStdString());
  EXPECT_EQ(record.Tag("TabulimMotorElo"), "2250");
  const QString black = QString::fromStdString(record.Tag("Black"));
  // Only the start and the end of the name are compared, since the part between them depends on
  // the Stockfish installed.
  EXPECT_TRUE(black.startsWith("Stockfish") && black.endsWith(" · Forte")) << black.toStdString();

  TestGame b({}, true, 1);  // the options now say Tabulim: the game keeps its own opponent
  Resume(b, kept);
  TChessBrd& board = *BoardOf(b.Main());
  ASSERT_TRUE(board.CustomEngine());
  EXPECT_EQ(b.Main().Opponent().Engine().Setup().program, stockfish);
  EXPECT_EQ(b.Main().Opponent().Engine().Setup().elo, 2250);
  ASSERT_TRUE(WaitFor([&] { return ComputerOnScoreboard(b) == black; }, kWaitMs))
      << ComputerOnScoreboard(b).toStdString();
  DragPiece(board, Square::D2, Square::D4);
  ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove(); }, kWaitMs)) << "Stockfish answered again";
  EXPECT_TRUE(board.CustomEngine());
  // The two half-moves of the resumed game and the two played since.
  EXPECT_EQ(Control<QListWidget>(b.Main(), "ListBox1")->count(), 4);
  EXPECT_TRUE(b.State().EngineProgram.isEmpty()) << "the options' choice is the player's";
  EXPECT_EQ(b.boxes.Boxes().size(), 1u) << "only the resume question";
}

TEST(EngineOpponent, AGameWhoseEngineIsGoneResumesAgainstTabulimAndSaysWhy) {
  QTemporaryDir engines;
  const QString copy = engines.filePath(QStringLiteral("motor-copiado"));
  // A copy of its own, which can be deleted later without touching the fake engine that other
  // tests run.
  ASSERT_TRUE(QFile::copy(kFake, copy));
  QByteArray kept;
  {
    // This game lives only inside the block, so it is gone before its program is removed. The
    // record keeps the path of the copy.
    FakeEngineGame a("normal", 5, copy);
    a.PlayAndAwaitReply(Square::E2, Square::E4);
    kept = a.Autosaved(2);
  }
  ASSERT_TRUE(QFile::remove(copy));

  TestGame b;
  Resume(b, kept);
  const QStringList told = b.boxes.Texts(ScriptedMessageBoxes::Kind::Inform);
  ASSERT_EQ(told.size(), 1);
  // Levels count from 1 and the list of names from 0, hence the step down by one.
  const QString level = BuiltInLevelNames().value(FallbackLevel(1000) - 1);
  EXPECT_EQ(told[0], QStringLiteral("O adversário Fake Engine <b>1</b> não foi encontrado em %1: o programa foi "
                                    "removido ou movido.\r\rA partida continua contra o Tabulim, no nível %2.")
                         .arg(copy, level));
  TChessBrd& board = *BoardOf(b.Main());
  EXPECT_FALSE(board.CustomEngine());
  EXPECT_EQ(b.State().Level, FallbackLevel(1000));
  EXPECT_EQ(ComputerOnScoreboard(b), *LevelText(FallbackLevel(1000)));
  // A move shows that Tabulim does play on, beyond being named as the opponent.
  DragPiece(board, Square::D2, Square::D4);
  ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove(); }, kWaitMs)) << "the built-in engine answered";
  EXPECT_EQ(b.Main().CurrentGame().Tag("Black"), "Tabulim (" + level.toStdString() + ")");
}

TEST(EngineOpponent, ASavedGameOpensAgainstTheEngineItWasSavedWith) {
  FakeEngineGame g("normal");
  TestGame& game = g.game;
  g.PlayAndAwaitReply(Square::E2, Square::E4);
  // The name the save dialog asks for when an empty slot is chosen; it has to be queued before the
  // dialog opens.
  game.boxes.inputAnswers.push_back(QStringLiteral("Contra o motor"));
  testing::FromMenu(game, 4, &testing::SaveDialog(game), [&] {
    testing::ClickRow(Control<QListWidget>(testing::SaveDialog(game), "ListBox1"), 0);
    Click(Control<QPushButton>(testing::SaveDialog(game), "BtnSalvar"));
  });
  // A game between two players comes in between, so the outside engine is off. If it is back after
  // opening, it came from the saved game.
  testing::FromMenu(game, 1, &game.NewGame(), [&] { TestGame::Play(game.NewGame(), 2); });
  ASSERT_FALSE(g.Board().CustomEngine()) << "two players: no engine";
  testing::FromMenu(game, 5, &testing::OpenDialog(game), [&] {
    testing::ClickRow(Control<QListWidget>(testing::OpenDialog(game), "ListBox1"), 0);
    Click(Control<QPushButton>(testing::OpenDialog(game), "BtnAbrir"));
  });
  ASSERT_TRUE(g.Board().CustomEngine());
  g.PlayAndAwaitReply(Square::D2, Square::D4);
  EXPECT_EQ(Control<QListWidget>(game.Main(), "ListBox1")->count(), 4);
  EXPECT_TRUE(game.boxes.Texts(ScriptedMessageBoxes::Kind::Inform).isEmpty());
}

// A record another copy or a hand could write: its start claims a queen-side right with no
// rook in the corner. It is taken up again with the right dropped, and the engine is told
// only what the position holds.
TEST(EngineOpponent, ARecordWithACastlingRightItsPlacementCannotHoldResumesMended) {
  QTemporaryDir logDir;
  const QString log = logDir.filePath(QStringLiteral("engine.log"));
  // Set by hand because FakeEngineGame starts a new game in its constructor, while here the record
  // must be in the folder before the window is first shown.
  qputenv("FAKE_UCI_MODE", "normal");
  qputenv("FAKE_UCI_LOG", log.toUtf8());
  // White's only rook stands on h1, so the Q in "KQkq" cannot hold. The moves end with 2. Rh1,
  // which makes it Black's turn and the engine's move as soon as the game is resumed.
  const QByteArray record = QStringLiteral(
                                "[Event \"Partida Tabulim\"]\n[Site \"Tabulim\"]\n[Date \"2026.01.02\"]\n"
                                "[Round \"-\"]\n[White \"Jogador\"]\n[Black \"Fake\"]\n[Result \"*\"]\n"
                                "[SetUp \"1\"]\n[FEN \"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/4K2R w KQkq - 0 1\"]\n"
                                "[TabulimComputador \"pretas\"]\n[TabulimBrancasEmCima \"0\"]\n"
                                "[TabulimNivel \"1\"]\n[TabulimNomeCima \"Fake\"]\n[TabulimNomeBaixo \"Jogador\"]\n"
                                "[TabulimJogador \"Jogador\"]\n[TabulimAdversario \"CPU - Fake\"]\n"
                                "[TabulimPlacar \"0-0\"]\n[TabulimTempo \"12\"]\n[TabulimModo \"off-line\"]\n"
                                "[TabulimLanceVisto \"-1\"]\n[TabulimAdversarioTipo \"motor\"]\n"
                                "[TabulimMotor \"%1\"]\n[TabulimMotorEloMin \"1000\"]\n"
                                "[TabulimMotorEloMax \"2000\"]\n[TabulimMotorElo \"1000\"]\n\n"
                                "1. Rg1 Rb8 2. Rh1 *\n")
                                .arg(kFake)
                                .toUtf8();
  {
    TestGame g;
    Resume(g, record);
    TChessBrd& board = *BoardOf(g.Main());
    EXPECT_TRUE(g.boxes.Texts(ScriptedMessageBoxes::Kind::Inform).isEmpty()) << "nothing damaged";
    ASSERT_TRUE(board.CustomEngine());
    ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove(); }, kWaitMs)) << "the engine answered at once";
    CastleSet mended;
    // Worked through: White's queen-side right is dropped at the start, the king-side one goes
    // with Rg1 and does not come back with Rh1, and Rb8 costs Black the queen side. Only Black's
    // king side is left.
    mended.Include(CanStillCastle::BlackKingSide);
    EXPECT_EQ(board.CastlingAllowed(), mended);
    QFile told(log);
    ASSERT_TRUE(told.open(QIODevice::ReadOnly));
    const QByteArray lines = told.readAll();
    // The FEN is the mended start, with "Kkq", and not the position reached: the rights lost later
    // follow from the three moves sent after it.
    EXPECT_TRUE(lines.contains("position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/4K2R w Kkq - 0 1 moves h1g1 a8b8 g1h1\n"))
        << lines.toStdString();
    EXPECT_EQ(g.Main().CurrentGame().startFen, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/4K2R w Kkq - 0 1") << "kept mended";
  }
  qunsetenv("FAKE_UCI_MODE");
  qunsetenv("FAKE_UCI_LOG");
}

// Traced for "99": it is played as level 6 and stays "99" in the settings if the player keeps the
// level shown. Choosing index 1 plays level 2 and writes "2".
TEST(OpponentSettings, ALevelOutsideTheOfferedOnesIsPlayedAsTheNearestAndKeptUntilChanged) {
  struct Case {
    const char* stored;
    int level;        // as played
    int chosenIndex;  // the level the player picks, -1 to keep the one shown
    const char* written;
  };
  const Case cases[] = {
      {"99", 6, -1, "99"},
      {"-3", 1, -1, "-3"},
      {"99", 6, 1, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Nivel=") + c.stored + " chosen " + std::to_string(c.chosenIndex));
    TestGame game("[OPC]\r\nNivel=" + QByteArray(c.stored) + "\r\n");
    EXPECT_EQ(game.State().Level, c.level);
    game.Start([&](TFrmNovoJogo& d) {
      QComboBox* levels = Control<QComboBox>(d, "ComboBox4");
      EXPECT_EQ(Items(*levels), BuiltInLevelNames());
      EXPECT_EQ(levels->currentIndex(), c.level - 1);
      if (c.chosenIndex >= 0) levels->setCurrentIndex(c.chosenIndex);
      TestGame::Play(d, 1);
    });
    // An index counts from 0 and a level from 1; without a choice the bounded level is played.
    const int played = c.chosenIndex >= 0 ? c.chosenIndex + 1 : c.level;
    EXPECT_EQ(game.State().Level, played);
    EXPECT_EQ(ComputerOnScoreboard(game), *LevelText(played));
    EXPECT_EQ(QString::fromStdString(game.Main().CurrentGame().Tag("Black")),
              "Tabulim (" + BuiltInLevelNames().value(played - 1) + ")");
    EXPECT_EQ(game.Main().Settings().ReadConfig("Nivel", {}), QString::fromLatin1(c.written));
  }
}

// A strength above the range is lowered to its top, so 99999 becomes 2000. A range that is upside
// down or begins at 0 is dropped whole, and both Elo values become 0. A move time outside those
// offered becomes the first or the last of them, and without a setting it is 1000.
TEST(OpponentSettings, EngineSettingsReadFromOutsideAreBoundedToWhatIsOffered) {
  struct Case {
    const char* ini;
    int eloMax, elo, moveTime;
  };
  const Case cases[] = {
      {"MotorEloMin=1000\r\nMotorEloMax=2000\r\nMotorElo=99999\r\n", 2000, 2000, 1000},
      {"MotorEloMin=2000\r\nMotorEloMax=1000\r\nMotorElo=1500\r\n", 0, 0, 1000},
      {"MotorEloMin=0\r\nMotorEloMax=2147483647\r\n", 0, 0, 1000},
      {"MotorTempo=99999999\r\n", 0, 0, EngineMoveTimes().back()},
      {"MotorTempo=1\r\n", 0, 0, EngineMoveTimes().front()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    TestGame game("[OPC]\r\nMotor=/usr/games/stockfish\r\n" + QByteArray(c.ini));
    EXPECT_EQ(game.State().EngineEloMax, c.eloMax);
    EXPECT_EQ(game.State().EngineElo, c.elo);
    EXPECT_EQ(game.State().EngineMoveTime, c.moveTime);
  }
}

TEST(OptionsDialog, AProgramThatIsNoEngineIsToldSoWithinTheBoundWhileTheDialogStaysUsable) {
  struct Case {
    const char* program;
    const char* how;
  };
  // The first program writes lines without end. The second sends back what it is given, so it does
  // answer, but not with the words of the protocol.
  const Case cases[] = {
      {"/usr/bin/yes", "floods its output"},
      {"/bin/cat", "says nothing a UCI engine says"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    if (!QFileInfo(QString::fromLatin1(c.program)).isExecutable()) continue;
    // The check's bound runs on the game's clock, ten times fast here. The wait below is
    // half of what an engine starting for a game is given, five times the check's bound.
    TestGame game({}, true, 10);
    game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
    InOptions(game, [&](TFrmOpc& d) {
      // Set before the entry is chosen, since choosing it asks for the program straight away.
      d.PickProgram = [&] { return QString::fromLatin1(c.program); };
      QComboBox* opponents = Control<QComboBox>(d, "CmbAdversario");
      Choose(opponents, opponents->count() - 1);  // "Outro programa…"
      // Answered at once: nothing waits on the program, and every control still acts.
      QLabel* line = Control<QLabel>(d, "LbAdversario");
      EXPECT_TRUE(d.Probing());
      EXPECT_EQ(line->text(), "Consultando o programa…");
      // While the check runs the box already shows the program's file name; it returns to
      // "Tabulim" once the check has failed.
      EXPECT_EQ(opponents->currentText(), QFileInfo(QString::fromLatin1(c.program)).fileName());
      EXPECT_TRUE(d.isEnabled());
      EXPECT_TRUE(opponents->isEnabled());
      EXPECT_TRUE(Control<QPushButton>(d, "BtnOK")->isEnabled());
      EXPECT_TRUE(testing::WaitForPostedEvents()) << "the window's events run meanwhile";
      ASSERT_TRUE(
          WaitFor([&] { return line->text().contains("Esse programa não respondeu como um motor de xadrez UCI"); },
                  game.clock.RealInterval(kEngineHandshakeMs / 2)))
          << "told within the probe's bound; the line says " << line->text().toStdString();
      EXPECT_FALSE(d.Probing()) << "the program was ended";
      EXPECT_EQ(opponents->currentText(), "Tabulim") << "the opponent did not change";
      Click(Control<QPushButton>(d, "BtnOK"));
    });
    // Pressing OK after a failed check must store no program, and the player was told in the
    // dialog's own line and not in a message box.
    EXPECT_TRUE(game.State().EngineProgram.isEmpty());
    EXPECT_TRUE(game.boxes.Boxes().empty());
  }
}

}  // namespace
}  // namespace tabulim
