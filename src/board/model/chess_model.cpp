/*
 * Keeps the model's basic state: the 66 cells, side to move, en passant square and move counters,
 * with the reset to a new game and a material count. The search worker reads some of these fields
 * in place, so a setter here calls StopThinkingHook before it writes. Changes of the cells or the
 * side to move also forget the cached repetition answer.
 */
#include "board/model/chess_model.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tabulim {

namespace {

// The filler at 0 lets a square's ordinal index the array directly, and the NUL at 65 ends the C
// string that Position reads from cell 1.
void PutStartPlacement(std::array<char, 66>& board) {
  board[0] = '_';
  std::memcpy(board.data() + 1, kStartPosition.data(), 64);
  board[65] = '\0';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

ChessModel::ChessModel() {
  PutStartPlacement(board_);
  // Room for the usual game length; longer games grow the record.
  history_.resize(258);
}

ChessModel::~ChessModel() = default;

void ChessModel::StopThinkingHook(bool beforeMove) {
  if (thinking_) {
    if (beforeMove) thinking_->StopThinkingBeforeMove();
    else thinking_->StopThinking();
  }
  // Set after the hook has returned, and also when no thinking control is attached.
  halted_ = true;
}

std::string ChessModel::Position() const { return std::string(board_.data() + 1); }

void ChessModel::SetPosition(std::string_view text) {
  StopThinkingHook();
  std::fill(board_.begin(), board_.end(), ' ');
  board_[65] = '\0';
  const std::size_t n = std::min<std::size_t>(text.size(), 64);
  // A character outside the alphabet leaves its own square blank and does not shift the rest; a
  // short text leaves the remaining squares blank.
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\0') break;
    if (kPositionAlphabet.find(c) != std::string_view::npos) board_[i + 1] = c;
  }
  // Comes after the loop because the loop has already put letters of these words on the board: the
  // first 'n' of "init" lands on b8.
  if (EqualsIgnoringCase(text, "init") || EqualsIgnoringCase(text, "newgame")) PutStartPlacement(board_);
  ForgetRepetition();
  if (view_) view_->Paint();
}

void ChessModel::SetWhiteToMove(bool value) {
  StopThinkingHook();
  whiteToMove_ = value;
  ForgetRepetition();
}

void ChessModel::SetEnPassant(Square value) {
  const int o = Ord(value);
  // None is refused too, so this setter cannot clear the square; ResetGame does that.
  if (!((o >= Ord(Square::A6) && o <= Ord(Square::H6)) || (o >= Ord(Square::A3) && o <= Ord(Square::H3)))) return;
  StopThinkingHook();
  enPassant_ = value;
}

int ChessModel::PieceColor(Square s) const {
  const char c = board_[Ord(s)];
  if (IsWhitePiece(c)) return 1;
  if (IsBlackPiece(c)) return 0;
  return -1;
}

void ChessModel::ResetGame() {
  StopThinkingHook();
  PutStartPlacement(board_);
  whiteToMove_ = true;
  currentMove_ = 1;
  // history_ keeps its old entries. With first and last naming the same entry, GotoMove refuses to
  // move into them.
  firstMove_ = 1;
  firstWhite_ = true;
  lastMove_ = 1;
  lastWhite_ = true;
  enPassant_ = Square::None;
  castlingAllowed_ = CastleSet::All();
  ForgetRepetition();
}

void ChessModel::NewGame() {
  ResetGame();
  if (view_) view_->Paint();
}

int ChessModel::Material(bool white) const {
  int sum = 0;
  for (int i = 1; i <= 64; ++i) {
    const char c = board_[i];
    if (white ? !IsWhitePiece(c) : !IsBlackPiece(c)) continue;
    // Two knights sum to 4, while a bishop with a knight reaches 5, the same as a lone pawn, rook
    // or queen. Kings add nothing.
    switch (std::tolower(static_cast<unsigned char>(c))) {
      case 'b': sum += 3; break;
      case 'n': sum += 2; break;
      case 'p':
      case 'r':
      case 'q': sum += 5; break;
      default: break;
    }
  }
  return sum;
}

}  // namespace tabulim
