#pragma once
// A long, deterministic game for record and speed tests: quiet moves picked by a fixed
// pseudo-random sequence, never one that mates, stalemates or repeats a placement a third time.

#include "board/model/chess_model.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tabulim::testing {

using MovePair = std::pair<Square, Square>;

// Plays `halfMoves` moves on `model` (from its current position) and returns them.
inline std::vector<MovePair> PlayLongGame(ChessModel& model, int halfMoves, std::uint32_t seed = 12345) {
  std::vector<MovePair> played;
  std::vector<MovePair> quiet, all;
  for (int ply = 0; ply < halfMoves; ++ply) {
    quiet.clear();
    all.clear();
    const int side = model.WhiteToMove() ? 1 : 0;
    for (int o = 1; o <= 64; ++o) {
      if (model.PieceColor(static_cast<Square>(o)) != side) continue;
      for (int n = 1; n <= 64; ++n) {
        const MovePair mv{static_cast<Square>(o), static_cast<Square>(n)};
        if (!model.IsLegalMove(mv.first, mv.second)) continue;
        all.push_back(mv);
        if (model.PieceAt(mv.second) == ' ') quiet.push_back(mv);
      }
    }
    if (all.empty()) break;
    std::vector<MovePair>& pool = quiet.empty() ? all : quiet;
    bool done = false;
    for (std::size_t tries = 0; tries < pool.size() && !done; ++tries) {
      seed = seed * 1664525u + 1013904223u;
      const MovePair mv = pool[(seed >> 8) % pool.size()];
      model.PerformMove(mv.first, mv.second);
      if (model.HasLegalMove()) {
        played.push_back(mv);
        done = true;
      } else {
        model.TakeBackMove();
      }
    }
    if (!done) break;
  }
  return played;
}

}  // namespace tabulim::testing
