// Time from the click that plays a move to the board's first paint showing the piece on
// its new square, over 20 moves of a two-player game, with sound on and off. Run it on a
// desktop with a sound server, e.g.
//   scripts/desktop-session.sh build/bench/bench_move_sound
// (offscreen or without a sound device it measures the silent path twice).

#include "app/tabulim_program.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using tabulim::Square;

// A quiet opening, castling included, with no capture, check or repetition.
const std::pair<Square, Square> kMoves[] = {
    {Square::E2, Square::E4}, {Square::E7, Square::E5}, {Square::G1, Square::F3}, {Square::B8, Square::C6},
    {Square::F1, Square::C4}, {Square::F8, Square::C5}, {Square::C2, Square::C3}, {Square::G8, Square::F6},
    {Square::D2, Square::D3}, {Square::D7, Square::D6}, {Square::E1, Square::G1}, {Square::E8, Square::G8},
    {Square::B1, Square::D2}, {Square::A7, Square::A6}, {Square::A2, Square::A4}, {Square::C5, Square::A7},
    {Square::H2, Square::H3}, {Square::H7, Square::H6}, {Square::F1, Square::E1}, {Square::F8, Square::E8},
};

// Sees the board's paints: the time of the first one that shows `to` occupied.
class PaintWatch final : public QObject {
 public:
  explicit PaintWatch(tabulim::TChessBrd& board) : board_(board) { board.installEventFilter(this); }
  void Arm(Square to) {
    to_ = to;
    shownMs = -1;
    clock.restart();
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && to_ != Square::None && shownMs < 0 && board_.PieceAt(to_) != ' ')
      shownMs = clock.nsecsElapsed() / 1e6;
    return false;
  }
  double shownMs = -1;
  QElapsedTimer clock;

 private:
  tabulim::TChessBrd& board_;
  Square to_ = Square::None;
};

std::vector<double> Run(bool sound) {
  QTemporaryDir folder;
  QDir(folder.path()).mkpath(QStringLiteral("Dados"));
  QFile config(folder.path() + QStringLiteral("/Dados/Config.ini"));
  config.open(QIODevice::WriteOnly);
  config.write(QByteArray("[OPC]\r\nT_J=2\r\nAnimationDelay=0\r\nSom=") + (sound ? "1" : "0") + "\r\n");
  config.close();
  const QString sounds = QStringLiteral(TABULIM_SOUNDS_DIR);
  for (const QString& name : QDir(sounds).entryList({QStringLiteral("*.wav")}))
    QFile::copy(sounds + '/' + name, folder.path() + '/' + name);

  tabulim::TabulimProgram program(folder.path());
  program.Main().EndProcess = [](int) {};
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != &program.NewGame()) return;
    poll.stop();
    QTest::keyClick(&program.NewGame(), Qt::Key_Return);  // "JOGAR"
  });
  poll.start(5);
  program.Main().show();
  QElapsedTimer started;
  started.start();
  while ((!program.Main().Activated() || program.NewGame().isVisible()) && started.elapsed() < 20000) QTest::qWait(10);

  // The main window's board: its own controls come before its dialogs'.
  tabulim::TChessBrd& board = *program.Main().findChild<tabulim::TChessBrd*>(QStringLiteral("ChessBrd1"));
  PaintWatch watch(board);
  const auto centre = [&](Square s) {
    return board.SquareOrigin(s) + QPoint(board.SizeOfSquare() / 2, board.SizeOfSquare() / 2);
  };
  std::vector<double> ms;
  for (const auto& [from, to] : kMoves) {
    QTest::mouseClick(&board, Qt::LeftButton, Qt::NoModifier, centre(from));
    QTest::qWait(30);
    watch.Arm(to);
    QTest::mouseClick(&board, Qt::LeftButton, Qt::NoModifier, centre(to));
    QElapsedTimer wait;
    wait.start();
    while (watch.shownMs < 0 && wait.elapsed() < 5000) QTest::qWait(1);
    ms.push_back(watch.shownMs);
    // Lets the move's sound end, as a player's thinking would.
    QTest::qWait(400);
  }
  return ms;
}

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("click to piece shown, %s, over %zu moves: median %.1f ms, max %.1f ms%s\n", what, ms.size(),
              ms[ms.size() / 2], ms.back(), ms.front() < 0 ? " (some never shown within 5 s)" : "");
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const bool device = !QMediaDevices::defaultAudioOutput().isNull();
  std::printf("sound device: %s\n", device ? qPrintable(QMediaDevices::defaultAudioOutput().description()) : "none");
  Report("sound on", Run(true));
  Report("sound off", Run(false));
  return 0;
}
