// Move legality one pair of squares at a time, and the king-attack tests.
#include "board/model/chess_model.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace tabulim {

namespace {

bool OnBoard(Square s) { return Ord(s) >= 1 && Ord(s) <= 64; }

}  // namespace

// Adds the freeze to the rules. Code that must judge a position in spite of a freeze calls
// IsLegalByRules instead.
bool ChessModel::IsLegalMove(Square oldSq, Square newSq) const {
  if (!OnBoard(oldSq) || !OnBoard(newSq)) return false;
  if (Frozen()) return false;
  return IsLegalByRules(oldSq, newSq);
}

// Narrows down in steps: the right side to move, no piece of its own on the target, the piece's
// own pattern, and last the safety of the mover's king. KnightMoveOk and KingMoveOk don't look for
// a friendly piece on the target, so they depend on the earlier tests.
bool ChessModel::IsLegalByRules(Square oldSq, Square newSq) const {
  if (!OnBoard(oldSq) || !OnBoard(newSq)) return false;
  const int color = PieceColor(oldSq);
  if (color != (whiteToMove_ ? 1 : 0)) return false;
  if (PieceColor(newSq) == color) return false;
  bool ok = true;
  switch (std::tolower(static_cast<unsigned char>(board_[Ord(oldSq)]))) {
    case 'p': ok = PawnMoveOk(oldSq, newSq); break;
    case 'n': ok = KnightMoveOk(oldSq, newSq); break;
    case 'b': ok = BishopMoveOk(oldSq, newSq); break;
    case 'r': ok = RookMoveOk(oldSq, newSq); break;
    case 'q': ok = QueenMoveOk(oldSq, newSq); break;
    case 'k': ok = KingMoveOk(oldSq, newSq); break;
    default: break;
  }
  if (!ok) return false;
  // The king test plays the move on a copy of the cells, so one call covers a pinned piece, a king
  // stepping into attack and a check left unanswered.
  return color == 1 ? !WhiteKingAttacked(oldSq, newSq) : !BlackKingAttacked(oldSq, newSq);
}

bool ChessModel::HasLegalMove() const { return !Frozen() && HasLegalMoveByRules(); }

// Offers each legal pair of the side to move to `found` and stops at the first one for which it
// returns true. A callback that returns false therefore sees them all.
template <class Found>
bool ChessModel::FindLegalPair(Found&& found) const {
  const int side = whiteToMove_ ? 1 : 0;
  for (int o = 1; o <= 64; ++o) {
    const auto from = static_cast<Square>(o);
    if (PieceColor(from) != side) continue;
    for (int n = 1; n <= 64; ++n) {
      const auto to = static_cast<Square>(n);
      if (IsLegalByRules(from, to) && found(from, to)) return true;
    }
  }
  return false;
}

bool ChessModel::HasLegalMoveByRules() const {
  return FindLegalPair([](Square, Square) { return true; });
}

std::vector<LegalMove> ChessModel::LegalMoves() const {
  std::vector<LegalMove> moves;
  if (Frozen()) return moves;
  FindLegalPair([&](Square from, Square to) {
    const char c = board_[Ord(from)];
    // A pawn reaching the last rank yields four entries, one for each piece it may become, in
    // lower case for both colours. A pawn on E7 that can go to E8 or take on D8 gives eight.
    if ((c == 'P' && RankOf(to) == 8) || (c == 'p' && RankOf(to) == 1)) {
      for (char piece : {'q', 'r', 'b', 'n'}) moves.push_back({from, to, piece});
    } else {
      moves.push_back({from, to, '\0'});
    }
    return false;
  });
  return moves;
}

// One rank forward is handled first: straight ahead needs an empty square, a neighbouring file
// needs an enemy piece or the en passant square. The rest is the double step from the home rank.
bool ChessModel::PawnMoveOk(Square oldSq, Square newSq) const {
  const bool white = PieceColor(oldSq) == 1;
  const int dir = white ? 1 : -1;
  const int df = std::abs(FileOf(newSq) - FileOf(oldSq));
  const char target = board_[Ord(newSq)];
  if (RankOf(newSq) == RankOf(oldSq) + dir) {
    if (df == 0) return target == ' ';
    if (df == 1) {
      const bool enemy = white ? IsBlackPiece(target) : IsWhitePiece(target);
      return enemy || newSq == enPassant_;
    }
    return false;
  }
  const int from = white ? 2 : 7;
  const int to = white ? 4 : 5;
  // Halving the sum of the two ordinals gives the square jumped over: E3 for E2 to E4.
  return RankOf(oldSq) == from && RankOf(newSq) == to && df == 0 && target == ' ' &&
         board_[(Ord(oldSq) + Ord(newSq)) / 2] == ' ';
}

