// The game as a player meets it on a desktop: hostile settings files, a whole game with
// the keyboard alone, and real sound that never holds the window. They also run on an
// X server with a window manager and a sound server (see scripts/desktop-session.sh).

#include "game_test_support.h"

#include <QAudioDevice>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QMediaDevices>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tabulim {
namespace {

using testing::BoardOf;
using testing::Control;
using testing::MenuItem;
using testing::TestGame;
using testing::WaitFor;
using Kind = ScriptedMessageBoxes::Kind;

// Whether files can be created in `folder` (a read-only folder does not stop root).
bool Writable(const QString& folder) {
  QFile probe(folder + QStringLiteral("/.probe"));
  const bool ok = probe.open(QIODevice::WriteOnly);
  probe.remove();
  return ok;
}

// Plays 1. e2-e4 against the computer and waits for its reply.
void PlayOneMove(TestGame& game) {
  TChessBrd& board = *BoardOf(game.Main());
  board.ClickSquare(Square::E2);
  board.ClickSquare(Square::E4);
  ASSERT_TRUE(WaitFor(
      [&] { return Control<QListWidget>(game.Main(), "ListBox1")->count() >= 2 && board.WhiteToMove(); }, 30000))
      << "waited for the computer's reply";
}

TEST(HostileSettings, TheGameStartsSaysAtMostOneClearThingAndPlays) {
  struct Case {
    const char* name;
    QByteArray ini;
    bool withDados = true;
    bool readOnly = false;
    int boxes = 0;  // messages the player sees, all told
  };
  const QByteArray huge(100 * 1024, 'M');
  const Case cases[] = {
      {"garbage numbers", "[OPC]\r\nAnimationDelay=rápido\r\nNivel=1x\r\n", true, false, 1},
      {"huge values", "[OPC]\r\nAnimationDelay=100000\r\nNivel=2147483647\r\nPortaLocal=99999999999\r\n"},
      {"negative values", "[OPC]\r\nAnimationDelay=-2147483648\r\nNivel=-7\r\n"},
      {"binary bytes", QByteArray("[OPC]\r\nJog1=\x01\xff\xfe\x00\x7f\r\nNickIP=\x1b[2J\r\nSom=\xff\r\n", 39)},
      {"a value of 100 kB", "[OPC]\r\nEdit3=" + huge + "\r\nJog2=" + huge + "\r\n"},
      {"no Dados folder", {}, false, false, 1},
      {"a read-only Dados folder", "[OPC]\r\nNivel=1\r\n", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::printf("[ case ] %s\n", c.name);
    std::fflush(stdout);
    TestGame game(c.ini, c.withDados);
    QFile::Permissions before;
    if (c.readOnly) {
      const QString dados = game.folder.Path() + QStringLiteral("/Dados");
      before = QFile::permissions(dados);
      QFile::setPermissions(dados, QFile::ReadOwner | QFile::ExeOwner);
      if (Writable(dados)) {
        QFile::setPermissions(dados, before);
        std::printf("[ note ] %s: the folder stays writable for this user; case left out\n", c.name);
        continue;
      }
    }
    game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 1); });
    PlayOneMove(game);
    EXPECT_LE(BoardOf(game.Main())->AnimationDelay(), 10) << "a slide the board can show";
    EXPECT_EQ(static_cast<int>(game.boxes.Boxes().size()), c.boxes)
        << game.boxes.Texts(Kind::Error).join('|').toStdString()
        << game.boxes.Texts(Kind::Inform).join('|').toStdString();
    for (const QString& text : game.boxes.Texts(Kind::Inform) + game.boxes.Texts(Kind::Error))
      EXPECT_FALSE(text.startsWith(QStringLiteral("Unable"))) << "told in Portuguese: " << text.toStdString();
    if (!c.withDados || c.readOnly) {
      // Told once, in Portuguese, whatever else fails to be written later.
      testing::Click(Control<PictureBox>(game.Main(), "Image9"));  // "Sair"
      EXPECT_EQ(game.boxes.Boxes().size(), 1u);
      EXPECT_TRUE(game.boxes.Texts(Kind::Inform).value(0).contains(QStringLiteral("não serão salvos")));
    }
    if (c.readOnly) QFile::setPermissions(game.folder.Path() + QStringLiteral("/Dados"), before);
  }
}

