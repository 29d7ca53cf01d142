// The game record: entries per half-move, navigation, the move list and the repetition rule.
#include "board/model/chess_model.h"

#include <cstring>

namespace tabulim {

namespace {

// Half-move index of an entry: (n, white) before (n, black) before (n + 1, white).
constexpr long long EntryIndex(int moveNumber, bool white) { return 2LL * moveNumber + (white ? 0 : 1); }

const MoveInfo& EmptyEntry() {
  static const MoveInfo empty;
  return empty;
}

}  // namespace

MoveInfo& ChessModel::EntryForWrite(int moveNumber, bool white) {
  const auto n = static_cast<std::size_t>(moveNumber);
  if (n >= history_.size()) history_.resize(std::max(n + 1, history_.size() * 2));
  return history_[n][white ? 0 : 1];
}

const MoveInfo& ChessModel::HistoryEntry(int moveNumber, bool white) const {
  if (moveNumber < 0 || static_cast<std::size_t>(moveNumber) >= history_.size()) return EmptyEntry();
  return history_[static_cast<std::size_t>(moveNumber)][white ? 0 : 1];
}

void ChessModel::RecordPosition(MoveInfo& entry) const {
  entry.Position.assign(board_.data() + 1, 64);
  entry.Castling = castlingAllowed_;
  entry.EnPassant = enPassant_;
}

bool ChessModel::GotoMove(int moveNumber, bool white) {
  StopThinkingHook();
  if (moveNumber > lastMove_) return false;
  if (moveNumber == lastMove_ && lastWhite_ && !white) return false;
  if (moveNumber < firstMove_) return false;
  if (moveNumber == firstMove_ && !firstWhite_ && white) return false;
  // With no move recorded the single entry may be left over from an earlier game.
  if (lastMove_ == firstMove_ && lastWhite_ == firstWhite_) return false;
  const MoveInfo& entry = HistoryEntry(moveNumber, white);
  if (entry.Position.size() != 64) return false;

  currentMove_ = moveNumber;
  whiteToMove_ = white;
  const std::string earlier = Position();
  std::memcpy(board_.data() + 1, entry.Position.data(), 64);
  board_[65] = '\0';
  enPassant_ = entry.EnPassant;
  castlingAllowed_ = entry.Castling;
  ForgetRepetition();
  if (view_) view_->RedrawChangedSquares(earlier);
  return true;
}

bool ChessModel::TakeBackMove() {
  return whiteToMove_ ? GotoMove(currentMove_ - 1, false) : GotoMove(currentMove_, true);
}

bool ChessModel::ForwardMove() {
  return whiteToMove_ ? GotoMove(currentMove_, false) : GotoMove(currentMove_ + 1, true);
}

void ChessModel::GetMoveList(std::vector<std::string>& list) const {
  auto squares = [](const MoveInfo& e) { return SquareName(e.OldSq) + "-" + SquareName(e.NewSq); };
  for (int n = firstMove_; n <= lastMove_; ++n) {
    if (n == lastMove_ && lastWhite_) return;
    if (n == firstMove_ && !firstWhite_)
      list.push_back(std::to_string(n) + ".  ...   ");  // white made no move in this game
    else list.push_back(std::to_string(n) + ". " + squares(HistoryEntry(n, true)));
    if (n == lastMove_ && !lastWhite_) return;
    list.push_back(std::string(14, ' ') + squares(HistoryEntry(n, false)));
  }
}

bool ChessModel::IsThreefoldPosition() const {
  if (repetitionCache_ >= 0) return repetitionCache_ == 1;
  const std::string& current = HistoryEntry(currentMove_, whiteToMove_).Position;
  int count = 0;
  if (!current.empty()) {
    // Back to the first entry of this game only; entries before it belong to no game.
    const long long first = EntryIndex(firstMove_, firstWhite_);
    for (long long i = EntryIndex(currentMove_, whiteToMove_) - 1; i >= first && count < 2; --i) {
      const MoveInfo& e = HistoryEntry(static_cast<int>(i / 2), i % 2 == 0);
      if (e.Position == current) ++count;
    }
  }
  repetitionCache_ = count >= 2 ? 1 : 0;
  return count >= 2;
}

}  // namespace tabulim
