#pragma once
// Random legal games from the rules model for notation tests: castling, en passant and
// promotions are preferred when they come up, so a few hundred games show every kind.

#include "board/model/chess_model.h"
#include "board/model/pgn.h"

#include <cstdint>
#include <vector>

namespace tabulim::testing {

inline PgnGame RandomGame(std::uint32_t seed, int maxHalfMoves = 240) {
  const std::uint32_t id = seed;
  ChessModel m;
  m.SetRepetitionFreeze(false);
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int ply = 0; ply < maxHalfMoves; ++ply) {
    const auto moves = m.LegalMoves();
    if (moves.empty()) break;
    std::vector<LegalMove> favoured;
    for (const LegalMove& mv : moves) {
      const char piece = m.PieceAt(mv.from);
      const bool pawn = piece == 'P' || piece == 'p';
      const bool castles = (piece == 'K' || piece == 'k') &&
                           (FileOf(mv.to) - FileOf(mv.from) == 2 || FileOf(mv.to) - FileOf(mv.from) == -2);
      const bool enPassant = pawn && mv.to == m.EnPassant() && FileOf(mv.from) != FileOf(mv.to);
      if (castles || enPassant || mv.promotion != '\0') favoured.push_back(mv);
    }
    // Pawns pushed often enough to reach the last rank.
    const bool pushPawn = next() % 3 == 0;
    std::vector<LegalMove> pawnMoves;
    if (pushPawn)
      for (const LegalMove& mv : moves)
        if (m.PieceAt(mv.from) == 'P' || m.PieceAt(mv.from) == 'p') pawnMoves.push_back(mv);
    const std::vector<LegalMove>& pool = !favoured.empty() ? favoured : !pawnMoves.empty() ? pawnMoves : moves;
    const LegalMove mv = pool[next() % pool.size()];
    m.ReplayMove(mv);
  }
  PgnGame game = GameFromModel(m);
  game.SetTag("Event", "Partida aleatória " + std::to_string(id));
  game.SetTag("White", "Brancas");
  game.SetTag("Black", "Pretas");
  return game;
}

}  // namespace tabulim::testing
