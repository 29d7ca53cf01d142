/*
 * Fills a standalone position: the constructor sets up the starting position with all castling
 * rights, and LoadFen replaces it from a parsed FEN but leaves the search depth alone.
 */
#include "board/engine/engine_setup.h"

#include "board/model/fen.h"

namespace tabulim {

EngineSetup::EngineSetup() {
  cells[0] = ' ';
  for (int i = 1; i <= 64; ++i) cells[i] = kStartPosition[i - 1];
  cells[65] = '\0';
  castling = CastleSet::All();
}

bool EngineSetup::LoadFen(std::string_view fen) {
  const auto p = ParseFen(fen, FenCheck::AsWritten);
  if (!p) return false;
  for (int i = 1; i <= 64; ++i) cells[i] = p->placement[static_cast<std::size_t>(i - 1)];
  whiteToMove = p->whiteToMove;
  castling = p->castling;
  enPassant = p->enPassant;
  return true;
}

}  // namespace tabulim
