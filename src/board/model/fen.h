#pragma once
// Forsyth-Edwards notation onto the model's fields: placement, side to move,
// castling rights and en passant square. Shared by the tests, tabulim-uci and the engine.

#include "board/model/chess_types.h"

#include <optional>
#include <string>
#include <string_view>

namespace tabulim {

class ChessModel;

inline constexpr std::string_view kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct FenPosition {
  std::string placement;  // 64-character position string, a8 first
  bool whiteToMove = true;
  CastleSet castling;
  Square enPassant = Square::None;
  int halfMoveClock = 0;
  int fullMoveNumber = 1;
};

enum class FenCheck {
  // Refused as well: a side without exactly one king, a pawn on the first or last rank,
  // an en passant square with no pawn that just passed it. Castling rights whose king
  // or rook has left its square are dropped.
  Chess,
  // Placement, rights and en passant square as written, for probing the engine with
  // positions chess never reaches.
  AsWritten,
};

// Four to six fields; refused: a malformed field, and what `check` adds.
std::optional<FenPosition> ParseFen(std::string_view fen, FenCheck check = FenCheck::Chess);

// Resets the game and loads the position (a record begun with black to move starts at
// black's entry of move 1). A malformed text leaves the model untouched and gives false.
bool LoadFen(ChessModel& model, std::string_view fen);
// The same with a position ParseFen has read.
void LoadFen(ChessModel& model, const FenPosition& position);

// The model's position; half-move clock 0 and the model's move number.
std::string ToFen(const ChessModel& model);

}  // namespace tabulim
