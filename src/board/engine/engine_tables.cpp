// Constant tables, the score tables prepared at the start of every search, and
// the static evaluation.
#include "board/engine/engine.h"

#include <bit>
#include <cstring>

namespace tabulim {
namespace {

// Maps a 10 by 12 board to squares, with -1 for the border, so a step off the board is caught by
// one lookup. Knight steps need two border rows above and below; one column on each side is
// enough, because a step two files past the edge lands in the border column of a neighbouring row.
constexpr int kMailbox[120] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, 0,  1,  2,  3,  4,  5,  6,  7,  -1,  //
    -1, 8,  9,  10, 11, 12, 13, 14, 15, -1,  //
    -1, 16, 17, 18, 19, 20, 21, 22, 23, -1,  //
    -1, 24, 25, 26, 27, 28, 29, 30, 31, -1,  //
    -1, 32, 33, 34, 35, 36, 37, 38, 39, -1,  //
    -1, 40, 41, 42, 43, 44, 45, 46, 47, -1,  //
    -1, 48, 49, 50, 51, 52, 53, 54, 55, -1,  //
    -1, 56, 57, 58, 59, 60, 61, 62, 63, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};

// Gives the mailbox cell of a square: a8 (0) is 21 and h1 (63) is 98, so knight steps of up to 21
// either way stay within cells 0 to 119.
constexpr int Cell(int square) { return 21 + 10 * (square / 8) + square % 8; }

constexpr int kKnightSteps[8] = {-21, -19, -12, -8, 8, 12, 19, 21};
constexpr int kLineSteps[8] = {-11, -10, -9, -1, 1, 9, 10, 11};

constexpr int kPieceValue[5] = {100, 300, 300, 500, 900};

// White's view, a8 first.
constexpr int kPawnTable[64] = {
    0, 0,  0,  0,   0,   0,  0,  0,  //
    5, 10, 15, 20,  20,  15, 10, 5,  //
    4, 8,  12, 16,  16,  12, 8,  4,  //
    3, 6,  9,  12,  12,  9,  6,  3,  //
    2, 4,  6,  8,   8,   6,  4,  2,  //
    1, 2,  3,  4,   4,   3,  2,  1,  //
    0, 0,  0,  -20, -20, 0,  0,  0,  //
    0, 0,  0,  0,   0,   0,  0,  0,
};

// Extra value for pawns in front of a king on files f to h, largest while they are still on their
// second rank.
constexpr int kShelterKingSide[64] = {
    0, 0, 0, 0, 0, 0,  0,  0,   //
    0, 0, 0, 0, 0, 0,  0,  0,   //
    0, 0, 0, 0, 0, 0,  0,  0,   //
    0, 0, 0, 0, 0, 0,  0,  0,   //
    0, 0, 0, 0, 0, 5,  5,  5,   //
    0, 0, 0, 0, 0, 10, 10, 10,  //
    0, 0, 0, 0, 0, 20, 20, 20,  //
    0, 0, 0, 0, 0, 0,  0,  0,
};

constexpr int kShelterQueenSide[64] = {
    0,  0,  0,  0, 0, 0, 0, 0,  //
    0,  0,  0,  0, 0, 0, 0, 0,  //
    0,  0,  0,  0, 0, 0, 0, 0,  //
    0,  0,  0,  0, 0, 0, 0, 0,  //
    5,  5,  5,  0, 0, 0, 0, 0,  //
    10, 10, 10, 0, 0, 0, 0, 0,  //
    20, 20, 20, 0, 0, 0, 0, 0,  //
    0,  0,  0,  0, 0, 0, 0, 0,
};

constexpr int kMinorTable[64] = {
    -10, -10, -10, -10, -10, -10, -10, -10,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -10, 0,   5,   5,   5,   5,   0,   -10,  //
    -10, 0,   5,   10,  10,  5,   0,   -10,  //
    -10, 0,   5,   10,  10,  5,   0,   -10,  //
    -10, 0,   5,   5,   5,   5,   0,   -10,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -20, -20, -20, -20, -20, -20, -20, -20,
};

// Favours c1 and g1, where castling puts the king, and marks down each rank further forward.
constexpr int kKingMiddlegame[64] = {
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -10, 0,   10,  -20, 0,   -20, 10,  0,
};

constexpr int kKingEndgame[64] = {
    -5, -5, -5, -5, -5, -5, -5, -5,  //
    -5, 0,  0,  0,  0,  0,  0,  -5,  //
    -5, 0,  5,  5,  5,  5,  0,  -5,  //
    -5, 0,  5,  10, 10, 5,  0,  -5,  //
    -5, 0,  5,  10, 10, 5,  0,  -5,  //
    -5, 0,  5,  5,  5,  5,  0,  -5,  //
    -5, 0,  0,  0,  0,  0,  0,  -5,  //
    -5, -5, -5, -5, -5, -5, -5, -5,
};

// Flips the rank and keeps the file, so a2 (48) becomes a7 (8) and Black can use White's tables.
constexpr int Mirror(int square) { return square ^ 56; }

// Bits set, without a library call where the processor has no count instruction.
inline int Count(std::uint64_t x) {
  // Adds neighbouring bits into pairs, then nibbles, then bytes; the final multiplication sums the
  // eight bytes into the top one.
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// The same for a set of few bits (a side's rooks).
inline int Sparse(std::uint64_t x) {
  int n = 0;
  for (; x; x &= x - 1) ++n;
  return n;
}

constexpr std::uint64_t kFileA = 0x0101010101010101ull;

// Bit f set where file f (0 = a) holds a square of the set.
inline unsigned Files(std::uint64_t x) {
  // Each shift folds the upper half of the ranks onto the lower, until one byte holds the union of
  // all eight.
  x |= x >> 32;
  x |= x >> 16;
  x |= x >> 8;
  return static_cast<unsigned>(x & 0xFF);
}

}  // namespace

// Fills the geometry tables, which depend on no position but must be ready before moves are
// generated or attacks tested. The rays come first, because the line masks and ray indexes are
// read from them.
void Engine::LoadTables() {
  for (int sq = 0; sq < 64; ++sq) {
    for (int d = 0; d < 8; ++d) {
      int n = 0;
      for (int cell = Cell(sq) + kLineSteps[d]; kMailbox[cell] != -1; cell += kLineSteps[d])
        ray_[sq][d][n++] = static_cast<std::uint8_t>(kMailbox[cell]);
      rayLength_[sq][d] = static_cast<std::uint8_t>(n);
    }
  }
  // A border cell gives an empty set, so steps that leave the board need no test of their own.
  auto bit = [](int sq) { return sq < 0 ? std::uint64_t{0} : std::uint64_t{1} << sq; };
  for (int sq = 0; sq < 64; ++sq) {
    // A white pawn takes towards a8 (cells -11 and -9), a black one towards h1.
    pawnAttackers_[kWhite][sq] = bit(kMailbox[Cell(sq) + 11]) | bit(kMailbox[Cell(sq) + 9]);
    pawnAttackers_[kBlack][sq] = bit(kMailbox[Cell(sq) - 9]) | bit(kMailbox[Cell(sq) - 11]);
    knightMask_[sq] = kingMask_[sq] = diagonalMask_[sq] = straightMask_[sq] = 0;
    for (int d = 0; d < 8; ++d) {
      knightMask_[sq] |= bit(kMailbox[Cell(sq) + kKnightSteps[d]]);
      kingMask_[sq] |= bit(kMailbox[Cell(sq) + kLineSteps[d]]);
    }
    for (int d = 0; d < 8; ++d) {
      rayMask_[sq][d] = 0;
      for (int i = 0; i < rayLength_[sq][d]; ++i) {
        rayMask_[sq][d] |= bit(ray_[sq][d][i]);
        // Stores how many squares lie between the two, which Generate uses as the length of a
        // blocked walk. It has meaning only for squares that share a line.
        rayIndex_[sq][ray_[sq][d][i]] = static_cast<std::uint8_t>(i);
      }
      (d == 0 || d == 2 || d == 5 || d == 7 ? diagonalMask_ : straightMask_)[sq] |= rayMask_[sq][d];
    }
  }
}

// Builds piece values for the position now on the board, since king placement and remaining
// material choose the tables. material_ is a sum of these values, so RebuildIncremental has to
// follow whenever they change.
void Engine::BuildScoreTables() {
  std::memset(score_, 0, sizeof score_);
  for (int n = 0; n < 64; ++n) {
    const int m = Mirror(n);
    score_[kWhite][kPawn][n] = kPawnTable[n] + kPieceValue[kPawn];
    score_[kWhite][kKnight][n] = kMinorTable[n] + kPieceValue[kKnight];
    score_[kWhite][kBishop][n] = kMinorTable[n] + kPieceValue[kBishop];
    score_[kWhite][kRook][n] = kPieceValue[kRook];
    score_[kWhite][kQueen][n] = kPieceValue[kQueen];
    score_[kBlack][kPawn][n] = kPawnTable[m] + kPieceValue[kPawn];
    score_[kBlack][kKnight][n] = kMinorTable[m] + kPieceValue[kKnight];
    score_[kBlack][kBishop][n] = kMinorTable[m] + kPieceValue[kBishop];
    score_[kBlack][kRook][n] = kPieceValue[kRook];
    score_[kBlack][kQueen][n] = kPieceValue[kQueen];
  }
  for (int c = kWhite; c <= kBlack; ++c) {
    const int other = c ^ 1;
    int pieces = 0;
    for (int n = 0; n < 64; ++n)
      if (colour_[n] == other && piece_[n] >= kKnight && piece_[n] <= kQueen) pieces += kPieceValue[piece_[n]];
    const int king = FirstKing(c);
    for (int n = 0; n < 64; ++n) {
      const int v = c == kWhite ? n : Mirror(n);
      // Weighs the opponent's pieces without pawns. Queen and rook make exactly 1400 and already
      // select the endgame table; with a knight added, 1700 selects the middlegame one.
      if (pieces > 1400) {
        score_[c][kKing][n] = kKingMiddlegame[v];
        // Shelter applies to a king on files f to h here and a to c below; on d or e the pawns
        // keep their plain values.
        if (king >= 0 && king % 8 >= 5) score_[c][kPawn][n] += kShelterKingSide[v];
        if (king >= 0 && king % 8 <= 2) score_[c][kPawn][n] += kShelterQueenSide[v];
      } else {
        score_[c][kKing][n] = kKingEndgame[v];
      }
    }
  }
}

// Scores pawn structure as White minus Black, file by file. It reads score_ as well as the pawns,
// so a stored result holds only for the score tables it was computed with.
int Engine::PawnTerm() const {
  int sum[2] = {0, 0};
  for (int c = kWhite; c <= kBlack; ++c) {
    const std::uint64_t own = pieces_[c][kPawn];
    const unsigned ownFiles = Files(own), oppFiles = Files(pieces_[c ^ 1][kPawn]);
    for (unsigned files = ownFiles; files; files &= files - 1) {
      const int f = std::countr_zero(files);
      const std::uint64_t onFile = own & (kFileA << f);
      const int pawns = Count(onFile);
      // The penalty counts every pawn on the file, so two doubled pawns cost 10 and three cost 15.
      if (pawns > 1) sum[c] -= 5 * pawns;
      // On file a the right shift drops the missing neighbour; on file h the left shift sets bit
      // 8, which Files never returns.
      const unsigned neighbours = (1u << f) >> 1 | (1u << f) << 1;
      if (!(ownFiles & neighbours)) {
        sum[c] -= 20 * pawns;
        // An isolated pawn costs 10 more, 30 in all, when no opposing pawn stands on its file.
        if (!((oppFiles >> f) & 1)) sum[c] -= 10 * pawns;
      }
      // Applies when the opponent has no pawn on this file or beside it, whatever the rank. The
      // pawn's full table score is added twice more: a white pawn on e5 is worth 112, so it gains
      // 224.
      if (!(oppFiles & (neighbours | 1u << f)))
        for (std::uint64_t p = onFile; p; p &= p - 1) sum[c] += 2 * score_[c][kPawn][std::countr_zero(p)];
    }
  }
  return sum[kWhite] - sum[kBlack];
}

// Returns the static score from the side to move's point of view. Material is kept up to date by
// the moves; the pawn term is worked out only when a pawn change has made it invalid.
int Engine::Evaluate() const {
  if (!pawnTermValid_) {
    const std::uint64_t white = pieces_[kWhite][kPawn], black = pieces_[kBlack][kPawn];
    PawnEntry& entry =
        pawnEntries_[((white * 0x9E3779B97F4A7C15ull) ^ (black * 0xC2B2AE3D27D4EB4Full)) >> (64 - kPawnBits)];
    // Different pawn sets can share a slot, so both are compared in full, and a mismatch
    // recomputes and overwrites the entry.
    if (entry.white != white || entry.black != black) {
      entry.white = white;
      entry.black = black;
      entry.term = PawnTerm();
    }
    pawnTerm_ = entry.term;
    pawnTermValid_ = true;
  }
  // Rooks on files without pawns of their own side get 10, and 5 more where the
  // file has no pawns at all; a set of files times kFileA is those files' squares.
  const unsigned whiteFiles = Files(pieces_[kWhite][kPawn]), blackFiles = Files(pieces_[kBlack][kPawn]);
  const std::uint64_t noPawns = (~(whiteFiles | blackFiles) & 0xFFu) * kFileA;
  int rooks[2];
  for (int c = kWhite; c <= kBlack; ++c) {
    const std::uint64_t r = pieces_[c][kRook];
    const std::uint64_t noOwnPawns = (~(c == kWhite ? whiteFiles : blackFiles) & 0xFFu) * kFileA;
    rooks[c] = 10 * Sparse(r & noOwnPawns) + 5 * Sparse(r & noPawns);
  }
  const int white = material_[kWhite] - material_[kBlack] + pawnTerm_ + rooks[kWhite] - rooks[kBlack];
  return side_ == kWhite ? white : -white;
}

}  // namespace tabulim
