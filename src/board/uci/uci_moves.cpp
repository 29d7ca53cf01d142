/*
 * Translates between the model's legal moves and UCI text, and describes a whole game position for
 * an engine. Incoming text is matched against the model's own legal moves, so what FindUciMove
 * returns can be handed to PlayLegalMove. UciPosition replays the record on a separate model and
 * sends the move list when the replay ends in the position shown, or else that position alone.
 */
#include "board/uci/uci_moves.h"

#include "board/model/fen.h"
#include "board/model/pgn.h"

#include <algorithm>

namespace tabulim {

// Files and ranks count from 1, so file 5 and rank 2 give "e2".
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
    // Compared without the promotion letter, so "e7e8" matches the squares of all the promotions
    // there and the next test picks the piece.
    if (UciMoveText({m.from, m.to, '\0'}) != wanted) continue;
    // A fifth letter on a move that does not promote is refused: "e2e4q" finds nothing.
    if (m.promotion == '\0' ? text.size() == 4 : m.promotion == piece) return m;
  }
  return std::nullopt;
}

void PlayLegalMove(ChessModel& model, const LegalMove& move) {
  // MakeMove takes just the two squares and the piece comes from the model's setting, so that is
  // changed for this move and then put back.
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

namespace {

// Placement, side, castling and en passant, with the rights a position cannot hold dropped.
std::string PositionFields(const std::string& fen) {
  const auto parsed = ParseFen(fen);
  if (!parsed) return fen;
  ChessModel scratch;
  LoadFen(scratch, *parsed);
  // Going through a model writes equal positions the same way, so the results can be compared as
  // text. The cut at the fourth space drops the two move counters.
  std::string fields = ToFen(scratch);
  for (int spaces = 0, i = 0; i < static_cast<int>(fields.size()); ++i)
    if (fields[static_cast<std::size_t>(i)] == ' ' && ++spaces == 4)
      return fields.substr(0, static_cast<std::size_t>(i));
  return fields;
}

// Numbers the turns in half moves: White's move 1 is 2, Black's move 1 is 3, White's move 2 is 4.
int EntryIndex(int moveNumber, bool white) { return 2 * moveNumber + (white ? 0 : 1); }

}  // namespace

std::string UciPosition(const ChessModel& model, std::string_view startFen) {
  PgnGame game = GameFromModel(model, startFen);
  // How many recorded moves lead to the position shown. From White's move 1 (2) to Black's move 3
  // (7) that is 5, and later moves, taken back but still recorded, are cut off below.
  const int shown =
      EntryIndex(model.CurrentMove(), model.WhiteToMove()) - EntryIndex(model.FirstMove(), model.FirstWhite());
  const std::string current = ToFen(model);
  if (shown < 0 || shown > static_cast<int>(game.moves.size())) return "fen " + PositionFields(current);
  game.moves.resize(static_cast<std::size_t>(shown));
  ChessModel replay;
  if (!LoadGame(replay, game) || PositionFields(ToFen(replay)) != PositionFields(current))
    return "fen " + PositionFields(current);
  std::string text = "startpos";
  // The counters PositionFields dropped are added again from the parsed start, so the engine
  // counts on from the right numbers.
  if (const auto start = ParseFen(game.startFen); start && !game.startFen.empty())
    text = "fen " + PositionFields(game.startFen) + ' ' + std::to_string(start->halfMoveClock) + ' ' +
           std::to_string(start->fullMoveNumber);
  if (!game.moves.empty()) text += " moves";
  for (const LegalMove& m : game.moves) text += ' ' + UciMoveText(m);
  return text;
}

}  // namespace tabulim
