#pragma once
// Standard algebraic notation: one writer and one reader over the rules model's
// legal moves ("Nbd7", "exd6", "e8=Q+", "O-O-O", "Qh4#").

#include "board/model/chess_model.h"

#include <optional>
#include <string>
#include <string_view>

namespace tabulim {

// Puts `from`'s placement, side to move, castling rights and en passant square into
// `to`, resets its record and turns its repetition freeze off: a scratch board for
// judging moves that never fires events of the real one.
void CopyPosition(const ChessModel& from, ChessModel& to);

// The side to move's king is attacked.
bool InCheck(const ChessModel& position);

// The move, legal in `position`, with disambiguation, capture, promotion and the
// check ("+") or mate ("#") mark.
std::string ToSan(const ChessModel& position, const LegalMove& move);
// The same without the check or mate mark: what needs no look past the move.
std::string SanBody(const ChessModel& position, const LegalMove& move);
// "#", "+" or "" for the position after a move.
std::string CheckMark(const ChessModel& after);

// The legal move of `position` that the text names. Check marks and the annotations
// "!" and "?" are allowed, castling also with zeros, promotion also without "=".
// On failure `why` (when given) says in Portuguese what was wrong.
std::optional<LegalMove> ParseSan(const ChessModel& position, std::string_view text, std::string* why = nullptr);

}  // namespace tabulim
