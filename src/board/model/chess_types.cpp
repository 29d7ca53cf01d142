/*
 * Converts squares to and from their two-character names and finds a piece letter's index.
 */
#include "board/model/chess_types.h"

namespace tabulim {

std::string SquareName(Square s) {
  if (s == Square::None) return "--";
  return {static_cast<char>('A' + FileOf(s) - 1), static_cast<char>('0' + RankOf(s))};
}

Square SquareFromName(std::string_view name) {
  if (name.size() != 2) return Square::None;
  char f = name[0];
  // Folding to upper case leaves one range to check: "e2" becomes file 5, rank 2, which is ordinal
  // 53.
  if (f >= 'a' && f <= 'h') f = static_cast<char>(f - 'a' + 'A');
  if (f < 'A' || f > 'H' || name[1] < '1' || name[1] > '8') return Square::None;
  return SquareAt(f - 'A' + 1, name[1] - '0');
}

int PieceLetterIndex(char letter) {
  auto p = kPieceLetters.find(letter);
  return (letter == '\0' || p == std::string_view::npos) ? -1 : static_cast<int>(p);
}

}  // namespace tabulim
