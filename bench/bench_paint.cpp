// A full Paint of the board as the main window shows it: 464 x 464, pieces of the
// start position, grid lines and coordinates on all four sides.

#include "board/view/chess_brd.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

QApplication& App() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench_paint";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // lives until the process ends
  return *app;
}

// The board of the main window's off-line layout, lines and coordinates all round.
void SetUp(tabulim::TChessBrd& board) {
  board.resize(464, 464);
  board.SetBoardLines(true);
  board.SetDisplayCoords(tabulim::DisplayCoord::West | tabulim::DisplayCoord::North | tabulim::DisplayCoord::East |
                         tabulim::DisplayCoord::South);
}

void BM_FullPaint(benchmark::State& state) {
  App();
  tabulim::TChessBrd board;
  SetUp(board);
  board.Paint();
  for (auto _ : state) {
    board.Paint();
    benchmark::ClobberMemory();
  }
  state.counters["square"] = board.SizeOfSquare();
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMicrosecond);

// The same with the game window's marks: a chosen piece with its targets and a last move.
void BM_FullPaintWithMarks(benchmark::State& state) {
  App();
  tabulim::TChessBrd board;
  SetUp(board);
  board.SetMarkSelection(true);
  board.SetMarkTargets(true);
  board.SetMarkLastMove(true);
  board.Paint();
  board.MakeMove(tabulim::Square::E2, tabulim::Square::E4);
  board.MakeMove(tabulim::Square::E7, tabulim::Square::E5);
  board.ClickSquare(tabulim::Square::D1);  // the queen: five targets
  board.Paint();
  for (auto _ : state) {
    board.Paint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullPaintWithMarks)->Unit(benchmark::kMicrosecond);

}  // namespace