TEST(HostileSettings, OutOfRangeValuesAreWrittenBackAsTheyWereRead) {
  TestGame game("[OPC]\r\nAnimationDelay=100000\r\nCoordenadas=1\r\n");
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  EXPECT_EQ(BoardOf(game.Main())->AnimationDelay(), 10);
  testing::Click(Control<PictureBox>(game.Main(), "Image9"));  // "Sair"
  EXPECT_EQ(game.Main().Settings().ReadConfig(QStringLiteral("AnimationDelay"), {}), QStringLiteral("100000"));
}

// The player's keys go where the keyboard's focus is, as on a desktop.
struct Keyboard {
  int presses = 0;
  void Press(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeModalWidget();
    ASSERT_NE(target, nullptr) << "no widget takes the keyboard";
    QTest::keyClick(target, key);
    ++presses;
  }
};

// Arrow keys from the board's cursor to a square (the cursor moves on the screen grid).
void Walk(Keyboard& keys, TChessBrd& board, Square to) {
  for (int step = 0; step < 16 && board.CursorSquare() != to; ++step) {
    const QPoint at = board.SquareOrigin(board.CursorSquare());
    const QPoint goal = board.SquareOrigin(to);
    if (goal.x() != at.x()) keys.Press(goal.x() < at.x() ? Qt::Key_Left : Qt::Key_Right);
    else keys.Press(goal.y() < at.y() ? Qt::Key_Up : Qt::Key_Down);
  }
  ASSERT_EQ(board.CursorSquare(), to);
}

TEST(KeyboardPlay, AGameFromTheNewGameDialogWithNoMouseAtAll) {
  TestGame game("[OPC]\r\nAnimationDelay=0\r\nT_J=1\r\nNivel=1\r\n");
  Keyboard keys;
  // Enter as the first key plays the chosen type.
  game.Start([&keys](TFrmNovoJogo& d) {
    // On a desktop the window manager hands the dialog the keyboard a little later.
    WaitFor([&d] { return d.isActiveWindow(); }, 5000);
    keys.Press(Qt::Key_Return);
  });
  TForm1& main = game.Main();
  TChessBrd& board = *BoardOf(main);
  ASSERT_TRUE(board.ComputerPlaysBlack());
  QApplication::setActiveWindow(&main);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  EXPECT_EQ(keys.presses, 1);

  // One Tab reaches the board, whose cursor then shows.
  keys.Press(Qt::Key_Tab);
  ASSERT_TRUE(board.hasFocus());
  ASSERT_NE(board.CursorSquare(), Square::None);

  // The cursor chooses the player's piece it stands on, so a move costs its walk and one
  // Enter; Enter on the piece holds it when the walk to its target crosses other squares.
  // Goal: a piece beside the cursor with its target beside it takes at most 3 keys.
  const auto steps = [&board](Square a, Square b) {
    const QPoint d = board.SquareOrigin(b) - board.SquareOrigin(a);
    return (std::abs(d.x()) + std::abs(d.y())) / board.SizeOfSquare();
  };
  struct Move {
    Square from, to;
    bool hold;
  };
  const Move moves[] = {
      {Square::E2, Square::E3, false}, {Square::E3, Square::E4, false}, {Square::G1, Square::F3, true}};
  QStringList counts;
  for (const auto& [from, to, hold] : moves) {
    const int before = keys.presses;
    const int listed = Control<QListWidget>(main, "ListBox1")->count();
    const int walk = steps(board.CursorSquare(), from) + steps(from, to);
    const bool beside = steps(board.CursorSquare(), from) <= 1 && steps(from, to) <= 1;
    Walk(keys, board, from);
    if (hold) keys.Press(Qt::Key_Return);
    Walk(keys, board, to);
    keys.Press(Qt::Key_Return);
    ASSERT_TRUE(WaitFor(
        [&] { return Control<QListWidget>(main, "ListBox1")->count() >= listed + 2 && board.WhiteToMove(); }, 30000))
        << "waited for the computer's reply to " << SquareName(from) << SquareName(to);
    EXPECT_TRUE(board.hasFocus()) << "the keyboard stays on the board after a move";
    EXPECT_EQ(board.CursorSquare(), to);
    EXPECT_EQ(main.HoverItem(), 0) << "no menu item lit while the board has the keyboard";
    const int used = keys.presses - before;
    EXPECT_EQ(used, walk + 1 + (hold ? 1 : 0));
    if (beside) {
      EXPECT_LE(used, 3) << SquareName(from) << SquareName(to);
    }
    counts << QString::number(used);
  }
  RecordProperty("keys_per_move", counts.join(',').toStdString());
  std::printf("[ keys ] Enter 1 and Tab 1 to start, then per move %s\n", qPrintable(counts.join(QStringLiteral(", "))));
}

