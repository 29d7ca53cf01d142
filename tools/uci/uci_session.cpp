#include "uci_session.h"

#include "board/model/fen.h"

#include <algorithm>
#include <sstream>

namespace tabulim {

namespace {

std::vector<std::string> Words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(std::move(w));
  return words;
}

bool IsPromotion(const ChessModel& m, Square from, Square to) {
  const char c = m.PieceAt(from);
  return (c == 'P' && RankOf(to) == 8) || (c == 'p' && RankOf(to) == 1);
}

std::string UciSquare(Square s) {
  return {static_cast<char>('a' + FileOf(s) - 1), static_cast<char>('0' + RankOf(s))};
}

}  // namespace

UciSession::UciSession(std::ostream& out) : out_(out) {
  commands_["uci"] = [](UciSession& s, const Args&) { s.Uci(); };
  commands_["isready"] = [](UciSession& s, const Args&) { s.out_ << "readyok\n"; };
  commands_["ucinewgame"] = [](UciSession& s, const Args&) { s.model_.NewGame(); };
  commands_["position"] = [](UciSession& s, const Args& a) { s.Position(a); };
  commands_["legal"] = [](UciSession& s, const Args&) { s.Legal(); };
}

void UciSession::AddCommand(std::string name, CommandHandler handler) { commands_[std::move(name)] = std::move(handler); }

void UciSession::AddIdentityLine(std::string line) { identity_.push_back(std::move(line)); }

bool UciSession::HandleLine(std::string_view line) {
  Args words = Words(line);
  if (words.empty()) return true;
  if (words.front() == "quit") return false;
  const auto it = commands_.find(words.front());
  if (it != commands_.end()) {
    words.erase(words.begin());
    it->second(*this, words);
  }
  out_.flush();
  return true;
}

void UciSession::Uci() {
  out_ << "id name Tabulim\n";
  for (const auto& l : identity_) out_ << l << '\n';
  out_ << "uciok\n";
}

void UciSession::Position(const Args& args) {
  const auto movesAt = std::find(args.begin(), args.end(), "moves");
  std::string fen;
  if (!args.empty() && args.front() == "startpos" && movesAt == args.begin() + 1) {
    fen = kStartFen;
  } else if (!args.empty() && args.front() == "fen") {
    for (auto it = args.begin() + 1; it != movesAt; ++it) fen += *it + ' ';
  }
  // A malformed position keeps the previous one, moves and all.
  if (!LoadFen(model_, fen)) {
    out_ << "info string invalid fen\n";
    return;
  }
  if (movesAt == args.end()) return;
  for (auto it = movesAt + 1; it != args.end(); ++it) {
    if (!PlayUciMove(*it)) {
      out_ << "info string illegal move " << *it << '\n';
      return;
    }
  }
}

bool UciSession::PlayUciMove(std::string_view move) {
  if (move.size() != 4 && move.size() != 5) return false;
  const Square from = SquareFromName(move.substr(0, 2));
  const Square to = SquareFromName(move.substr(2, 2));
  if (from == Square::None || to == Square::None) return false;
  char piece = 'q';
  if (move.size() == 5) {
    piece = move[4];
    if (std::string_view("qrbn").find(piece) == std::string_view::npos || !IsPromotion(model_, from, to)) return false;
  }
  const char previous = model_.PromotionPiece();
  model_.SetPromotionPiece(piece);
  if (model_.MakeMove(from, to)) return true;
  model_.SetPromotionPiece(previous);
  return false;
}

std::vector<std::string> UciSession::LegalMoves() const {
  std::vector<std::string> moves;
  for (int o = 1; o <= 64; ++o) {
    for (int n = 1; n <= 64; ++n) {
      const auto from = static_cast<Square>(o);
      const auto to = static_cast<Square>(n);
      if (!model_.IsLegalMove(from, to)) continue;
      const std::string text = UciSquare(from) + UciSquare(to);
      if (IsPromotion(model_, from, to)) {
        for (char p : {'b', 'n', 'q', 'r'}) moves.push_back(text + p);
      } else {
        moves.push_back(text);
      }
    }
  }
  std::sort(moves.begin(), moves.end());
  return moves;
}

void UciSession::Legal() {
  out_ << "legal";
  for (const auto& m : LegalMoves()) out_ << ' ' << m;
  out_ << '\n';
}

}  // namespace tabulim
