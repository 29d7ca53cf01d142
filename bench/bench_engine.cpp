// Search speed: nodes per second over the bench set (middlegames and endgames at
// fixed depths), and the time of a depth-7 reply in middlegame positions.
#include "board/engine/engine.h"
#include "board/engine/engine_bench.h"
#include "board/engine/engine_setup.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace tabulim {
namespace {

// First seven bench positions are middlegames, the rest endgames.
constexpr int kMiddlegames = 7;

// Each benchmark iteration searches the positions from `first` up to but not including `last`, so
// `last` may be at most the size of the bench set. One engine serves all of them, and the node
// count runs on over all iterations.
void Search(benchmark::State& state, int first, int last) {
  auto engine = std::make_unique<Engine>();
  const auto positions = BenchPositions();
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    for (int i = first; i < last; ++i) {
      // The engine works through the links into this setup, so the setup must stay alive until
      // FindBestMove returns.
      EngineSetup setup;
      setup.LoadFen(positions[i].fen);
      setup.searchDepth = positions[i].depth;
      engine->SetLinks(setup.Links());
      // Drops the line of the position searched before, which belongs to another board.
      engine->ClearPrincipalVariation();
      engine->FindBestMove();
      nodes += engine->Nodes();
    }
  }
  // kIsRate divides the total by the measured time, so this takes the sum over all iterations,
  // while the next counter divides by them to give the nodes of one pass.
  state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
}

void BM_BenchSet(benchmark::State& state) { Search(state, 0, static_cast<int>(BenchPositions().size())); }
void BM_BenchMiddlegames(benchmark::State& state) { Search(state, 0, kMiddlegames); }
void BM_BenchEndgames(benchmark::State& state) {
  Search(state, kMiddlegames, static_cast<int>(BenchPositions().size()));
}

// Picked by the benchmark's argument: the DenseRange(0, 4) below must cover exactly these five
// entries.
const char* const kReplyPositions[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8",
    "r1b1kb1r/1pqp1ppp/p1n1pn2/8/3NP3/2N1B3/PPP1BPPP/R2QK2R w KQkq - 2 8",
    "2r2rk1/pp1q1ppp/2nbpn2/3p4/3P4/2PBPN2/PP1N1PPP/R2Q1RK1 b - - 3 12",
    "r4rk1/1b2qppp/p2bpn2/1p6/3N4/P1N1P3/1P2BPPP/R2Q1RK1 w - - 0 15",
};

// The highest level: depth 7 from a fresh line.
void BM_Depth7Reply(benchmark::State& state) {
  auto engine = std::make_unique<Engine>();
  EngineSetup setup;
  setup.LoadFen(kReplyPositions[state.range(0)]);
  setup.searchDepth = 7;
  engine->SetLinks(setup.Links());
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    engine->ClearPrincipalVariation();
    engine->FindBestMove();
    nodes += engine->Nodes();
  }
  state.counters["nps"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_BenchSet)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BenchMiddlegames)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BenchEndgames)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// DenseRange includes both ends, giving one benchmark per position. Iterations(1) makes each
// figure the time of a single search, not a mean.
BENCHMARK(BM_Depth7Reply)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tabulim
