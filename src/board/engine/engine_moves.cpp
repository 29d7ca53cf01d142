// Move generation, making and taking back moves, attack tests.
#include "board/engine/engine.h"

#include <bit>

namespace tabulim {
namespace {

// DoMove ANDs the rights with the entries of both end squares, so a king or rook leaving home, or
// a rook taken there, loses the matching bits: 1 and 2 are White's king and queen side, 4 and 8
// Black's. A rook going from h1 to take on h8 leaves 14 & 11 = 10, the two queen-side rights.
constexpr int kCastleMask[64] = {
    7,  15, 15, 15, 3,  15, 15, 11,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    13, 15, 15, 15, 12, 15, 15, 14,
};

// Indexes into the eight line directions (-11, -10, -9, -1, 1, 9, 10, 11) in
// each kind's own direction order.
constexpr int kBishopLines[4] = {0, 2, 5, 7};
constexpr int kRookLines[4] = {1, 3, 4, 6};
constexpr int kQueenLines[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// Squares count from a8 = 0 along each rank down to h1 = 63, so a white pawn advances by
// subtracting 8.
constexpr int kA8 = 0, kC8 = 2, kD8 = 3, kE8 = 4, kF8 = 5, kG8 = 6, kH8 = 7, kB8 = 1;
constexpr int kA1 = 56, kB1 = 57, kC1 = 58, kD1 = 59, kE1 = 60, kF1 = 61, kG1 = 62, kH1 = 63;

}  // namespace

// --- Board bookkeeping ---

template <bool kScored>
inline void Engine::Put(int square, int colour, int kind) {
  colour_[square] = static_cast<std::uint8_t>(colour);
  piece_[square] = static_cast<std::uint8_t>(kind);
  const std::uint64_t bit = std::uint64_t{1} << square;
  occupied_[colour] |= bit;
  pieces_[colour][kind] |= bit;
  // Material and the pawn flag follow the board here. UndoMove uses the unscored form because it
  // copies both back from its record.
  if (kScored) {
    material_[colour] += score_[colour][kind][square];
    if (kind == kPawn) pawnTermValid_ = false;
  }
}

// The square must be occupied, because the colour and kind read from it index the piece sets.
template <bool kScored>
inline void Engine::Remove(int square) {
  const int colour = colour_[square];
  const int kind = piece_[square];
  colour_[square] = kEmpty;
  piece_[square] = kEmpty;
  const std::uint64_t bit = std::uint64_t{1} << square;
  occupied_[colour] &= ~bit;
  pieces_[colour][kind] &= ~bit;
  if (kScored) {
    material_[colour] -= score_[colour][kind][square];
    if (kind == kPawn) pawnTermValid_ = false;
  }
}

// The target must be empty: flipping both bits moves the piece within its own sets, but an
// opposing piece left on the target would stay in its sets after the board arrays had forgotten
// it.
template <bool kScored>
inline void Engine::Shift(int from, int to) {
  const int colour = colour_[from];
  const int kind = piece_[from];
  colour_[to] = static_cast<std::uint8_t>(colour);
  piece_[to] = static_cast<std::uint8_t>(kind);
  colour_[from] = kEmpty;
  piece_[from] = kEmpty;
  const std::uint64_t bits = (std::uint64_t{1} << from) | (std::uint64_t{1} << to);
  occupied_[colour] ^= bits;
  pieces_[colour][kind] ^= bits;
  if (kScored) {
    material_[colour] += score_[colour][kind][to] - score_[colour][kind][from];
    if (kind == kPawn) pawnTermValid_ = false;
  }
}

// Scans the board arrays rather than the piece sets, so it does not depend on RebuildIncremental
// having filled them. Returns the lowest such square, or -1 without a king.
int Engine::FirstKing(int colour) const {
  for (int n = 0; n < 64; ++n)
    if (colour_[n] == colour && piece_[n] == kKing) return n;
  return -1;
}

// Derives the piece sets and material from the board arrays by emptying the board and putting each
// piece back. The score tables must be built first, since Put adds their values to material_.
void Engine::RebuildIncremental() {
  std::uint8_t colours[64], pieces[64];
  for (int n = 0; n < 64; ++n) {
    colours[n] = colour_[n];
    pieces[n] = piece_[n];
    colour_[n] = piece_[n] = kEmpty;
  }
  occupied_[0] = occupied_[1] = 0;
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < 6; ++k) pieces_[c][k] = 0;
    material_[c] = 0;
  }
  // Cleared here as well as in Put, because a board without pawns never reaches that line.
  pawnTermValid_ = false;
  for (int n = 0; n < 64; ++n)
    if (colours[n] != kEmpty) Put(n, colours[n], pieces[n]);
}

