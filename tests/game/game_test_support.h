#pragma once
// A complete game for tests: every window in its order, in a program folder of its own,
// with scripted message boxes, recorded sounds and shell, a fast clock, and the end of
// the process recorded instead of carried out. Two of them can run in one process.

#include "app/tabulim_program.h"
#include "game/options_dialog.h"
#include "game/open_dialog.h"
#include "design/picture_box.h"
#include "game/save_dialog.h"
#include "support/controls.h"
#include "support/scripted_message_boxes.h"
#include "support/recording_shell.h"
#include "support/recording_sound_player.h"
#include "../storage/storage_test_support.h"
#include "support/qt_test_app.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <functional>
#include <memory>
#include <optional>

namespace tabulim::testing {

// Waits until the computer's worker has checked the position as it is now to its end,
// so that a move it would make has been delivered, or is parked and so checks nothing;
// returns false if neither came in time.
inline bool WaitForWorkerCheck(const TChessBrd& board) {
  // The cycle running now may have read the position before it changed: the one after it did not.
  // Parking and resuming happen only on this thread, so a parked worker stays parked until
  // an event handled here resumes it, and that resumption would start a counted cycle.
  const auto cycles = board.Thinker().WorkerCycles();
  return WaitFor([&] { return board.Thinker().WorkerParked() || board.Thinker().WorkerCycles() >= cycles + 2; });
}

// Runs `action` once `widget` is the active modal window (the caller then opens it).
inline void WhenModal(QWidget* widget, std::function<void()> action) {
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, widget, action] {
    if (QApplication::activeModalWidget() != widget) return;
    poll->stop();
    poll->deleteLater();
    action();
  });
  poll->start(5);
}

template <class T>
T* Control(const QObject& window, const QString& name) {
  for (T* found : window.findChildren<T*>(name))
    if (OwningWindow(*found) == &window) return found;
  ADD_FAILURE() << "no control named " << name.toStdString();
  return nullptr;
}

// The main window's board.
inline TChessBrd* BoardOf(const TForm1& main) { return Control<TChessBrd>(main, "ChessBrd1"); }

// The main window's picture menus: off-line items 1 to 6, on-line items 1 to 3.
inline PictureBox* MenuItem(const TForm1& main, int item) {
  return Control<PictureBox>(main, QStringLiteral("img_menu_%1").arg(item));
}
inline PictureBox* OnlineMenuItem(const TForm1& main, int item) {
  return Control<PictureBox>(main, QStringLiteral("Img_Menu_Online_%1").arg(item));
}

// One tick of a stopped timer, at once.
inline void Fire(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection); }

// The new game dialog's picture of a game type, 1 to 4.
inline PictureBox* GameTypeButton(const QObject& dialog, int type) {
  return Control<PictureBox>(dialog, QStringLiteral("img%1").arg(type));
}

// Picks an entry of a drop-down list as the player does: the list shows it and says it was chosen.
inline void Choose(QComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

inline void Click(QWidget* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at); }
inline void Click(QWidget* w) { Click(w, w->rect().center()); }

// Drags a piece on a board from one square to another with the left button held.
inline void DragPiece(TChessBrd& board, Square from, Square to) {
  const int half = board.SizeOfSquare() / 2;
  const QPoint a = board.SquareOrigin(from) + QPoint(half, half);
  const QPoint b = board.SquareOrigin(to) + QPoint(half, half);
  const auto move = [&](QPoint at) {
    QMouseEvent e(QEvent::MouseMove, at, board.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&board, &e);
  };
  QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, a);
  move(a + QPoint(3, 0));
  move(a + QPoint(QApplication::startDragDistance() + 4, 0));
  move((a + b) / 2);
  move(b);
  QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, b);
}

