// A game to be killed: started in the program folder given, it plays 1. e4 against the
// computer, waits until the reply is written to "Dados", prints the position and its move
// list, then "ready", and waits to be killed.
#include "app/tabulim_program.h"
#include "board/model/fen.h"
#include "board/model/pgn.h"
#include "support/scripted_message_boxes.h"
#include "support/controls.h"
#include "support/recording_shell.h"
#include "support/recording_sound_player.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace tabulim;
using tabulim::testing::FindControl;
using tabulim::testing::WaitFor;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  ScriptedMessageBoxes boxes;
  boxes.onUnexpected = [](const QString& what) {
    std::fprintf(stderr, "unexpected %s\n", qPrintable(what));
    std::_Exit(3);
  };
  RecordingSoundPlayer sound;
  RecordingShell shell;
  ScaledClock clock{50};
  TabulimProgram program(QString::fromLocal8Bit(argv[1]), Services{&clock, &boxes, &sound, &shell, {}});
  TForm1& main = program.Main();
  TFrmNovoJogo& dialog = program.NewGame();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != &dialog) return;
    poll.stop();
    // The first game type, then "JOGAR", as a player clicks them.
    for (const char* name : {"img1", "Label7"}) {
      auto* control = FindControl<QWidget>(dialog, QLatin1String(name));
      if (!control) std::exit(6);
      QTest::mouseClick(control, Qt::LeftButton);
    }
  });
  poll.start(5);
  main.show();
  if (!WaitFor([&] { return main.Activated() && !dialog.isVisible(); }, 20000)) return 4;
  auto* found = FindControl<TChessBrd>(main, QStringLiteral("ChessBrd1"));
  auto* moves = FindControl<QListWidget>(main, QStringLiteral("ListBox1"));
  if (!found || !moves) return 6;
  TChessBrd& board = *found;
  board.MakeMove(Square::E2, Square::E4);
  const QString file = main.Files().InProgressPath();
  const bool written = WaitFor(
      [&] {
        QFile f(file);
        if (!board.WhiteToMove() || board.Thinking() || !f.open(QIODevice::ReadOnly)) return false;
        const PgnReading read = ReadPgn(f.readAll().toStdString());
        return !read.error && read.games.size() == 1 && read.games[0].moves.size() == 2;
      },
      20000);
  if (!written) return 5;
  std::printf("%s\n", ToFen(board).c_str());
  for (int i = 0; i < moves->count(); ++i) std::printf("%s\n", qPrintable(moves->item(i)->text()));
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
