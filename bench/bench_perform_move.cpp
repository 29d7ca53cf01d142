// PerformMove late in a long game: every move scans for a legal reply and walks the
// record for repetitions, on the GUI thread.
#include "long_game.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace tabulim {
namespace {

const std::vector<testing::MovePair>& Game() {
  static const std::vector<testing::MovePair> game = [] {
    ChessModel m;
    return testing::PlayLongGame(m, 640);
  }();
  return game;
}

// The model with white to play move `moveNumber`.
void PlayUpTo(ChessModel& m, int moveNumber) {
  const auto& game = Game();
  for (int i = 0; i < 2 * (moveNumber - 1); ++i) m.PerformMove(game[i].first, game[i].second);
}

// White's move `range(0)`, as in play: the previous move left the repetition status known.
void BM_PerformMove(benchmark::State& state) {
  const int move = static_cast<int>(state.range(0));
  ChessModel m;
  PlayUpTo(m, move);
  const auto [from, to] = Game()[2 * (move - 1)];
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = m.PerformMove(from, to);
    const auto end = std::chrono::steady_clock::now();
    if (!ok) state.SkipWithError("move refused");
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    m.TakeBackMove();
    benchmark::DoNotOptimize(m.IsThreefoldPosition());
  }
}
BENCHMARK(BM_PerformMove)->Arg(10)->Arg(100)->Arg(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same move followed by stepping back, both timed and nothing known beforehand.
void BM_PerformMoveAndTakeBack(benchmark::State& state) {
  const int move = static_cast<int>(state.range(0));
  ChessModel m;
  PlayUpTo(m, move);
  const auto [from, to] = Game()[2 * (move - 1)];
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.PerformMove(from, to));
    benchmark::DoNotOptimize(m.TakeBackMove());
  }
}
BENCHMARK(BM_PerformMoveAndTakeBack)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// The whole long game from the start, per half-move.
void BM_PlayWholeGame(benchmark::State& state) {
  const auto& game = Game();
  for (auto _ : state) {
    ChessModel m;
    for (const auto& [from, to] : game) benchmark::DoNotOptimize(m.PerformMove(from, to));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * game.size()));
}
BENCHMARK(BM_PlayWholeGame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulim
