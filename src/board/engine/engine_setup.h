#pragma once
// A position held apart from any board, for searches run outside the game
// (tests, benchmarks, the bench command): the cells, side, rights and en passant
// square the engine's links point at.

#include "board/engine/engine.h"

#include <string_view>

namespace tabulim {

struct EngineSetup {
  char cells[66] = {};  // cells[1..64] by Square ordinal, cell 65 NUL
  bool whiteToMove = true;
  CastleSet castling;
  Square enPassant = Square::None;
  int searchDepth = 1;

  EngineSetup();
  // A FEN as written (FenCheck::AsWritten; the counters are not used). False, and the
  // setup unchanged, on anything malformed.
  bool LoadFen(std::string_view fen);
  EngineLinks Links() const { return {cells, &whiteToMove, &castling, &enPassant, &searchDepth}; }
};

}  // namespace tabulim
