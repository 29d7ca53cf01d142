/*
 * Runs the engine over a fixed list of positions, each to its own depth, and adds up the nodes it
 * searched. RunBench loads each FEN into an EngineSetup, points the engine at it, searches, and
 * hands the finished search to the optional callback before moving on.
 */
#include "board/engine/engine_bench.h"

#include "board/engine/engine_setup.h"

namespace tabulim {
namespace {

constexpr BenchPosition kPositions[] = {
    // Middlegames.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 5},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4},
    {"r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8", 6},
    {"r1b1kb1r/1pqp1ppp/p1n1pn2/8/3NP3/2N1B3/PPP1BPPP/R2QK2R w KQkq - 2 8", 5},
    {"2r2rk1/pp1q1ppp/2nbpn2/3p4/3P4/2PBPN2/PP1N1PPP/R2Q1RK1 b - - 3 12", 5},
    {"r4rk1/1b2qppp/p2bpn2/1p6/3N4/P1N1P3/1P2BPPP/R2Q1RK1 w - - 0 15", 5},
    // Endgames.
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7},
    {"8/pp3k2/2p5/3p1p2/3P1P2/2P5/PP3K2/8 w - - 0 1", 8},
    {"8/5pk1/6p1/8/3R4/6P1/5PK1/3r4 w - - 0 1", 7},
    {"6k1/5p2/6p1/8/7P/6PK/4q3/3Q4 w - - 0 1", 6},
    {"8/8/3k4/3p4/8/2B5/4NK2/8 b - - 0 1", 7},
};

}  // namespace

std::span<const BenchPosition> BenchPositions() { return kPositions; }

std::uint64_t RunBench(Engine& engine, const std::function<void(const BenchPosition&, const Engine&)>& after) {
  std::uint64_t total = 0;
  for (const BenchPosition& p : kPositions) {
    EngineSetup setup;
    setup.LoadFen(p.fen);
    setup.searchDepth = p.depth;
    // The links point into setup, which lives for a single pass of the loop, so they are set anew
    // for each position.
    engine.SetLinks(setup.Links());
    engine.ClearPrincipalVariation();
    engine.FindBestMove();
    total += engine.Nodes();
    if (after) after(p, engine);
  }
  // The last setup is gone by now, and empty links keep the engine from pointing at it.
  engine.SetLinks({});
  return total;
}

}  // namespace tabulim
