// Constant tables, the score tables prepared at the start of every search, and
// the static evaluation.
#include "board/engine/engine.h"

#include <cstring>

namespace tabulim {
namespace {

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

constexpr int Mirror(int square) { return square ^ 56; }

}  // namespace

void Engine::LoadTables() {
  for (int sq = 0; sq < 64; ++sq) {
    for (int d = 0; d < 8; ++d) {
      int n = 0;
      for (int cell = Cell(sq) + kLineSteps[d]; kMailbox[cell] != -1; cell += kLineSteps[d])
        ray_[sq][d][n++] = static_cast<std::uint8_t>(kMailbox[cell]);
      rayLength_[sq][d] = static_cast<std::uint8_t>(n);
    }
    int knights = 0, kings = 0;
    for (int d = 0; d < 8; ++d) {
      int to = kMailbox[Cell(sq) + kKnightSteps[d]];
      if (to != -1) knightTargets_[sq][knights++] = static_cast<std::uint8_t>(to);
      to = kMailbox[Cell(sq) + kLineSteps[d]];
      if (to != -1) kingTargets_[sq][kings++] = static_cast<std::uint8_t>(to);
    }
    knightCount_[sq] = static_cast<std::uint8_t>(knights);
    kingCount8_[sq] = static_cast<std::uint8_t>(kings);
    // A white pawn takes towards a8 (cells -11 and -9), a black one towards h1.
    whitePawnAttackers_[sq][0] = static_cast<std::int8_t>(kMailbox[Cell(sq) + 11]);
    whitePawnAttackers_[sq][1] = static_cast<std::int8_t>(kMailbox[Cell(sq) + 9]);
    blackPawnAttackers_[sq][0] = static_cast<std::int8_t>(kMailbox[Cell(sq) - 9]);
    blackPawnAttackers_[sq][1] = static_cast<std::int8_t>(kMailbox[Cell(sq) - 11]);
  }
}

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
      if (pieces > 1400) {
        score_[c][kKing][n] = kKingMiddlegame[v];
        if (king >= 0 && king % 8 >= 5) score_[c][kPawn][n] += kShelterKingSide[v];
        if (king >= 0 && king % 8 <= 2) score_[c][kPawn][n] += kShelterQueenSide[v];
      } else {
        score_[c][kKing][n] = kKingEndgame[v];
      }
    }
  }
}

int Engine::Evaluate() const {
  int sum[2] = {material_[kWhite], material_[kBlack]};
  for (int c = kWhite; c <= kBlack; ++c) {
    const int* own = pawnsOnFile_[c];
    const int* opp = pawnsOnFile_[c ^ 1];
    for (int f = 1; f <= 8; ++f) {
      const int pawns = own[f];
      if (pawns > 0) {
        if (pawns > 1) sum[c] -= 5 * pawns;
        if (own[f - 1] == 0 && own[f + 1] == 0) {
          sum[c] -= 20 * pawns;
          if (opp[f] == 0) sum[c] -= 10 * pawns;
        }
        if (opp[f - 1] == 0 && opp[f] == 0 && opp[f + 1] == 0) sum[c] += 2 * pawnScoreOnFile_[c][f];
      }
      const int rooks = rooksOnFile_[c][f];
      if (rooks > 0 && pawns == 0) {
        sum[c] += 10 * rooks;
        if (opp[f] == 0) sum[c] += 5 * rooks;
      }
    }
  }
  return side_ == kWhite ? sum[kWhite] - sum[kBlack] : sum[kBlack] - sum[kWhite];
}

}  // namespace tabulim