// --- Generation ---

void Engine::AddPromotions(int& end, int origin, int destination, int flags) {
  // The score rises with the piece code, so the queen comes out highest. A promotion that also
  // takes a piece scores the same as a plain one.
  for (int code = kKnight; code <= kQueen; ++code) {
    if (end >= kMoveStackSize) {
      stackOverflow_ = true;
      return;
    }
    moves_[end] = engine_move::Pack(origin, destination, code, flags | engine_move::kPromotion);
    scores_[end] = 1000000 + 10 * code;
    ++end;
  }
}

// A pawn move onto the last rank is turned into one move per promotion piece. On a full stack the
// move is dropped and the flag raised, so the list stays inside its arrays.
inline void Engine::AddMove(int& end, int origin, int destination, int flags) {
  if ((flags & engine_move::kPawnMove) && (side_ == kWhite ? destination <= 7 : destination >= 56)) {
    AddPromotions(end, origin, destination, flags);
    return;
  }
  if (end >= kMoveStackSize) {
    stackOverflow_ = true;
    return;
  }
  moves_[end] = engine_move::Pack(origin, destination, 0, flags);
  // For an ordinary capture the victim weighs ten times the taker, so the victim decides and the
  // cheaper taker breaks ties: a pawn (0) taking a queen (4) gets 1000040, a queen taking a pawn
  // 999996.
  scores_[end] = (flags & engine_move::kCapture) ? 1000000 + 10 * piece_[destination] - piece_[origin]
                                                 : history_[origin][destination];
  ++end;
}

// AddMove without the pawn test, with the flags fixed at compile time: 1 for a capture, 0 for a
// quiet move.
template <int kFlags>
inline void Engine::AddPieceMove(int& end, int origin, int destination) {
  if (end >= kMoveStackSize) {
    stackOverflow_ = true;
    return;
  }
  moves_[end] = engine_move::Pack(origin, destination, 0, kFlags);
  scores_[end] = kFlags ? 1000000 + 10 * piece_[destination] - piece_[origin] : history_[origin][destination];
  ++end;
}

