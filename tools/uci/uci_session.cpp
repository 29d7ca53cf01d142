/*
 * Splits a UCI line into words, looks the first one up in a map of handlers and lets the handler
 * change the rules model or answer through Send. A position command either continues the game
 * already on the model or loads one afresh, and both paths end in PlayMoves, which records what
 * the next command is compared with. Handlers run on the caller's thread and only Send takes a
 * lock, so the model must not be changed while another thread is using it.
 */
#include "uci_session.h"

#include "board/model/fen.h"
#include "board/model/pgn.h"
#include "board/uci/uci_moves.h"

#include <algorithm>
#include <sstream>

namespace tabulim {

namespace {

// Splitting at whitespace also drops the carriage return of a CRLF line end; a blank line gives no
// words.
std::vector<std::string> Words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(std::move(w));
  return words;
}

}  // namespace

UciSession::UciSession(std::ostream& out) : out_(out) {
  model_.SetRepetitionFreeze(false);
  commands_["uci"] = [](UciSession& s, const Args&) { s.Uci(); };
  commands_["isready"] = [](UciSession& s, const Args&) { s.Send("readyok\n"); };
  commands_["ucinewgame"] = [](UciSession& s, const Args&) {
    s.model_.NewGame();
    s.halfMoves_ = 0;
    s.lastPosition_.clear();
    s.startFen_.clear();
  };
  commands_["position"] = [](UciSession& s, const Args& a) { s.Position(a); };
  commands_["legal"] = [](UciSession& s, const Args&) { s.Legal(); };
  commands_["pgn"] = [](UciSession& s, const Args&) { s.Pgn(); };
}

void UciSession::AddCommand(std::string name, CommandHandler handler) {
  commands_[std::move(name)] = std::move(handler);
}

void UciSession::AddIdentityLine(std::string line) { identity_.push_back(std::move(line)); }

// The lock spans both write and flush, so texts sent by the search thread and the reading thread
// cannot mix.
void UciSession::Send(std::string_view text) {
  std::lock_guard lock(outMutex_);
  out_ << text;
  out_.flush();
}

bool UciSession::HandleLine(std::string_view line) {
  // Stamped before the gate, which may wait for a running search, so that wait counts against the
  // move's clock.
  lineReceived_ = std::chrono::steady_clock::now();
  Args words = Words(line);
  if (words.empty()) return true;
  if (gate_) gate_(words.front());
  if (words.front() == "quit") return false;
  const auto it = commands_.find(words.front());
  if (it != commands_.end()) {
    words.erase(words.begin());
    it->second(*this, words);
  }
  return true;
}

void UciSession::Uci() {
  std::string text = "id name Tabulim\nid author the Tabulim developers\n";
  for (const auto& l : identity_) text += l + '\n';
  Send(text + "uciok\n");
}

void UciSession::Position(const Args& args) {
  const auto movesAt = std::find(args.begin(), args.end(), "moves");
  // The same start and the moves played before, more moves after them: only those are played.
  if (!lastPosition_.empty() && PositionKey() == lastPlacement_ && args.size() >= lastPosition_.size() &&
      movesAt != args.end() && std::equal(lastPosition_.begin(), lastPosition_.end(), args.begin()) &&
      (lastPosition_.size() > static_cast<std::size_t>(movesAt - args.begin()))) {
    // After "startpos moves e2e4" three words are remembered, so "startpos moves e2e4 e7e5" plays
    // from index 3, just e7e5.
    PlayMoves(args, lastPosition_.size());
    return;
  }
  // Cleared before parsing, so that after a rejected FEN the next command loads in full instead of
  // continuing.
  lastPosition_.clear();
  std::string fen;
  if (!args.empty() && args.front() == "startpos" && movesAt == args.begin() + 1) {
    fen = kStartFen;
  } else if (!args.empty() && args.front() == "fen") {
    for (auto it = args.begin() + 1; it != movesAt; ++it) fen += *it + ' ';
  }
  // A malformed position keeps the previous one, moves and all.
  const auto parsed = ParseFen(fen);
  if (!parsed) {
    Send("info string invalid fen\n");
    return;
  }
  LoadFen(model_, *parsed);
  startFen_ = fen == kStartFen ? std::string() : ToFen(model_);
  if (!startFen_.empty()) {
    // The position's own counters, which the model does not keep.
    startFen_.resize(startFen_.rfind(" 0 "));
    startFen_ += " " + std::to_string(parsed->halfMoveClock) + " " + std::to_string(parsed->fullMoveNumber);
  }
  // Black to move at move 12 gives 2 * 11 + 1 = 23 half-moves.
  halfMoves_ = 2 * (parsed->fullMoveNumber - 1) + (parsed->whiteToMove ? 0 : 1);
  PlayMoves(args, movesAt == args.end() ? args.size() : static_cast<std::size_t>(movesAt - args.begin()) + 1);
}

void UciSession::PlayMoves(const Args& args, std::size_t from) {
  lastPosition_.assign(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(std::min(from, args.size())));
  for (std::size_t i = from; i < args.size(); ++i) {
    if (!PlayUciMove(args[i])) {
      Send("info string illegal move " + args[i] + '\n');
      break;
    }
    // Only moves really played are remembered, so a command repeated after an illegal move tries
    // that move again.
    lastPosition_.push_back(args[i]);
  }
  lastPlacement_ = PositionKey();
}

// Side to move, castling rights and en passant are included because equal boards can still differ
// in them.
std::string UciSession::PositionKey() const {
  return model_.Position() + (model_.WhiteToMove() ? 'w' : 'b') + std::to_string(model_.CastlingAllowed().Bits()) +
         ' ' + std::to_string(Ord(model_.EnPassant()));
}

bool UciSession::PlayUciMove(std::string_view text) {
  const auto move = FindUciMove(model_, text);
  if (!move) return false;
  PlayLegalMove(model_, *move);
  ++halfMoves_;
  return true;
}

void UciSession::Pgn() { Send(WritePgn(GameFromModel(model_, startFen_))); }

void UciSession::Legal() {
  std::string text = "legal";
  for (const auto& m : UciLegalMoves(model_)) text += ' ' + m;
  Send(text + '\n');
}

}  // namespace tabulim
