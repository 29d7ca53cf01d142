// The time to review a 40-move game (81 positions): the built-in engine at the review's
// depth, and Debian's Stockfish at 100 ms a position. Every iteration starts from an
// empty cache. The machine's load average and the process's own processor time (the
// built-in engine's search; Stockfish's is its own process's) are reported beside, since
// the two cores are shared.
//   bench_review [--benchmark_filter=BuiltIn]
#include "board/review/game_review.h"
#include "board/review/review_runner.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/resource.h>

namespace tabulim {
namespace {

// The first game of the level matches that lasts 40 moves, cut there.
PgnGame FortyMoveGame() {
  std::ifstream in(TABULIM_MATCH_GAMES, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  for (PgnGame game : ReadPgn(text.str()).games) {
    if (game.moves.size() < 80) continue;
    game.moves.resize(80);
    game.result = "*";
    return game;
  }
  return {};
}

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

void Review(benchmark::State& state, const std::function<std::unique_ptr<PositionAnalyser>()>& make) {
  const PgnGame game = FortyMoveGame();
  if (game.moves.empty()) {
    state.SkipWithError("no 40-move game in " TABULIM_MATCH_GAMES);
    return;
  }
  double load = 0;
  const double cpuStart = ProcessorSeconds();
  for (auto _ : state) {
    auto review = GameReview::FromGame(game);
    ReviewRunner runner;
    std::mutex mutex;
    std::condition_variable done;
    std::optional<std::string> failure;
    runner.OnResult = [&](int, int index, const PositionAnalysis& a) {
      std::lock_guard lock(mutex);
      review->SetAnalysis(index, a);
    };
    runner.OnFinished = [&](int, const std::string& why) {
      std::lock_guard lock(mutex);
      failure = why;
      done.notify_all();
    };
    load += LoadAverage();
    runner.Start(review->Fens(), make());
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return failure.has_value(); });
    if (!failure->empty()) state.SkipWithError(failure->c_str());
    benchmark::DoNotOptimize(review->AnnotatedPgn("bench"));
  }
  state.counters["positions"] = 81;
  state.counters["load"] = load / static_cast<double>(state.iterations());
  state.counters["process_cpu_s"] = (ProcessorSeconds() - cpuStart) / static_cast<double>(state.iterations());
}

void BM_ReviewBuiltIn(benchmark::State& state) {
  Review(state, [] { return MakeBuiltInAnalyser(); });
}
BENCHMARK(BM_ReviewBuiltIn)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ReviewStockfish100ms(benchmark::State& state) {
  if (!std::filesystem::exists("/usr/games/stockfish")) {
    state.SkipWithError("stockfish is missing");
    return;
  }
  Review(state, [] { return MakeUciAnalyser("/usr/games/stockfish", {.movetimeMs = 100}); });
}
BENCHMARK(BM_ReviewStockfish100ms)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tabulim