// Appends the side's moves to the shared stack from first_[ply_] and records the end as the start
// of the next ply. The moves may still leave the king attacked; DoMove finds that out and refuses
// them.
template <bool kCapturesOnly>
void Engine::Generate() {
  int end = first_[ply_];
  lastPicked_[ply_] = -1;
  const int side = side_;
  const int opponent = opponent_;
  std::uint64_t own = occupied_[side];
  const std::uint64_t all = occupied_[kWhite] | occupied_[kBlack];
  // Pawns with a capture or a step onto the last rank.
  std::uint64_t busyPawns = ~std::uint64_t{0};
  if (kCapturesOnly) {
    constexpr std::uint64_t kFileA = 0x0101010101010101ull, kFileH = kFileA << 7;
    const std::uint64_t targets = occupied_[opponent];
    // Works back from each target to the pawns that could take it. A black piece on d5 (27) marks
    // e4 (36) and c4 (34); masking out file h or a first stops a shift from wrapping round the
    // board edge.
    if (side == kWhite) busyPawns = (targets & ~kFileH) << 9 | (targets & ~kFileA) << 7 | (~all & 0xFFull) << 8;
    else busyPawns = (targets & ~kFileH) >> 7 | (targets & ~kFileA) >> 9 | (~all & (0xFFull << 56)) >> 8;
    // Drops just the pawns with nothing to do in this mode; the other pieces stay in the set.
    own &= ~pieces_[side][kPawn] | busyPawns;
  }
  while (own) {
    const int n = std::countr_zero(own);
    own &= own - 1;
    const int kind = piece_[n];
    if (kind == kPawn) {
      const int file = n % 8;
      if (side == kWhite) {
        if (n < 8) continue;  // on its last rank: nowhere to go
        if (file != 0 && colour_[n - 9] == kBlack) AddMove(end, n, n - 9, 17);
        if (file != 7 && colour_[n - 7] == kBlack) AddMove(end, n, n - 7, 17);
        if (colour_[n - 8] == kEmpty) {
          if (!kCapturesOnly) {
            AddMove(end, n, n - 8, 16);
            // The square passed over is known to be empty from the test above, so only the landing
            // square is left to check.
            if (n >= 48 && colour_[n - 16] == kEmpty) AddMove(end, n, n - 16, 24);
          } else if (n <= 15) {
            AddMove(end, n, n - 8, 16);
          }
        }
      } else {
        if (n >= 56) continue;
        if (file != 0 && colour_[n + 7] == kWhite) AddMove(end, n, n + 7, 17);
        if (file != 7 && colour_[n + 9] == kWhite) AddMove(end, n, n + 9, 17);
        if (colour_[n + 8] == kEmpty) {
          if (!kCapturesOnly) {
            AddMove(end, n, n + 8, 16);
            if (n <= 15 && colour_[n + 16] == kEmpty) AddMove(end, n, n + 16, 24);
          } else if (n >= 48) {
            AddMove(end, n, n + 8, 16);
          }
        }
      }
      continue;
    }
    if (kind == kKnight || kind == kKing) {
      // The steps run in rising square order, so the set's bits are the walk.
      const std::uint64_t opponents = occupied_[opponent];
      std::uint64_t targets =
          (kind == kKnight ? knightMask_[n] : kingMask_[n]) & (kCapturesOnly ? opponents : ~occupied_[side]);
      while (targets) {
        const int to = std::countr_zero(targets);
        targets &= targets - 1;
        if ((opponents >> to) & 1) AddPieceMove<1>(end, n, to);
        else AddPieceMove<0>(end, n, to);
      }
      continue;
    }
    // If no opposing piece stands on the lines even of an empty board, there is nothing to take
    // and the line walk can be skipped.
    if (kCapturesOnly) {
      const std::uint64_t lines = kind == kBishop ? diagonalMask_[n]
                                  : kind == kRook ? straightMask_[n]
                                                  : diagonalMask_[n] | straightMask_[n];
      if (!(lines & occupied_[opponent])) continue;
    }
    const int* lines = kind == kBishop ? kBishopLines : kind == kRook ? kRookLines : kQueenLines;
    const int lineCount = kind == kQueen ? 8 : 4;
    for (int l = 0; l < lineCount; ++l) {
      const int d = lines[l];
      if (kCapturesOnly) {
        // Only the first piece on the line matters; lines 0 to 3 run towards a8.
        const std::uint64_t blockers = rayMask_[n][d] & all;
        if (!blockers) continue;
        const int to = d < 4 ? 63 - std::countl_zero(blockers) : std::countr_zero(blockers);
        if (colour_[to] == opponent) AddPieceMove<1>(end, n, to);
        continue;
      }
      // Quiet moves up to the first piece on the line, then that piece if it can be taken.
      const std::uint8_t* ray = ray_[n][d];
      const std::uint64_t blockers = rayMask_[n][d] & all;
      int length = rayLength_[n][d];
      int to = -1;
      if (blockers) {
        to = d < 4 ? 63 - std::countl_zero(blockers) : std::countr_zero(blockers);
        // The blocker's index on the ray equals the number of empty squares before it. For a rook
        // on a1 with a piece on a4 the index is 2, giving the quiet moves a2 and a3.
        length = rayIndex_[n][to];
      }
      if (end + length <= kMoveStackSize) {
        // Room for the whole walk: no test per square.
        for (int i = 0; i < length; ++i) {
          moves_[end + i] = engine_move::Pack(n, ray[i], 0, 0);
          scores_[end + i] = history_[n][ray[i]];
        }
        end += length;
      } else {
        // Near the end of the stack each move goes through the tested path, which keeps what fits
        // and raises the overflow flag.
        for (int i = 0; i < length; ++i) AddPieceMove<0>(end, n, ray[i]);
      }
      if (to >= 0 && colour_[to] == opponent) AddPieceMove<1>(end, n, to);
    }
  }
  // Only the rights are looked at here. Whether the squares are empty and unattacked is tested in
  // DoMove, so that work is spent only on castling moves that are actually tried.
  if (!kCapturesOnly) {
    if (side == kWhite) {
      if (castling_ & 1) AddMove(end, kE1, kG1, 2);
      if (castling_ & 2) AddMove(end, kE1, kC1, 2);
    } else {
      if (castling_ & 4) AddMove(end, kE8, kG8, 2);
      if (castling_ & 8) AddMove(end, kE8, kC8, 2);
    }
  }
  const int e = enPassant_;
  // The square is set after every double step, whether or not a pawn can use it, so the taker is
  // looked for here. With d6 (19) a white pawn must stand on c5 (26) or e5 (28); the file tests
  // prevent wrapping.
  if (e >= 0) {
    const int file = e % 8;
    if (side == kWhite) {
      if (file != 0 && e + 7 < 64 && colour_[e + 7] == kWhite && piece_[e + 7] == kPawn) AddMove(end, e + 7, e, 21);
      if (file != 7 && e + 9 < 64 && colour_[e + 9] == kWhite && piece_[e + 9] == kPawn) AddMove(end, e + 9, e, 21);
    } else {
      if (file != 0 && e - 9 >= 0 && colour_[e - 9] == kBlack && piece_[e - 9] == kPawn) AddMove(end, e - 9, e, 21);
      if (file != 7 && e - 7 >= 0 && colour_[e - 7] == kBlack && piece_[e - 7] == kPawn) AddMove(end, e - 7, e, 21);
    }
  }
  // Closes this ply's list, and must be written even when no move was added, since the next ply
  // starts here.
  first_[ply_ + 1] = end;
}