// A move with sound on: the window goes on at once; the sound plays beside it.
class TimedSound final : public SoundPlayer {
 public:
  void Play(const QString& wavPath, SoundMode mode) override {
    QElapsedTimer t;
    t.start();
    real.Play(wavPath, mode);
    longestMs = std::max(longestMs, t.elapsed());
  }
  QtSoundPlayer real;
  qint64 longestMs = 0;
};

TEST(SoundOnTheDesktop, AMoveNeverHoldsTheWindowLongerThanItsSound) {
  const bool device = !QMediaDevices::defaultAudioOutput().isNull();
  RecordProperty("audio_device", device ? "yes" : "no");
  TimedSound sound;
  TestGame game("[OPC]\r\nAnimationDelay=0\r\nSom=1\r\n", true, 50, &sound);
  const QString sounds = QStringLiteral(TABULIM_SOUNDS_DIR);
  for (const QString& name : QDir(sounds).entryList({QStringLiteral("*.wav")}))
    QFile::copy(sounds + '/' + name, game.folder.Path() + '/' + name);
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TForm1& main = game.Main();
  TChessBrd& board = *BoardOf(main);
  const std::pair<Square, Square> moves[] = {
      {Square::E2, Square::E4}, {Square::E7, Square::E5}, {Square::G1, Square::F3}, {Square::B8, Square::C6}};
  for (const auto& [from, to] : moves) {
    board.ClickSquare(from);
    board.ClickSquare(to);
    EXPECT_EQ(board.PieceAt(from), ' ');
  }
  EXPECT_EQ(Control<QListWidget>(main, "ListBox1")->count(), 4);
  // The longest sound of a move is under 0.3 s; the margin stands for a loaded machine.
  EXPECT_LT(sound.longestMs, 300 + 1000) << "the window was held for the sound";
  RecordProperty("longest_play_call_ms", static_cast<int>(sound.longestMs));
}

// Each dialog of the menu opens centred on the main window and takes the keyboard; on a
// desktop a window manager places them, so the place is read once it has settled.
TEST(DialogPlacement, EveryMenuDialogOpensCentredOnTheMainWindowWithTheKeyboard) {
  TestGame game("[OPC]\r\nAnimationDelay=0\r\n");
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TForm1& main = game.Main();
  QApplication::setActiveWindow(&main);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  const CompanionWindows& w = main.Windows();
  const std::pair<int, QWidget*> dialogs[] = {
      {1, w.newGame}, {3, w.optionsDialog}, {4, w.saveDialog}, {5, w.openDialog}};
  for (const auto& [item, dialog] : dialogs) {
    SCOPED_TRACE(dialog->windowTitle().toStdString());
    QRect frame;
    bool active = false;
    // Client areas: a window manager's frame is not the dialog's to place.
    const auto centred = [&main](QWidget* d) {
      return (d->geometry().center() - main.geometry().center()).manhattanLength() <= 40;
    };
    testing::WhenModal(dialog, [&, dialog = dialog] {
      // A window manager maps, activates and may move the dialog in steps of its own: the
      // dialog is read once the last of them has come, or when the bound is over.
      WaitFor([&] { return dialog->isActiveWindow() && centred(dialog); }, 10000);
      frame = dialog->geometry();
      active = dialog->isActiveWindow();
      qobject_cast<QDialog*>(dialog)->reject();
    });
    testing::Click(MenuItem(main, item));
    EXPECT_TRUE(active) << "the dialog has the keyboard";
    EXPECT_LE((frame.center() - main.geometry().center()).manhattanLength(), 40)
        << "opened at " << frame.x() << "," << frame.y();
  }

  // The about box takes the keyboard, so that Escape closes it.
  auto* about = w.about;
  testing::Click(Control<PictureBox>(main, "Image1"));
  ASSERT_TRUE(WaitFor([&] { return about->isActiveWindow(); }, 5000)) << "waited for the about box's focus";
  QTest::keyClick(about, Qt::Key_Escape);
  EXPECT_FALSE(about->isVisible());
}

