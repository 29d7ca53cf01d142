/*
 * Reads a FEN text into a FenPosition, loads that into the model, and writes the model back as
 * FEN. ParseFen takes the fields from left to right and gives up at the first one it refuses; the
 * castling and en passant checks look at the placement, so that field has to be read first. The
 * text form of LoadFen parses everything before it touches the model, then hands over to the form
 * that calls the model's setters.
 */
#include "board/model/fen.h"

#include "board/model/chess_model.h"

#include <charconv>
#include <vector>

namespace tabulim {

namespace {

// A run of spaces or tabs counts as one separator, and blanks at either end add no field. The
// views point into the caller's text, so they are valid only as long as it is.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

std::optional<int> ParseCount(std::string_view s, int minimum) {
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The end check refuses trailing characters such as "12x"; an empty or overflowing number comes
  // back as an error code. A minus sign does parse, and the minimum then turns the negative value
  // away.
  if (ec != std::errc() || end != s.data() + s.size() || value < minimum) return std::nullopt;
  return value;
}

// Expands the digits into blanks, a8 first: "4P3" appends four blanks, the pawn and three blanks,
// 8 files in all. Since each rank must come to exactly 8 and there must be eight of them, a result
// has exactly 64 characters.
std::optional<std::string> ParsePlacement(std::string_view field) {
  std::string cells;
  int rank = 8;
  int filesInRank = 0;
  for (char c : field) {
    if (c == '/') {
      // The test for rank 1 refuses a slash after the last rank, which would open a ninth.
      if (filesInRank != 8 || rank == 1) return std::nullopt;
      --rank;
      filesInRank = 0;
    } else if (c >= '1' && c <= '8') {
      filesInRank += c - '0';
      cells.append(static_cast<std::size_t>(c - '0'), ' ');
    } else if (PieceLetterIndex(c) >= 0) {
      ++filesInRank;
      cells.push_back(c);
    } else {
      return std::nullopt;
    }
    // Tested after each character, so a rank such as "81" stops at 9 files.
    if (filesInRank > 8) return std::nullopt;
  }
  if (rank != 1 || filesInRank != 8) return std::nullopt;
  return cells;
}

// Ordinals start at 1 and the string at 0. None would index before the start, so callers pass real
// squares only.
char At(const std::string& placement, Square s) { return placement[static_cast<std::size_t>(Ord(s) - 1)]; }

}  // namespace

std::optional<FenPosition> ParseFen(std::string_view fen, FenCheck check) {
  const bool chess = check == FenCheck::Chess;
  const auto fields = SplitFields(fen);
  if (fields.size() < 4 || fields.size() > 6) return std::nullopt;
  FenPosition p;

  auto placement = ParsePlacement(fields[0]);
  if (!placement) return std::nullopt;
  p.placement = std::move(*placement);
  int whiteKings = 0, blackKings = 0;
  for (std::size_t i = 0; i < 64; ++i) {
    const char c = p.placement[i];
    whiteKings += c == 'K';
    blackKings += c == 'k';
    // Indexes 0 to 7 are the eighth rank and 56 to 63 the first.
    if (chess && (c == 'P' || c == 'p') && (i < 8 || i >= 56)) return std::nullopt;
  }
  if (chess && (whiteKings != 1 || blackKings != 1)) return std::nullopt;

  if (fields[1] == "w") p.whiteToMove = true;
  else if (fields[1] == "b") p.whiteToMove = false;
  else return std::nullopt;

  if (fields[2] != "-") {
    for (char c : fields[2]) {
      CanStillCastle right;
      switch (c) {
        case 'K': right = CanStillCastle::WhiteKingSide; break;
        case 'Q': right = CanStillCastle::WhiteQueenSide; break;
        case 'k': right = CanStillCastle::BlackKingSide; break;
        case 'q': right = CanStillCastle::BlackQueenSide; break;
        default: return std::nullopt;
      }
      // A repeated letter, as in "KK", makes the whole text malformed.
      if (p.castling.Contains(right)) return std::nullopt;
      p.castling.Include(right);
    }
  }
  struct Home {
    CanStillCastle right;
    Square king;
    char kingLetter;
    Square rook;
    char rookLetter;
  };
  static constexpr Home kHomes[] = {
      {CanStillCastle::WhiteKingSide, Square::E1, 'K', Square::H1, 'R'},
      {CanStillCastle::WhiteQueenSide, Square::E1, 'K', Square::A1, 'R'},
      {CanStillCastle::BlackKingSide, Square::E8, 'k', Square::H8, 'r'},
      {CanStillCastle::BlackQueenSide, Square::E8, 'k', Square::A8, 'r'},
  };
  // Unlike the refusals above, this only corrects the rights: "KQkq" without a white rook on h1
  // goes on as "Qkq".
  for (const Home& h : kHomes)
    if (chess && (At(p.placement, h.king) != h.kingLetter || At(p.placement, h.rook) != h.rookLetter))
      p.castling.Exclude(h.right);

  if (fields[3] != "-") {
    const Square ep = SquareFromName(fields[3]);
    // SquareFromName takes both cases, so the comparison with 'a' is what refuses "E3".
    if (ep == Square::None || fields[3][0] < 'a') return std::nullopt;
    // The pawn that passed the square stands just beyond it, and the square is empty.
    const bool ok = p.whiteToMove ? RankOf(ep) == 6 && At(p.placement, SquareAt(FileOf(ep), 5)) == 'p'
                                  : RankOf(ep) == 3 && At(p.placement, SquareAt(FileOf(ep), 4)) == 'P';
    // With white to move, "e6" needs a black pawn on e5 and an empty e6. AsWritten skips this and
    // accepts a square on any rank.
    if (chess && (!ok || At(p.placement, ep) != ' ')) return std::nullopt;
    p.enPassant = ep;
  }

  if (fields.size() > 4) {
    const auto clock = ParseCount(fields[4], 0);
    if (!clock) return std::nullopt;
    p.halfMoveClock = *clock;
  }
  if (fields.size() > 5) {
    const auto number = ParseCount(fields[5], 1);
    if (!number) return std::nullopt;
    p.fullMoveNumber = *number;
  }
  return p;
}

bool LoadFen(ChessModel& model, std::string_view fen) {
  const auto p = ParseFen(fen);
  if (!p) return false;
  LoadFen(model, *p);
  return true;
}

void LoadFen(ChessModel& model, const FenPosition& p) {
  // The reset comes first because it restores all castling rights, clears the en passant square
  // and returns to move 1, which would undo the setters below. The clock and move number of the
  // FEN are not passed on.
  model.ResetGame();
  model.SetPosition(p.placement);
  model.SetWhiteToMove(p.whiteToMove);
  model.SetCastlingAllowed(p.castling);
  // SetEnPassant ignores ranks other than 3 and 6, so such a square from an AsWritten parse leaves
  // the model at None.
  if (p.enPassant != Square::None) model.SetEnPassant(p.enPassant);
}

std::string ToFen(const ChessModel& model) {
  std::string fen;
  const char* cells = model.Cells();
  for (int rank = 8; rank >= 1; --rank) {
    int empty = 0;
    for (int file = 1; file <= 8; ++file) {
      const char c = cells[Ord(SquareAt(file, rank))];
      // Blanks are only counted here; the count is written before the next piece or at the end of
      // the rank, so a lone pawn on the e-file gives "4P3".
      if (PieceLetterIndex(c) < 0) {
        ++empty;
        continue;
      }
      if (empty) fen.push_back(static_cast<char>('0' + empty));
      empty = 0;
      fen.push_back(c);
    }
    if (empty) fen.push_back(static_cast<char>('0' + empty));
    if (rank > 1) fen.push_back('/');
  }
  fen += model.WhiteToMove() ? " w " : " b ";
  const CastleSet c = model.CastlingAllowed();
  std::string rights;
  if (c.Contains(CanStillCastle::WhiteKingSide)) rights += 'K';
  if (c.Contains(CanStillCastle::WhiteQueenSide)) rights += 'Q';
  if (c.Contains(CanStillCastle::BlackKingSide)) rights += 'k';
  if (c.Contains(CanStillCastle::BlackQueenSide)) rights += 'q';
  fen += rights.empty() ? "-" : rights;
  fen += ' ';
  if (model.EnPassant() == Square::None) {
    fen += '-';
  } else {
    fen.push_back(static_cast<char>('a' + FileOf(model.EnPassant()) - 1));
    fen.push_back(static_cast<char>('0' + RankOf(model.EnPassant())));
  }
  fen += " 0 " + std::to_string(model.CurrentMove());
  return fen;
}

}  // namespace tabulim
