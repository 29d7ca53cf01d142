// A move in algebraic notation, as a PGN or the player gives it, read in a position: its
// first line is the position (the start when it is no chess FEN), the rest the move.
// Every legal move's notation must read back as that move, and a move read must write
// to a text that reads back as the same move.

#include "board/model/chess_model.h"
#include "board/model/fen.h"
#include "board/model/san.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace tabulim;

namespace {

bool Same(const LegalMove& a, const LegalMove& b) {
  return a.from == b.from && a.to == b.to && a.promotion == b.promotion;
}

void ExpectReadsBack(const ChessModel& board, const LegalMove& move) {
  const auto read = ParseSan(board, ToSan(board, move));
  if (!read || !Same(*read, move)) std::abort();
  const auto body = ParseSan(board, SanBody(board, move));
  if (!body || !Same(*body, move)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view fen;
  if (const auto end = text.find('\n'); end != std::string_view::npos) {
    fen = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  static ChessModel board;
  const bool fuzzedPosition = LoadFen(board, fen);
  if (!fuzzedPosition) board.ResetGame();
  board.SetRepetitionFreeze(false);

  std::string why;
  const auto move = ParseSan(board, text, &why);
  if (move) {
    if (!board.IsLegalMove(move->from, move->to)) std::abort();
    ExpectReadsBack(board, *move);
  } else if (why.empty()) {
    std::abort();  // a refusal always says why
  }
  // A fuzzed position is new ground for the writer too.
  if (fuzzedPosition)
    for (const LegalMove& m : board.LegalMoves()) ExpectReadsBack(board, m);
  return 0;
}
