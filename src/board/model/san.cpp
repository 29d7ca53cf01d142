/*
 * Converts moves between the model's from/to form and SAN text, leaving every question of legality
 * to the model. Writing goes from SanBody, which needs only the position before the move, to
 * ToSan, which plays the move on a scratch copy to learn its check mark. Reading runs the other
 * way: ParseSan strips the text down to a piece, a destination and optional origin hints, then
 * searches for the one legal move that fits. Neither direction changes the position it is given.
 */
#include "board/model/san.h"

#include "board/model/fen.h"

#include <cctype>
#include <vector>

namespace tabulim {

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Files and ranks count from 1, so file 5, rank 4 gives 'a' + 5 - 1 = 'e' and '4'.
std::string Name(Square s) { return {static_cast<char>('a' + FileOf(s) - 1), static_cast<char>('0' + RankOf(s))}; }

// An ordinary king step changes the file by at most one, so two files can only be castling. The
// piece must already be upper case.
bool IsCastling(char piece, Square from, Square to) {
  const int df = FileOf(to) - FileOf(from);
  return piece == 'K' && (df == 2 || df == -2);
}

// The squares of the side to move holding this piece (upper-case letter).
std::vector<Square> PiecesOf(const ChessModel& position, char piece) {
  std::vector<Square> found;
  // The board holds White's pieces in upper case and Black's in lower case, so 'N' is searched as
  // 'n' when Black is to move.
  const char own = position.WhiteToMove() ? piece : static_cast<char>(std::tolower(static_cast<unsigned char>(piece)));
  for (int o = 1; o <= 64; ++o)
    if (position.PieceAt(static_cast<Square>(o)) == own) found.push_back(static_cast<Square>(o));
  return found;
}

void Explain(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

}  // namespace

void CopyPosition(const ChessModel& from, ChessModel& to) {
  // Only these four fields are carried over; the rest keep FenPosition's defaults, so the copy's
  // move number is not the source's.
  FenPosition p;
  p.placement = from.Position();
  p.whiteToMove = from.WhiteToMove();
  p.castling = from.CastlingAllowed();
  p.enPassant = from.EnPassant();
  LoadFen(to, p);
  to.SetRepetitionFreeze(false);
}

bool InCheck(const ChessModel& position) {
  // With no move given the attack test looks at the board as it stands.
  return position.WhiteToMove() ? position.WhiteKingAttacked(Square::None, Square::None)
                                : position.BlackKingAttacked(Square::None, Square::None);
}

std::string SanBody(const ChessModel& position, const LegalMove& move) {
  const char piece = Upper(position.PieceAt(move.from));
  if (IsCastling(piece, move.from, move.to)) return FileOf(move.to) == 7 ? "O-O" : "O-O-O";
  // En passant lands on an empty square, so a pawn that changes file counts as a capture as well.
  const bool capture = position.PieceAt(move.to) != ' ' || (piece == 'P' && FileOf(move.from) != FileOf(move.to));
  std::string san;
  if (piece == 'P') {
    if (capture) san += static_cast<char>('a' + FileOf(move.from) - 1);
  } else {
    san += piece;
    // With knights on b1 and f3 both able to reach d2, the file is enough: "Nbd2". Rooks on a1 and
    // a5 going to a3 share the file, so the rank is used: "R1a3". When rivals share both the file
    // and the rank, the whole square is written.
    bool rival = false, sameFile = false, sameRank = false;
    for (Square other : PiecesOf(position, piece)) {
      // A piece that cannot legally make the move, such as a pinned one, is no rival and forces no
      // disambiguation.
      if (other == move.from || !position.IsLegalMove(other, move.to)) continue;
      rival = true;
      sameFile = sameFile || FileOf(other) == FileOf(move.from);
      sameRank = sameRank || RankOf(other) == RankOf(move.from);
    }
    if (rival) {
      const std::string from = Name(move.from);
      if (!sameFile) san += from[0];
      else if (!sameRank) san += from[1];
      else san += from;
    }
  }
  if (capture) san += 'x';
  san += Name(move.to);
  if (move.promotion != '\0') {
    san += '=';
    san += Upper(move.promotion);
  }
  return san;
}

std::string CheckMark(const ChessModel& after) {
  // Check is tested first, so stalemate, which also has no legal move, gets no mark.
  if (!InCheck(after)) return {};
  return after.HasLegalMove() ? "+" : "#";
}

std::string ToSan(const ChessModel& position, const LegalMove& move) {
  std::string san = SanBody(position, move);
  ChessModel scratch;
  CopyPosition(position, scratch);
  // If the scratch board refuses the move, the text goes back without a mark.
  if (scratch.ReplayMove(move)) san += CheckMark(scratch);
  return san;
}

std::optional<LegalMove> ParseSan(const ChessModel& position, std::string_view text, std::string* why) {
  // Trailing marks go in any mix, so "Qh4#!?" becomes "Qh4"; text made only of marks ends up empty
  // and is refused.
  std::string_view s = text;
  while (!s.empty() && (s.back() == '+' || s.back() == '#' || s.back() == '!' || s.back() == '?')) s.remove_suffix(1);
  if (s.empty()) {
    Explain(why, "lance vazio");
    return std::nullopt;
  }

  const bool white = position.WhiteToMove();
  if (s == "O-O" || s == "0-0" || s == "O-O-O" || s == "0-0-0") {
    const Square from = white ? Square::E1 : Square::E8;
    // Three characters mean the short side (file 7), five the long side (file 3).
    const Square to = SquareAt(s.size() == 3 ? 7 : 3, white ? 1 : 8);
    // Legality alone is not enough: a rook on e1 may also go to g1, so the piece has to be a king.
    if (Upper(position.PieceAt(from)) == 'K' && position.IsLegalMove(from, to)) return LegalMove{from, to, '\0'};
    Explain(why, "roque não permitido nesta posição");
    return std::nullopt;
  }

  char piece = 'P';
  // Only upper case names a piece: "Bxc3" is a bishop move, "bxc3" a pawn move from the b-file.
  if (std::string_view("NBRQK").find(s.front()) != std::string_view::npos) {
    piece = s.front();
    s.remove_prefix(1);
  }
  char promotion = '\0';
  if (piece == 'P' && !s.empty()) {
    const char last = Upper(s.back());
    // A digit or "=" must stand before the letter, so "e8=Q" loses two characters and "e8Q" one.
    // The size test comes first and keeps the index in range.
    if (std::string_view("QRBN").find(last) != std::string_view::npos && s.size() >= 3 &&
        (s[s.size() - 2] == '=' || std::isdigit(static_cast<unsigned char>(s[s.size() - 2])))) {
      promotion = static_cast<char>(std::tolower(static_cast<unsigned char>(last)));
      s.remove_suffix(s[s.size() - 2] == '=' ? 2 : 1);
    }
  }
  // What is left: optional origin file and rank, optional capture sign, the destination.
  std::string rest;
  for (char c : s)
    if (c != 'x' && c != ':' && c != '-') rest += c;
  if (rest.size() < 2 || rest.size() > 4) {
    Explain(why, "lance não reconhecido");
    return std::nullopt;
  }
  const Square to = SquareFromName(rest.substr(rest.size() - 2));
  // An upper-case file letter is refused here, whatever SquareFromName makes of it.
  if (to == Square::None || rest[rest.size() - 2] < 'a') {
    Explain(why, "lance não reconhecido");
    return std::nullopt;
  }
  // 0 means not given. Each hint may appear once, so "Nbd7" leaves "b" and sets fromFile to 2,
  // while a second file letter is an error.
  int fromFile = 0, fromRank = 0;
  for (char c : rest.substr(0, rest.size() - 2)) {
    if (c >= 'a' && c <= 'h' && fromFile == 0) fromFile = c - 'a' + 1;
    else if (c >= '1' && c <= '8' && fromRank == 0) fromRank = c - '0';
    else {
      Explain(why, "lance não reconhecido");
      return std::nullopt;
    }
  }

  std::optional<LegalMove> found;
  int matches = 0;
  for (Square from : PiecesOf(position, piece)) {
    if ((fromFile && FileOf(from) != fromFile) || (fromRank && RankOf(from) != fromRank)) continue;
    if (!position.IsLegalMove(from, to)) continue;
    // A castling king is written as castling, never as a two-square king move.
    if (IsCastling(piece, from, to)) continue;
    // Legality is asked by squares alone, so a promoting pawn counts once, not once per promotion
    // piece. `found` holds the latest match and is used only when there was exactly one.
    ++matches;
    found = LegalMove{from, to, '\0'};
  }
  if (matches == 0) {
    Explain(why, "lance ilegal nesta posição");
    return std::nullopt;
  }
  if (matches > 1) {
    Explain(why, "lance ambíguo");
    return std::nullopt;
  }
  const bool promotes = piece == 'P' && (RankOf(to) == 8 || RankOf(to) == 1);
  // Fails both ways: a pawn reaching the last rank without a piece named, and a piece named
  // anywhere else.
  if (promotes != (promotion != '\0')) {
    Explain(why, promotes ? "falta a peça da promoção" : "promoção fora da última fileira");
    return std::nullopt;
  }
  found->promotion = promotion;
  return found;
}

}  // namespace tabulim
