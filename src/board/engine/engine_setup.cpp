#include "board/engine/engine_setup.h"

#include <sstream>
#include <string>

namespace tabulim {

EngineSetup::EngineSetup() {
  cells[0] = ' ';
  for (int i = 1; i <= 64; ++i) cells[i] = kStartPosition[i - 1];
  cells[65] = '\0';
  castling = CastleSet::All();
}

bool EngineSetup::LoadFen(std::string_view fen) {
  std::istringstream in{std::string(fen)};
  std::string placement, side, rights = "-", ep = "-";
  if (!(in >> placement >> side)) return false;
  in >> rights >> ep;

  char next[66];
  next[0] = ' ';
  next[65] = '\0';
  int square = 1, file = 0;
  for (char c : placement) {
    if (c == '/') {
      if (file != 8) return false;
      file = 0;
      continue;
    }
    if (c >= '1' && c <= '8') {
      if (file + (c - '0') > 8) return false;
      for (int i = 0; i < c - '0'; ++i) next[square++] = ' ';
      file += c - '0';
      continue;
    }
    if (kPieceLetters.find(c) == std::string_view::npos || file >= 8 || square > 64) return false;
    next[square++] = c;
    ++file;
  }
  if (square != 65 || file != 8) return false;
  if (side != "w" && side != "b") return false;

  CastleSet set;
  if (rights != "-") {
    for (char c : rights) {
      switch (c) {
        case 'K': set.Include(CanStillCastle::WhiteKingSide); break;
        case 'Q': set.Include(CanStillCastle::WhiteQueenSide); break;
        case 'k': set.Include(CanStillCastle::BlackKingSide); break;
        case 'q': set.Include(CanStillCastle::BlackQueenSide); break;
        default: return false;
      }
    }
  }
  Square passed = Square::None;
  if (ep != "-") {
    passed = SquareFromName(ep);
    if (passed == Square::None) return false;
  }

  for (int i = 0; i < 66; ++i) cells[i] = next[i];
  whiteToMove = side == "w";
  castling = set;
  enPassant = passed;
  return true;
}

}  // namespace tabulim