void Engine::GenerateMoves() { Generate<false>(); }
void Engine::GenerateCaptures() { Generate<true>(); }

// --- Attacks ---

bool Engine::SquareAttacked(int square, int by) const {
  // Looked at from the square outward; the same answer as walking every piece of `by`.
  const std::uint64_t* p = pieces_[by];
  if ((pawnAttackers_[by][square] & p[kPawn]) || (knightMask_[square] & p[kKnight]) || (kingMask_[square] & p[kKing]))
    return true;
  const std::uint64_t all = occupied_[kWhite] | occupied_[kBlack];
  const std::uint64_t diagonal = p[kBishop] | p[kQueen];
  // The empty-board mask is a cheap first test; the rays are scanned only if a matching slider
  // shares a diagonal with the square.
  if (diagonal & diagonalMask_[square]) {
    // Lines 0 and 2 run towards a8 (the nearest blocker is the highest square),
    // lines 5 and 7 towards h1.
    for (int d : {0, 2}) {
      const std::uint64_t blockers = rayMask_[square][d] & all;
      if (blockers && ((diagonal >> (63 - std::countl_zero(blockers))) & 1)) return true;
    }
    for (int d : {5, 7}) {
      const std::uint64_t blockers = rayMask_[square][d] & all;
      if (blockers && ((diagonal >> std::countr_zero(blockers)) & 1)) return true;
    }
  }
  const std::uint64_t straight = p[kRook] | p[kQueen];
  if (straight & straightMask_[square]) {
    for (int d : {1, 3}) {
      const std::uint64_t blockers = rayMask_[square][d] & all;
      if (blockers && ((straight >> (63 - std::countl_zero(blockers))) & 1)) return true;
    }
    for (int d : {4, 6}) {
      const std::uint64_t blockers = rayMask_[square][d] & all;
      if (blockers && ((straight >> std::countr_zero(blockers)) & 1)) return true;
    }
  }
  return false;
}