struct TestGame {
  // `config` is written as "Dados/Config.ini" first, unless empty.
  // `clockFactor` speeds the game's clock up (1 runs it in real time); `realSound` plays
  // instead of the recording player.
  explicit TestGame(const QByteArray& config = {}, bool withDados = true, int clockFactor = 50,
                    SoundPlayer* realSound = nullptr)
      : folder(withDados), clock(clockFactor) {
    App();
    if (!config.isEmpty()) folder.Put(QStringLiteral("Config.ini"), config);
    Launch(realSound, {});
  }
  // A "Dados" that the game cannot write (as on a read-only medium), filled by `fill`
  // first, beside a usable user data folder.
  struct ReadOnlyDados {};
  TestGame(ReadOnlyDados, const std::function<void(const ProgramFolder&)>& fill) : folder(true, true), clock(50) {
    App();
    fill(folder);
    const QString dados = QDir(folder.Dados({})).absolutePath();
    Launch(nullptr,
           [dados](const QString& f) { return QDir(f).absolutePath() != dados && PlayerFiles::FolderWritable(f); });
  }
  ~TestGame() {
    if (program) {
      BoardOf(Main())->StopThinking();
      program.reset();
    }
  }

  void Launch(SoundPlayer* realSound, std::function<bool(const QString&)> folderWritable) {
    boxes.onUnexpected = [](const QString& what) { ADD_FAILURE() << "unexpected " << what.toStdString(); };
    program = std::make_unique<TabulimProgram>(
        folder.Path(), Services{&clock, &boxes, realSound ? realSound : &sound, &shell, std::move(folderWritable)});
    Main().EndProcess = [this](int code) { exitCode = code; };
    // A peer's answer over real sockets gets real time, however loaded the machine.
    Main().UseNetworkClock(networkClock);
  }

  TForm1& Main() { return program->Main(); }
  TFrmNovoJogo& NewGame() { return program->NewGame(); }
  GameControlState& State() { return Main().State(); }

  // Shows the main window, whose first activation opens the new game dialog; `inDialog`
  // runs while the dialog is shown and must close it. Returns when it has closed.
  void Start(const std::function<void(TFrmNovoJogo&)>& inDialog) {
    WhenModal(&NewGame(), [this, inDialog] { inDialog(NewGame()); });
    Main().show();
    ASSERT_TRUE(WaitFor([this] { return Main().Activated() && !NewGame().isVisible(); }));
  }
  // Chooses a game type in the shown dialog and presses "JOGAR".
  static void Play(TFrmNovoJogo& dialog, int type) {
    Click(GameTypeButton(dialog, type));
    Click(Control<QLabel>(dialog, "Label7"));
  }

  ProgramFolder folder;
  ScriptedMessageBoxes boxes;
  RecordingSoundPlayer sound;
  RecordingShell shell;
  ScaledClock clock;
  SystemClock networkClock;
  std::optional<int> exitCode;
  std::unique_ptr<TabulimProgram> program;
};

inline TFrmOpc& OptionsDialog(TestGame& g) { return *static_cast<TFrmOpc*>(g.Main().Windows().optionsDialog); }

// Opens the options dialog from the menu; `inDialog` runs while it is shown and must close it.
inline void InOptions(TestGame& g, const std::function<void(TFrmOpc&)>& inDialog) {
  bool shown = false;
  WhenModal(&OptionsDialog(g), [&] {
    shown = true;
    inDialog(OptionsDialog(g));
    if (OptionsDialog(g).isVisible()) OptionsDialog(g).reject();
  });
  Click(MenuItem(g.Main(), 3));
  EXPECT_TRUE(shown);
}

inline TFrmSalvar& SaveDialog(TestGame& g) { return *static_cast<TFrmSalvar*>(g.Main().Windows().saveDialog); }
inline TFrmAbrir& OpenDialog(TestGame& g) { return *static_cast<TFrmAbrir*>(g.Main().Windows().openDialog); }

// Opens a dialog from its menu entry (3 options, 4 save, 5 open) and runs `inDialog`
// while it is shown; whatever `inDialog` leaves open is cancelled.
inline void FromMenu(TestGame& g, int item, QDialog* dialog, const std::function<void()>& inDialog) {
  bool shown = false;
  WhenModal(dialog, [&] {
    shown = true;
    inDialog();
    if (dialog->isVisible()) dialog->reject();
  });
  Click(MenuItem(g.Main(), item));
  EXPECT_TRUE(shown);
}

inline QPoint RowCentre(QListWidget* list, int row) { return list->visualItemRect(list->item(row)).center(); }
inline void ClickRow(QListWidget* list, int row) { Click(list->viewport(), RowCentre(list, row)); }
inline QStringList Rows(const QListWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

}  // namespace tabulim::testing
