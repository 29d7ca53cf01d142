// An outside engine as the computer, driven through the real game window: a fake UCI
// engine that misbehaves on request, and Debian's Stockfish when it is installed.
#include "game_test_support.h"

#include "board/uci/engine_levels.h"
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
  return QStringLiteral("[OPC]\nMotor=%1\nMotorEloMin=%2\nMotorEloMax=%3\nMotorElo=%4\nNivel=3\n")
      .arg(program)
      .arg(eloMin)
      .arg(eloMax)
      .arg(elo)
      .toUtf8();
}

// A game against the fake engine in `mode`, the player with white; the engine's input
// is logged so that the tests can wait for what it was told.
struct FakeEngineGame {
  explicit FakeEngineGame(const char* mode, int clockFactor = 5)
      : game((qputenv("FAKE_UCI_MODE", mode), qputenv("FAKE_UCI_LOG", LogPath().toUtf8()),
              EngineConfig(kFake, 1000, 2000, 1000)),
             true, clockFactor) {
    game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 1); });
  }
  ~FakeEngineGame() {
    qunsetenv("FAKE_UCI_MODE");
    qunsetenv("FAKE_UCI_LOG");
  }
  QString LogPath() const { return logDir.filePath(QStringLiteral("engine.log")); }
  QString Log() const {
    QFile f(LogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  TChessBrd& Board() { return *BoardOf(game.Main()); }
  // The player moves, then waits until the computer has answered.
  void PlayAndAwaitReply(Square from, Square to) {
    DragPiece(Board(), from, to);
    ASSERT_FALSE(Board().WhiteToMove()) << "the player's move was taken";
    ASSERT_TRUE(WaitFor([&] { return Board().WhiteToMove(); }, kWaitMs)) << "the computer answered";
  }

  QTemporaryDir logDir;
  TestGame game;
};

TEST(EngineOpponent, PlaysTheEnginesMoveSetUpAtTheChosenStrength) {
  FakeEngineGame g("normal");
  ASSERT_TRUE(g.Board().CustomEngine());
  g.PlayAndAwaitReply(Square::E2, Square::E4);
  EXPECT_EQ(g.Board().PieceAt(Square::A5), 'p') << "the first legal move, the fake engine's choice";
  const QString log = g.Log();
  EXPECT_TRUE(log.contains("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1000\n"))
      << log.toStdString();
  EXPECT_TRUE(log.contains("go movetime " + QString::number(kEngineStepMoveTimeMs))) << log.toStdString();
  g.PlayAndAwaitReply(Square::D2, Square::D4);
  EXPECT_EQ(g.Board().PieceAt(Square::A4), 'p');
  EXPECT_TRUE(g.game.boxes.Boxes().empty());
}

TEST(EngineOpponent, AMoveArrivingAfterATakeBackIsDropped) {
  FakeEngineGame g("late");
  DragPiece(g.Board(), Square::E2, Square::E4);
  ASSERT_TRUE(WaitFor([&] { return g.Log().contains("go movetime"); }, kWaitMs)) << "the engine was asked";
  Click(Control<QToolButton>(g.game.Main(), "SpeedButton4"));  // take back, while the engine still thinks
  EXPECT_EQ(g.Board().PieceAt(Square::E2), 'P');
  ASSERT_TRUE(WaitFor([&] { return g.Log().contains("sent bestmove a7a5"); }, kWaitMs)) << "the late answer came";
  // The next question is answered for its own position only: the late a7a5 never lands.
  g.PlayAndAwaitReply(Square::D2, Square::D4);
  EXPECT_EQ(g.Board().PieceAt(Square::A5), 'p') << "a7a5 in answer to d4";
  EXPECT_EQ(g.Board().PieceAt(Square::E2), 'P');
  EXPECT_EQ(g.Board().PieceAt(Square::D4), 'P');
  EXPECT_EQ(Control<QListWidget>(g.game.Main(), "ListBox1")->count(), 2) << "one move each";
  EXPECT_TRUE(g.game.boxes.Boxes().empty());
}

TEST(EngineOpponent, IsReadyAnsweredLateIsWaitedFor) {
  FakeEngineGame g("lateready");
  g.PlayAndAwaitReply(Square::E2, Square::E4);
  EXPECT_EQ(g.Board().PieceAt(Square::A5), 'p');
  EXPECT_TRUE(g.game.boxes.Boxes().empty());
}

struct FailureCase {
  const char* mode;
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
  EXPECT_EQ(game.folder.Get("Config.ini").contains("Motor=\r\n") || game.folder.Get("Config.ini").contains("Motor=\n"),
            true);
  EXPECT_EQ(Items(*Control<QComboBox>(game.NewGame(), "ComboBox4")), BuiltInLevelNames());
}

TEST(EngineOpponent, TheChoiceIsKeptAndTheNewGameListsTheEnginesLevels) {
  QTemporaryDir engines;
  const QString stockfish = engines.filePath("stockfish");
  ASSERT_TRUE(QFile::link(kFake, stockfish));
  QByteArray config;
  {
    TestGame game;
    game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
    InOptions(game, [&](TFrmOpc& d) {
      d.SetEngineFolders({engines.path()});
      EXPECT_EQ(Items(*Control<QComboBox>(d, "CmbAdversario")),
                QStringList({"Tabulim", "stockfish", "Outro programa…"}));
      Choose(Control<QComboBox>(d, "CmbAdversario"), 1);
      ASSERT_TRUE(WaitFor([&] { return !d.Probing() && Control<QComboBox>(d, "CmbForca")->isVisibleTo(&d); }, kWaitMs));
      EXPECT_EQ(Items(*Control<QComboBox>(d, "CmbForca")),
                QStringList({"Iniciante", "Amador", "Clube", "Forte", "Mestre", "Grande Mestre", "Força máxima"}));
      EXPECT_TRUE(Control<QLabel>(d, "LbAdversario")->text().startsWith("Fake Engine <b>1</b>"));
      Control<QComboBox>(d, "CmbForca")->setCurrentIndex(2);
      Click(Control<QPushButton>(d, "BtnOK"));
    });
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
    const LegalMove m = board.LegalMoves().front();
    DragPiece(board, m.from, m.to);
    ASSERT_FALSE(board.WhiteToMove());
    ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove() || !board.HasLegalMove(); }, kWaitMs));
  }
  EXPECT_TRUE(game.boxes.Boxes().empty());
  EXPECT_TRUE(board.CustomEngine()) << "Stockfish played throughout";
  EXPECT_GE(Control<QListWidget>(game.Main(), "ListBox1")->count(), 12);
}

}  // namespace
}  // namespace tabulim
