// A position typed or pasted by the player, or sent by a program: read as chess and as
// written, loaded on a board, written back and read again, and its legal moves listed.

#include "board/model/chess_model.h"
#include "board/model/fen.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tabulim;

namespace {

bool SamePosition(const FenPosition& a, const FenPosition& b) {
  return a.placement == b.placement && a.whiteToMove == b.whiteToMove && a.castling == b.castling &&
         a.enPassant == b.enPassant;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto asWritten = ParseFen(text, FenCheck::AsWritten);
  if (asWritten && asWritten->placement.size() != 64) std::abort();
  const auto chess = ParseFen(text);
  if (!chess) return 0;
  // What chess accepts is well formed as written too, with the same board.
  if (!asWritten || asWritten->placement != chess->placement || asWritten->whiteToMove != chess->whiteToMove)
    std::abort();

  static ChessModel board;
  if (!LoadFen(board, text)) std::abort();
  const std::string written = ToFen(board);
  const auto again = ParseFen(written);
  if (!again || !SamePosition(*again, *chess)) std::abort();
  for (const LegalMove& m : board.LegalMoves())
    if (!board.IsLegalMove(m.from, m.to)) std::abort();
  return 0;
}