// After a step back the status of the undone move goes, and the list marks the half-move
// that led to the position shown.
TEST(StepButtons, TheStatusLineAndTheMoveListFollowTheStep) {
  TestGame game("[OPC]\r\nAnimationDelay=0\r\n");
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TForm1& main = game.Main();
  TChessBrd& board = *BoardOf(main);
  for (const auto& [from, to] :
       {std::pair{Square::E2, Square::E4}, std::pair{Square::D7, Square::D5}, std::pair{Square::E4, Square::D5}}) {
    board.ClickSquare(from);
    board.ClickSquare(to);
  }
  ASSERT_EQ(Control<QLabel>(main, "Label1")->text(), QStringLiteral("Captura!"));
  testing::Click(Control<QToolButton>(main, "SpeedButton4"));
  EXPECT_EQ(Control<QLabel>(main, "Label1")->text(), QString());
  EXPECT_EQ(Control<QListWidget>(main, "ListBox1")->currentRow(), 1) << "black's 1... d7-d5 led here";
  testing::Click(Control<QToolButton>(main, "SpeedButton4"));
  EXPECT_EQ(Control<QListWidget>(main, "ListBox1")->currentRow(), 0);
  testing::Click(Control<QToolButton>(main, "SpeedButton5"));
  EXPECT_EQ(Control<QListWidget>(main, "ListBox1")->currentRow(), 1);
}

// No opener at all, or an opener that finds no browser: told once, with where the page is.
TEST(Help, WithNothingToOpenItThePlayerIsTold) {
  struct Case {
    const char* name;
    bool opens, handlerFinds;
    int told;
  };
  const Case cases[] = {
      {"no opener", false, true, 1}, {"an opener with no browser", true, false, 1}, {"a browser", true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGame game;
    game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
    game.shell.opens = c.opens;
    game.shell.handlerFinds = c.handlerFinds;
    testing::Click(Control<QLabel>(game.Main(), "Label7"));
    ASSERT_EQ(game.shell.Opened().size(), 1);
    if (c.opens) {
      ASSERT_TRUE(WaitFor([&] { return game.shell.reports == 1; }, 5000)) << "waited for the handler's report";
    }
    ASSERT_EQ(game.boxes.Texts(Kind::Inform).size(), c.told);
    if (c.told) {
      EXPECT_TRUE(game.boxes.Texts(Kind::Inform)[0].contains(QStringLiteral("tabul.html")));
    }
  }
}

// A name too long for the scoreboard ends in an ellipsis inside its frame.
TEST(Scoreboard, ALongNameIsShortenedWithinItsPlace) {
  TestGame game("[OPC]\r\nAnimationDelay=0\r\n");
  game.Start([](TFrmNovoJogo& d) {
    Control<QLineEdit>(d, "Edit3")->setText(QStringLiteral("Maximiliano Bartolomeu Rodrigues"));
    TestGame::Play(d, 1);
  });
  QLabel* name = Control<QLabel>(game.Main(), "LbNome_Down");
  EXPECT_EQ(name->toolTip(), QStringLiteral("Maximiliano Bartolomeu Rodrigues"));
  EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));
  EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
}

}  // namespace
}  // namespace tabulim
