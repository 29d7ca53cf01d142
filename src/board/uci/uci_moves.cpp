#include "board/uci/uci_moves.h"

#include <algorithm>

namespace tabulim {

std::string UciMoveText(const LegalMove& move) {
  auto name = [](Square s) {
    return std::string{static_cast<char>('a' + FileOf(s) - 1), static_cast<char>('0' + RankOf(s))};
  };
  std::string text = name(move.from) + name(move.to);
  if (move.promotion != '\0') text += move.promotion;
  return text;
}

std::optional<LegalMove> FindUciMove(const ChessModel& model, std::string_view text) {
  if (text.size() != 4 && text.size() != 5) return std::nullopt;
  const std::string wanted = text.size() == 4 ? std::string(text) : std::string(text.substr(0, 4));
  const char piece = text.size() == 5 ? text[4] : 'q';
  for (const LegalMove& m : model.LegalMoves()) {
    if (UciMoveText({m.from, m.to, '\0'}) != wanted) continue;
    if (m.promotion == '\0' ? text.size() == 4 : m.promotion == piece) return m;
  }
  return std::nullopt;
}

void PlayLegalMove(ChessModel& model, const LegalMove& move) {
  const char previous = model.PromotionPiece();
  if (move.promotion != '\0') model.SetPromotionPiece(move.promotion);
  model.MakeMove(move.from, move.to);
  model.SetPromotionPiece(previous);
}

std::vector<std::string> UciLegalMoves(const ChessModel& model) {
  std::vector<std::string> moves;
  for (const LegalMove& m : model.LegalMoves()) moves.push_back(UciMoveText(m));
  std::sort(moves.begin(), moves.end());
  return moves;
}

}  // namespace tabulim
