/*
 * Pairs chess positions in FEN with the number of legal move sequences that follow at increasing
 * depth; one function hands the same table to whichever test includes the header.
 */
#pragma once
// Published perft leaf counts, checked once against the rules model and once against
// the engine's generator.

#include <cstdint>
#include <string>
#include <vector>

namespace tabulim::test {

struct PerftCase {
  const char* name;
  const char* fen;
  // counts[0] is depth 1. The length differs by position, three to five entries here, so loop up
  // to size().
  std::vector<std::uint64_t> counts;  // depth 1, 2, ...
};

// Built on the first call and shared by reference afterwards.
inline const std::vector<PerftCase>& PublishedPerftCases() {
  static const std::vector<PerftCase> cases = {
      {"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281}},
      {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {48, 2039, 97862, 4085603}},
      {"EndgamePins", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624}},
      {"Promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
      {"Mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", {6, 264, 9467}},
      {"Talkchess", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
  };
  return cases;
}

}  // namespace tabulim::test