// Returns the squares where a move by a piece other than the king can end a check: the checker
// itself or a square between it and the king. Without a check or a king that is the whole board.
// King steps are outside its scope, and so is en passant, which can take a checking pawn while
// landing elsewhere.
std::uint64_t Engine::EvasionTargets() const {
  const std::uint64_t kings = pieces_[side_][kKing];
  if (!kings) return ~std::uint64_t{0};
  const int king = std::countr_zero(kings);
  const std::uint64_t* p = pieces_[opponent_];
  const std::uint64_t near =
      (pawnAttackers_[opponent_][king] & p[kPawn]) | (knightMask_[king] & p[kKnight]) | (kingMask_[king] & p[kKing]);
  // Two checkers that do not slide cannot both be taken by one move.
  std::uint64_t targets = near == 0 ? ~std::uint64_t{0} : (near & (near - 1)) ? 0 : near;
  const std::uint64_t all = occupied_[kWhite] | occupied_[kBlack];
  const std::uint64_t diagonal = p[kBishop] | p[kQueen];
  const std::uint64_t straight = p[kRook] | p[kQueen];
  for (int d = 0; d < 8; ++d) {
    const std::uint64_t blockers = rayMask_[king][d] & all;
    if (!blockers) continue;
    // Lines 0 to 3 run towards a8: the nearest piece is the highest square.
    const int first = d < 4 ? 63 - std::countl_zero(blockers) : std::countr_zero(blockers);
    const std::uint64_t sliders = d == 0 || d == 2 || d == 5 || d == 7 ? diagonal : straight;
    // Keeps the squares from beside the king up to and including the slider: a rook on e8 checking
    // a king on e1 leaves e2 to e8. Different lines from the king share no square, so a second
    // checker empties the set.
    if ((sliders >> first) & 1) targets &= rayMask_[king][d] & ~rayMask_[first][d];
  }
  return targets;
}

// A side without a king is never in check, which lets such positions be searched. With several
// kings only the one on the lowest square is tested.
bool Engine::KingAttacked(int colour) const {
  const std::uint64_t kings = pieces_[colour][kKing];
  if (!kings) return false;
  return SquareAttacked(std::countr_zero(kings), colour ^ 1);
}

// --- Making and taking back moves ---

bool Engine::DoMove(std::uint32_t move) {
  // Plays a generated move and returns true, or returns false with the position as it was. A
  // castling move is refused before the board changes, and a move that exposes the king is taken
  // back here, so the caller must call UndoMove only after true.
  const int from = engine_move::Origin(move);
  const int to = engine_move::Destination(move);
  const int flags = engine_move::Flags(move);
  const int side = side_;
  // Written before the rook of a castling moves, so that it holds the position before the move.
  UndoRecord& u = undo_[ply_];
  u.move = move;
  u.captured = piece_[to];
  u.castling = castling_;
  u.enPassant = enPassant_;
  u.fifty = fifty_;
  u.material[kWhite] = material_[kWhite];
  u.material[kBlack] = material_[kBlack];
  u.pawnTerm = pawnTerm_;
  u.pawnTermValid = pawnTermValid_;
  if (flags & engine_move::kCastling) {
    // Castling out of check is not allowed, and this has to be tested while the king is still on
    // its home square.
    if (KingAttacked(side)) return false;
    // Refused as well when the rights do not match the pieces (a position set up
    // by hand), so that taking the move back restores the board.
    if (colour_[from] != side || piece_[from] != kKing) return false;
    const int opponent = opponent_;
    int corner, rookTo;
    switch (to) {
      case kG1:
        if (colour_[kF1] != kEmpty || colour_[kG1] != kEmpty || SquareAttacked(kF1, opponent) ||
            SquareAttacked(kG1, opponent))
          return false;
        corner = kH1, rookTo = kF1;
        break;
      case kC1:
        // All three squares between king and rook must be empty, but b1 may be attacked, because
        // the king crosses only d1 and c1.
        if (colour_[kB1] != kEmpty || colour_[kC1] != kEmpty || colour_[kD1] != kEmpty ||
            SquareAttacked(kC1, opponent) || SquareAttacked(kD1, opponent))
          return false;
        corner = kA1, rookTo = kD1;
        break;
      case kG8:
        if (colour_[kF8] != kEmpty || colour_[kG8] != kEmpty || SquareAttacked(kF8, opponent) ||
            SquareAttacked(kG8, opponent))
          return false;
        corner = kH8, rookTo = kF8;
        break;
      case kC8:
        if (colour_[kB8] != kEmpty || colour_[kC8] != kEmpty || colour_[kD8] != kEmpty ||
            SquareAttacked(kC8, opponent) || SquareAttacked(kD8, opponent))
          return false;
        corner = kA8, rookTo = kD8;
        break;
      default: return false;
    }
    if (colour_[corner] != side || piece_[corner] != kRook) return false;
    Shift(corner, rookTo);
  }

  // From here on u belongs to ply_ - 1, which is where UndoMove looks after stepping back.
  ++ply_;

  castling_ &= kCastleMask[from] & kCastleMask[to];
  // Holds the square the pawn passed over: e2 to e4 ends on 36 and gives 44, which is e3. Any
  // other move clears it, so the right lasts for one reply.
  enPassant_ = (flags & engine_move::kDoubleStep) ? (side == kWhite ? to + 8 : to - 8) : -1;
  fifty_ = (flags & (engine_move::kCapture | engine_move::kPawnMove)) ? 0 : fifty_ + 1;

  const int mover = piece_[from];
  // The victim must go first, while the board arrays still say what it is; moving onto it would
  // leave its bits and its material behind.
  if (u.captured != kEmpty) Remove(to);
  if (flags & engine_move::kPromotion) {
    // Shift keeps the kind, so a promotion takes the pawn off and puts the new piece down instead.
    Remove(from);
    Put(to, side, engine_move::Promotion(move));
  } else {
    Shift(from, to);
  }
  // The destination was empty, so nothing has been removed yet. The taken pawn stands one rank
  // behind it: a white pawn landing on d6 (19) takes the one on d5 (27).
  if (flags & engine_move::kEnPassant) Remove(side == kWhite ? to + 8 : to - 8);

  side_ ^= 1;
  opponent_ ^= 1;
  // Out of check before, and neither the king nor a piece on one of its lines with
  // an opposing slider of that line's kind moved: no line to the king can have
  // opened, so the full test is not needed.
  const bool wasInCheck = inCheck_[ply_ - 1] != 0;
  inCheck_[ply_] = -1;
  const std::uint64_t king = pieces_[side][kKing];
  // En passant always gets the full test, because it takes two pawns off the same rank at once and
  // the origin square alone does not show which lines have opened.
  bool exposed = wasInCheck || mover == kKing || (flags & engine_move::kEnPassant) || !king;
  if (!exposed) {
    const int k = std::countr_zero(king);
    const std::uint64_t* theirs = pieces_[side ^ 1];
    // This is deliberately coarse: the slider may stand on another diagonal than the origin
    // square. A false alarm only costs the exact test below.
    if ((diagonalMask_[k] >> from) & 1) exposed = ((theirs[kBishop] | theirs[kQueen]) & diagonalMask_[k]) != 0;
    else if ((straightMask_[k] >> from) & 1) exposed = ((theirs[kRook] | theirs[kQueen]) & straightMask_[k]) != 0;
  }
  if (exposed) {
    if (KingAttacked(side)) {
      UndoMove();
      return false;
    }
  }
  return true;
}

