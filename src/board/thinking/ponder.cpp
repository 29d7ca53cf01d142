#include "board/thinking/ponder.h"

#include "board/model/chess_model.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

namespace tabulim {

namespace {

// How much nicer than the rest of the program the pondering thread runs: the GUI and the
// game's own search always go first, and it takes only what is left of the cores.
constexpr int kNicer = 10;
// The depth of the quick search that guesses the player's best move.
constexpr int kGuessDepth = 3;

void LowerThisThreadsPriority() {
  const pid_t thread = gettid();
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(thread), std::min(19, nice + kNicer));
}

EngineLinks LinksTo(const BoardPosition& p, const int* depth) {
  return {p.cells.data(), &p.whiteToMove, &p.castling, &p.enPassant, depth};
}

char PromotionLetter(std::uint32_t move) {
  if (!(engine_move::Flags(move) & engine_move::kPromotion)) return '\0';
  switch (engine_move::Promotion(move)) {
    case 1: return 'n';
    case 2: return 'b';
    case 3: return 'r';
    default: return 'q';
  }
}

// The board after one of the player's moves, made by the same rules model as the game's.
std::optional<BoardPosition> After(const BoardPosition& root, std::uint32_t move) {
  ChessModel model;
  model.SetRepetitionFreeze(false);
  model.SetPosition(std::string_view(root.cells.data() + 1, 64));
  model.SetWhiteToMove(root.whiteToMove);
  model.SetCastlingAllowed(root.castling);
  model.SetEnPassant(root.enPassant);
  const Square from = SquareFromOrd(engine_move::Origin(move) + 1);
  const Square to = SquareFromOrd(engine_move::Destination(move) + 1);
  const char promotion = PromotionLetter(move);
  if (promotion != '\0') model.SetPromotionPiece(promotion);
  if (!model.PerformMove(from, to)) return std::nullopt;
  return BoardPosition::Read(model.Cells(), model.WhiteToMove(), model.CastlingAllowed(), model.EnPassant());
}

bool SameMove(std::uint32_t a, std::uint32_t b) { return ((a ^ b) & 0xFFFFFF) == 0; }

}  // namespace

BoardPosition BoardPosition::Read(const char* cells, bool whiteToMove, CastleSet castling, Square enPassant) {
  BoardPosition p;
  std::memcpy(p.cells.data(), cells, p.cells.size());
  p.cells[0] = ' ';
  p.cells[65] = '\0';
  p.whiteToMove = whiteToMove;
  p.castling = castling;
  p.enPassant = enPassant;
  return p;
}

Ponderer::Ponderer() : engine_(std::make_unique<Engine>()) {}

Ponderer::~Ponderer() { Stop(); }

void Ponderer::Start(const BoardPosition& root, const Engine::CarriedState& carried, std::uint32_t expected,
                     int deepest) {
  std::lock_guard control(controlMutex_);
  stop_.store(true);
  engine_->StopRequested.store(true);
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(resultsMutex_);
    finished_.clear();
    startState_ = carried;
    startValid_ = true;
  }
  stop_.store(false);
  engine_->StopRequested.store(false);
  searching_.store(true);
  thread_ = std::thread([this, root, expected, deepest] { Run(root, expected, deepest); });
}

void Ponderer::Stop() {
  std::lock_guard control(controlMutex_);
  stop_.store(true);
  engine_->StopRequested.store(true);
  if (thread_.joinable()) thread_.join();
  searching_.store(false);
}

bool Ponderer::Take(const BoardPosition& position, int depth, Engine::CarriedState& carried) {
  std::lock_guard lock(resultsMutex_);
  if (!startValid_ || !(startState_ == carried)) return false;
  for (const Finished& f : finished_) {
    if (f.depth != depth || !(f.position == position)) continue;
    carried = *f.after;
    hits_.fetch_add(1);
    return true;
  }
  return false;
}

int Ponderer::FinishedSearches() const {
  std::lock_guard lock(resultsMutex_);
  return static_cast<int>(finished_.size());
}

void Ponderer::Run(BoardPosition root, std::uint32_t expected, int deepest) {
  LowerThisThreadsPriority();
  for (const BoardPosition& position : Replies(root, expected, deepest)) {
    if (stop_.load()) break;
    Search(position, deepest);
  }
  searching_.store(false);
}

std::vector<BoardPosition> Ponderer::Replies(const BoardPosition& root, std::uint32_t expected, int deepest) {
  // The engine's own order: the expected reply, the best of a quick search, then the
  // generator's list as the search would try it (captures by value first).
  int depth = std::min(kGuessDepth, deepest);
  Engine& e = *engine_;
  e.SetLinks(LinksTo(root, &depth));
  e.PrepareSearch();
  e.GenerateMoves();
  std::vector<std::pair<std::uint32_t, int>> listed;
  for (int i = e.ListBegin(); i < e.ListEnd(); ++i) listed.emplace_back(e.MoveAt(i), e.MoveScore(i));
  std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::uint32_t> order;
  if (expected != 0) order.push_back(expected);
  e.ClearPrincipalVariation();
  e.FindBestMove();
  if (stop_.load()) return {};
  if (e.PrincipalLength() > 0) order.push_back(e.PrincipalMove(0));
  for (const auto& [move, score] : listed) order.push_back(move);

  std::vector<BoardPosition> replies;
  std::vector<std::uint32_t> seen;
  for (std::uint32_t move : order) {
    if (std::any_of(seen.begin(), seen.end(), [&](std::uint32_t m) { return SameMove(m, move); })) continue;
    seen.push_back(move);
    if (auto after = After(root, move)) replies.push_back(*after);
  }
  return replies;
}

void Ponderer::Search(const BoardPosition& position, int deepest) {
  int depth = deepest;
  Engine& e = *engine_;
  e.SetLinks(LinksTo(position, &depth));
  e.RestoreCarried(startState_);
  e.OnIteration = [&](const SearchIteration& it) {
    auto after = std::make_unique<Engine::CarriedState>();
    e.SaveCarried(*after);
    std::lock_guard lock(resultsMutex_);
    finished_.push_back({position, it.depth, std::move(after)});
  };
  e.FindBestMove();
  e.OnIteration = nullptr;
}

}  // namespace tabulim