bool ChessModel::KnightMoveOk(Square oldSq, Square newSq) const {
  const int df = std::abs(FileOf(newSq) - FileOf(oldSq));
  const int dr = std::abs(RankOf(newSq) - RankOf(oldSq));
  return (df == 2 && dr == 1) || (df == 1 && dr == 2);
}

// Only the ray that leads to the new square can pass, so walk that one alone.
bool ChessModel::SlideOk(Square oldSq, Square newSq, bool diagonal) const {
  const int df = FileOf(newSq) - FileOf(oldSq);
  const int dr = RankOf(newSq) - RankOf(oldSq);
  if (df == 0 && dr == 0) return false;
  // The walk below ends only on meeting a piece or newSq, so squares that share no suitable line
  // have to be turned away here.
  if (diagonal ? std::abs(df) != std::abs(dr) : (df != 0 && dr != 0)) return false;
  // Each step is the sign of the distance: -1, 0 or 1. From A1 to D4 both are 1, so the loop looks
  // at B2 and C3 and stops at D4.
  const int fs = (df > 0) - (df < 0);
  const int rs = (dr > 0) - (dr < 0);
  int f = FileOf(oldSq) + fs;
  int r = RankOf(oldSq) + rs;
  for (Square s = SquareAt(f, r); s != newSq; s = SquareAt(f += fs, r += rs))
    if (board_[Ord(s)] != ' ') return false;
  return board_[Ord(newSq)] == ' ' || PieceColor(newSq) != PieceColor(oldSq);
}

bool ChessModel::BishopMoveOk(Square oldSq, Square newSq) const { return SlideOk(oldSq, newSq, true); }
bool ChessModel::RookMoveOk(Square oldSq, Square newSq) const { return SlideOk(oldSq, newSq, false); }
bool ChessModel::QueenMoveOk(Square oldSq, Square newSq) const {
  return BishopMoveOk(oldSq, newSq) || RookMoveOk(oldSq, newSq);
}

// A single step is accepted even onto an attacked square, since IsLegalByRules tests the king
// afterwards. Anything longer has to match a row of the castling table.
bool ChessModel::KingMoveOk(Square oldSq, Square newSq) const {
  const int df = std::abs(FileOf(newSq) - FileOf(oldSq));
  const int dr = std::abs(RankOf(newSq) - RankOf(oldSq));
  if (df <= 1 && dr <= 1) return true;

  struct Castling {
    Square from, to;
    CanStillCastle right;
    char king;
    Square rookSq;
    char rook;
    // The king side has two squares between king and rook, so None fills the third place and is
    // skipped.
    Square empty[3];
    Square passes;  // the square between the king's two squares
  };
  using S = Square;
  static constexpr Castling kCastlings[] = {
      {S::E1, S::G1, CanStillCastle::WhiteKingSide, 'K', S::H1, 'R', {S::F1, S::G1, S::None}, S::F1},
      {S::E1, S::C1, CanStillCastle::WhiteQueenSide, 'K', S::A1, 'R', {S::B1, S::C1, S::D1}, S::D1},
      {S::E8, S::G8, CanStillCastle::BlackKingSide, 'k', S::H8, 'r', {S::F8, S::G8, S::None}, S::F8},
      {S::E8, S::C8, CanStillCastle::BlackQueenSide, 'k', S::A8, 'r', {S::B8, S::C8, S::D8}, S::D8},
  };
  for (const Castling& c : kCastlings) {
    if (oldSq != c.from || newSq != c.to) continue;
    if (!castlingAllowed_.Contains(c.right)) return false;
    // Only a king castles; a stray piece of the other colour on its square never does.
    if (board_[Ord(c.from)] != c.king || board_[Ord(c.rookSq)] != c.rook) return false;
    for (Square e : c.empty)
      if (e != Square::None && board_[Ord(e)] != ' ') return false;
    const bool white = c.king == 'K';
    // Castling out of, through or into check is refused. Equal squares test the king where it
    // stands, the other calls where it passes and lands. For E1 to C1 that is E1, D1 and C1, while
    // B1 need only be empty.
    return !KingAttacked(white, c.from, c.from) && !KingAttacked(white, c.from, c.passes) &&
           !KingAttacked(white, c.from, c.to);
  }
  return false;
}

