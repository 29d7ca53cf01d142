#pragma once
// Squares, castling rights, piece letters and the position string shared by the
// rules model, the engine, the view and the peer protocol.

#include <cstdint>
#include <string>
#include <string_view>

namespace tabulim {

// Ordinal = (8 - rank) * 8 + file, a8 = 1 ... h1 = 64; None (0) is no square.
enum class Square : std::uint8_t {
  None = 0,
  A8,
  B8,
  C8,
  D8,
  E8,
  F8,
  G8,
  H8,
  A7,
  B7,
  C7,
  D7,
  E7,
  F7,
  G7,
  H7,
  A6,
  B6,
  C6,
  D6,
  E6,
  F6,
  G6,
  H6,
  A5,
  B5,
  C5,
  D5,
  E5,
  F5,
  G5,
  H5,
  A4,
  B4,
  C4,
  D4,
  E4,
  F4,
  G4,
  H4,
  A3,
  B3,
  C3,
  D3,
  E3,
  F3,
  G3,
  H3,
  A2,
  B2,
  C2,
  D2,
  E2,
  F2,
  G2,
  H2,
  A1,
  B1,
  C1,
  D1,
  E1,
  F1,
  G1,
  H1,
};

constexpr int Ord(Square s) { return static_cast<int>(s); }
// Any integer outside 1..64 gives None.
constexpr Square SquareFromOrd(int n) { return (n >= 1 && n <= 64) ? static_cast<Square>(n) : Square::None; }
// 1 (file a) .. 8 (file h); 0 for None.
constexpr int FileOf(Square s) { return s == Square::None ? 0 : ((Ord(s) - 1) % 8) + 1; }
// 8 for the eighth rank .. 1 for the first; meaningful for real squares only.
constexpr int RankOf(Square s) { return 8 - ((Ord(s) - 1) / 8); }
// None when file or rank lies outside 1..8.
constexpr Square SquareAt(int file, int rank) {
  return (file >= 1 && file <= 8 && rank >= 1 && rank <= 8) ? static_cast<Square>((8 - rank) * 8 + file) : Square::None;
}
// "E2" style name; "--" for None.
std::string SquareName(Square s);
// Parses "e2" / "E2"; None on anything else.
Square SquareFromName(std::string_view name);

enum class CanStillCastle : std::uint8_t { WhiteKingSide = 0, WhiteQueenSide, BlackKingSide, BlackQueenSide };

// Set of CanStillCastle in one byte, member i at bit i.
class CastleSet {
 public:
  constexpr CastleSet() = default;
  static constexpr CastleSet FromBits(std::uint8_t bits) {
    CastleSet c;
    c.bits_ = bits & 0x0F;
    return c;
  }
  static constexpr CastleSet All() { return FromBits(0x0F); }
  constexpr std::uint8_t Bits() const { return bits_; }
  constexpr bool Contains(CanStillCastle c) const { return (bits_ >> static_cast<int>(c)) & 1; }
  constexpr void Include(CanStillCastle c) { bits_ |= static_cast<std::uint8_t>(1u << static_cast<int>(c)); }
  constexpr void Exclude(CanStillCastle c) { bits_ &= static_cast<std::uint8_t>(~(1u << static_cast<int>(c))); }
  constexpr bool operator==(const CastleSet&) const = default;

 private:
  std::uint8_t bits_ = 0;
};

inline constexpr std::string_view kStartPosition = "rnbqkbnrpppppppp                                PPPPPPPPRNBQKBNR";
// The alphabet a position string may use.
inline constexpr std::string_view kPositionAlphabet = " PNBRQKpnbrqk";
// Order of the twelve piece images: white pawn..king, black pawn..king.
inline constexpr std::string_view kPieceLetters = "PNBRQKpnbrqk";

// White if 'B'..'R', black if 'b'..'r', otherwise no piece (space, filler, NUL).
constexpr bool IsWhitePiece(char c) { return c >= 'B' && c <= 'R'; }
constexpr bool IsBlackPiece(char c) { return c >= 'b' && c <= 'r'; }
// Position of the letter in "PNBRQKpnbrqk", or -1.
int PieceLetterIndex(char letter);

// One entry of the game record.
struct MoveInfo {
  std::string Position;  // 64-character position string; empty while never written
  CastleSet Castling;
  Square OldSq = Square::None;
  Square NewSq = Square::None;
  Square EnPassant = Square::None;
};

}  // namespace tabulim