// Takes back the latest successful DoMove, so calls must come in reverse order. The steps mirror
// those of DoMove, with side and ply restored first because the rest relies on them.
void Engine::UndoMove() {
  side_ ^= 1;
  opponent_ ^= 1;
  --ply_;
  const UndoRecord& u = undo_[ply_];
  castling_ = u.castling;
  enPassant_ = u.enPassant;
  fifty_ = u.fifty;
  const int from = engine_move::Origin(u.move);
  const int to = engine_move::Destination(u.move);
  const int flags = engine_move::Flags(u.move);
  const int side = side_;
  if (flags & engine_move::kPromotion) {
    Remove<false>(to);
    Put<false>(from, side, kPawn);
  } else {
    Shift<false>(to, from);
  }
  // Put back only after the mover has left the square. An en passant victim is not recorded in
  // captured and is restored separately below.
  if (u.captured != kEmpty) Put<false>(to, opponent_, u.captured);
  if (flags & engine_move::kCastling) {
    switch (to) {
      case kG1: Shift<false>(kF1, kH1); break;
      case kC1: Shift<false>(kD1, kA1); break;
      case kG8: Shift<false>(kF8, kH8); break;
      case kC8: Shift<false>(kD8, kA8); break;
      default: break;
    }
  }
  if (flags & engine_move::kEnPassant) Put<false>(side == kWhite ? to + 8 : to - 8, opponent_, kPawn);
  // Copying the saved totals replaces scoring each piece again. The pawn term returns together
  // with its flag, so a term that was valid before the move need not be worked out again.
  material_[kWhite] = u.material[kWhite];
  material_[kBlack] = u.material[kBlack];
  pawnTerm_ = u.pawnTerm;
  pawnTermValid_ = u.pawnTermValid;
}

}  // namespace tabulim
