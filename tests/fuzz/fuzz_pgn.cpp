// A PGN file opened by the player (or a FEN pasted instead): every game read is loaded
// on a board, written, and read again to the same start, moves and result.

#include "board/model/chess_model.h"
#include "board/model/pgn.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tabulim;

namespace {

bool SameMoves(const PgnGame& a, const PgnGame& b) {
  if (a.moves.size() != b.moves.size()) return false;
  for (std::size_t i = 0; i < a.moves.size(); ++i) {
    const LegalMove &x = a.moves[i], &y = b.moves[i];
    if (x.from != y.from || x.to != y.to || x.promotion != y.promotion) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PgnReading reading = ReadPgnOrFen(text);
  // Either games or the fault that stopped the reading, never both.
  if (reading.error && !reading.games.empty()) std::abort();
  if (reading.error && PgnErrorText(*reading.error).empty()) std::abort();
  static ChessModel board;
  for (const PgnGame& game : reading.games) {
    if (!LoadGame(board, game)) std::abort();
    const PgnReading again = ReadPgn(WritePgn(game));
    if (again.error || again.games.size() != 1) std::abort();
    const PgnGame& back = again.games.front();
    if (!SameMoves(back, game) || back.result != game.result) std::abort();
    if (GameSan(back) != GameSan(game)) std::abort();
    // The board's own record gives the same moves again.
    if (!SameMoves(GameFromModel(board, game.startFen), game)) std::abort();
  }
  return 0;
}