// Finds the pawn an en passant capture removes, which isn't on the target square: white from E5 to
// D6 takes the pawn on D5. The mover is read from oldSq, so ask before the cells change.
Square ChessModel::EnPassantVictim(Square oldSq, Square newSq) const {
  if (newSq != enPassant_ || enPassant_ == Square::None || FileOf(oldSq) == FileOf(newSq)) return Square::None;
  if (board_[Ord(newSq)] != ' ') return Square::None;
  const char mover = board_[Ord(oldSq)];
  if (mover == 'P' && RankOf(newSq) == 6) {
    const Square victim = SquareAt(FileOf(newSq), 5);
    return board_[Ord(victim)] == 'p' ? victim : Square::None;
  }
  if (mover == 'p' && RankOf(newSq) == 3) {
    const Square victim = SquareAt(FileOf(newSq), 4);
    return board_[Ord(victim)] == 'P' ? victim : Square::None;
  }
  return Square::None;
}

bool ChessModel::WhiteKingAttacked(Square oldSq, Square newSq) const { return KingAttacked(true, oldSq, newSq); }
bool ChessModel::BlackKingAttacked(Square oldSq, Square newSq) const { return KingAttacked(false, oldSq, newSq); }

// Tells whether the king would be attacked after the move, leaving board_ alone. With equal
// squares the position is judged as it stands, which PerformMove uses once the move is on the
// board.
bool ChessModel::KingAttacked(bool whiteKing, Square oldSq, Square newSq) const {
  std::array<char, 66> cells = board_;
  cells[0] = ' ';
  if (OnBoard(oldSq) && OnBoard(newSq) && oldSq != newSq) {
    // An en passant capture also takes the passed pawn off, so a pin along the rank counts.
    const Square victim = EnPassantVictim(oldSq, newSq);
    if (victim != Square::None) cells[Ord(victim)] = ' ';
    cells[Ord(newSq)] = cells[Ord(oldSq)];
    cells[Ord(oldSq)] = ' ';
  }

  const char king = whiteKing ? 'K' : 'k';
  int at = 0;
  for (int i = 1; i <= 64; ++i)
    if (cells[i] == king) {
      at = i;
      break;
    }
  if (at == 0) return !whiteKing;  // a missing white king is never attacked, a missing black one always

  const char pawn = whiteKing ? 'p' : 'P';
  const char knight = whiteKing ? 'n' : 'N';
  const char bishop = whiteKing ? 'b' : 'B';
  const char rook = whiteKing ? 'r' : 'R';
  const char queen = whiteKing ? 'q' : 'Q';
  const char otherKing = whiteKing ? 'k' : 'K';
  const int f = FileOf(static_cast<Square>(at));
  const int r = RankOf(static_cast<Square>(at));
  auto cell = [&](int file, int rank) { return cells[Ord(SquareAt(file, rank))]; };

  // Black pawns capture down the board, so a white king on E4 is hit from D5 and F5; for a black
  // king the rank lies below.
  const int pr = whiteKing ? r + 1 : r - 1;
  if (cell(f - 1, pr) == pawn || cell(f + 1, pr) == pawn) return true;

  static constexpr int kKnight[8][2] = {{2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
  for (const auto& d : kKnight)
    if (cell(f + d[0], r + d[1]) == knight) return true;

  // The first piece met on the ray settles the matter, since it shields the king from whatever is
  // behind it. The enemy king counts only on the adjacent square.
  auto ray = [&](int fs, int rs, char slider) {
    for (int k = 1; k <= 7; ++k) {
      const Square s = SquareAt(f + k * fs, r + k * rs);
      if (s == Square::None) return false;
      const char c = cells[Ord(s)];
      if (c == ' ') continue;
      return c == slider || c == queen || (c == otherKing && k == 1);
    }
    return false;
  };
  static constexpr int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  for (const auto& d : kDiagonal)
    if (ray(d[0], d[1], bishop)) return true;
  static constexpr int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& d : kStraight)
    if (ray(d[0], d[1], rook)) return true;
  return false;
}

}  // namespace tabulim
