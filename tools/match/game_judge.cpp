/*
 * Referees a game move by move: a move's text is matched against the model's legal moves, written
 * in algebraic notation, played on the model and then tested for an ending. Play drives this, and
 * the helpers read the same model, so it matters whether they run before or after the move is
 * made. The count of positions seen and the half-move clock carry over between moves. The first
 * ending found is kept and stops further play.
 */
#include "game_judge.h"

#include "board/model/fen.h"
#include "board/uci/uci_moves.h"

#include <cctype>
#include <vector>

namespace tabulim {

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char FileLetter(Square s) { return static_cast<char>('a' + FileOf(s) - 1); }
char RankDigit(Square s) { return static_cast<char>('0' + RankOf(s)); }

bool SideInCheck(const ChessModel& m) {
  return m.WhiteToMove() ? m.WhiteKingAttacked(Square::None, Square::None)
                         : m.BlackKingAttacked(Square::None, Square::None);
}

// Needs the position before the move, since it reads the moving piece and the target square from
// the board. Play adds the check or mate mark, known once the move is made.
std::string San(const ChessModel& m, const LegalMove& move) {
  const char piece = Upper(m.PieceAt(move.from));
  // A pawn that changes file captures even when its target square is empty: that is en passant.
  const bool capture = m.PieceAt(move.to) != ' ' || (piece == 'P' && FileOf(move.from) != FileOf(move.to));
  if (piece == 'K' && std::abs(FileOf(move.to) - FileOf(move.from)) == 2) return FileOf(move.to) == 7 ? "O-O" : "O-O-O";
  std::string san;
  if (piece == 'P') {
    if (capture) san += FileLetter(move.from);
  } else {
    san += piece;
    bool ambiguous = false, sameFile = false, sameRank = false;
    for (const LegalMove& other : m.LegalMoves()) {
      if (other.to != move.to || other.from == move.from || Upper(m.PieceAt(other.from)) != piece) continue;
      ambiguous = true;
      sameFile |= FileOf(other.from) == FileOf(move.from);
      sameRank |= RankOf(other.from) == RankOf(move.from);
    }
    if (ambiguous) {
      // The file is preferred: knights on b1 and f3 going to d2 give Nbd2. Rooks on a1 and a5
      // going to a3 share the file, so the rank decides: R1a3.
      if (!sameFile) san += FileLetter(move.from);
      else if (!sameRank) san += RankDigit(move.from);
      else san += std::string{FileLetter(move.from), RankDigit(move.from)};
    }
  }
  if (capture) san += 'x';
  san += std::string{FileLetter(move.to), RankDigit(move.to)};
  if (move.promotion != '\0') san += std::string{'=', Upper(move.promotion)};
  return san;
}

}  // namespace

std::string_view ResultText(GameEnd end) {
  switch (end) {
    case GameEnd::None: return "*";
    case GameEnd::WhiteMates: return "1-0";
    case GameEnd::BlackMates: return "0-1";
    default: return "1/2-1/2";
  }
}

std::string_view EndText(GameEnd end) {
  switch (end) {
    case GameEnd::None: return "";
    case GameEnd::WhiteMates: return "White mates";
    case GameEnd::BlackMates: return "Black mates";
    case GameEnd::Stalemate: return "Stalemate";
    case GameEnd::Repetition: return "Threefold repetition";
    case GameEnd::FiftyMoves: return "Fifty-move rule";
    case GameEnd::DeadPosition: return "No mate possible";
  }
  return "";
}

GameJudge::GameJudge() {
  model_.SetRepetitionFreeze(false);
  seen_[PositionKey()] = 1;
}

GameJudge::GameJudge(const FenPosition& start) : fiftyClock_(start.halfMoveClock) {
  LoadFen(model_, start);
  model_.SetRepetitionFreeze(false);
  // The starting position is its own first occurrence, so two returns to it make three.
  seen_[PositionKey()] = 1;
}

// Placement, side, castling rights, and the en passant square only when a capture
// onto it is legal: what makes two positions the same for a repetition.
std::string GameJudge::PositionKey() const {
  std::string key =
      model_.Position() + (model_.WhiteToMove() ? 'w' : 'b') + static_cast<char>('A' + model_.CastlingAllowed().Bits());
  const Square ep = model_.EnPassant();
  if (ep != Square::None) {
    for (const LegalMove& m : model_.LegalMoves()) {
      if (m.to == ep && Upper(model_.PieceAt(m.from)) == 'P' && FileOf(m.from) != FileOf(m.to)) {
        key += FileLetter(ep);
        break;
      }
    }
  }
  return key;
}

// Bare kings, a king and one minor piece against a king, or kings and bishops all on
// squares of one colour.
bool GameJudge::NoMatePossible() const {
  int knights = 0, bishops = 0, others = 0;
  int bishopColours = 0;  // bit 0 light, bit 1 dark
  for (int o = 1; o <= 64; ++o) {
    const auto s = static_cast<Square>(o);
    switch (Upper(model_.PieceAt(s))) {
      case ' ':
      case 'K': break;
      case 'N': ++knights; break;
      case 'B':
        ++bishops;
        // a1 gives 1 + 1, even, so dark; f1 gives 6 + 1, odd, so light.
        bishopColours |= (FileOf(s) + RankOf(s)) % 2 == 0 ? 2 : 1;
        break;
      default: ++others; break;
    }
  }
  if (others > 0) return false;
  if (knights + bishops <= 1) return true;
  return knights == 0 && bishopColours != 3;
}

std::optional<std::string> GameJudge::Play(std::string_view uciMove) {
  if (end_ != GameEnd::None) return std::nullopt;
  const auto move = FindUciMove(model_, uciMove);
  if (!move) return std::nullopt;
  std::string san = San(model_, *move);
  // Read before the move is made, while both squares still hold their old contents. En passant
  // needs no case of its own, being a pawn move.
  const bool resets = Upper(model_.PieceAt(move->from)) == 'P' || model_.PieceAt(move->to) != ' ';
  const bool whiteMoved = model_.WhiteToMove();
  PlayLegalMove(model_, *move);
  fiftyClock_ = resets ? 0 : fiftyClock_ + 1;
  const bool check = SideInCheck(model_);
  // Mate and stalemate are tested first, so a mating move wins even when it brings the clock to
  // 100 half-moves.
  if (!model_.HasLegalMove()) {
    end_ = check ? (whiteMoved ? GameEnd::WhiteMates : GameEnd::BlackMates) : GameEnd::Stalemate;
  } else if (++seen_[PositionKey()] >= 3) {
    end_ = GameEnd::Repetition;
  } else if (fiftyClock_ >= 100) {
    end_ = GameEnd::FiftyMoves;
  } else if (NoMatePossible()) {
    end_ = GameEnd::DeadPosition;
  }
  // A checking move that ends the game as a draw still gets '+'.
  if (check) san += (end_ == GameEnd::WhiteMates || end_ == GameEnd::BlackMates) ? '#' : '+';
  return san;
}

}  // namespace tabulim
