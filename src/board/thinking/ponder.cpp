#include "board/thinking/ponder.h"

#include "board/model/chess_model.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <sys/resource.h>
#include <unistd.h>

namespace tabulim {

namespace {

// How much nicer than the rest of the program the pondering thread runs: the GUI and the
// game's own search always go first, and it takes only what is left of the cores.
constexpr int kNicer = 10;
// The depth of the quick searches that rank the player's moves.
constexpr int kGuessDepth = 2;
// How often a Take waiting for the running search looks at its caller's stop.
constexpr auto kGiveUpPoll = std::chrono::milliseconds(10);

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
                     int depth) {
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
  lastOne_.store(false);
  engine_->StopRequested.store(false);
  searching_.store(true);
  thread_ = std::thread([this, root, expected, depth] { Run(root, expected, depth); });
}

void Ponderer::Stop() {
  std::lock_guard control(controlMutex_);
  stop_.store(true);
  engine_->StopRequested.store(true);
  if (thread_.joinable()) thread_.join();
  searching_.store(false);
}

const Ponderer::Finished* Ponderer::Find(const BoardPosition& position, int depth) const {
  for (const Finished& f : finished_) {
    if (f.depth == depth && f.position == position) return &f;
  }
  return nullptr;
}

bool Ponderer::Take(const BoardPosition& position, int depth, Engine::CarriedState& carried,
                    const std::atomic<bool>& giveUp) {
  std::unique_lock lock(resultsMutex_);
  if (!startValid_ || !(startState_ == carried)) return false;
  const Finished* found = Find(position, depth);
  if (!found) {
    // The very search the game would start is under way: the same engine from the same
    // state, so its end is this search's end, reached sooner.
    if (!current_ || !(*current_ == position)) return false;
    lastOne_.store(true);
    RestorePriority();
    takenOver_.fetch_add(1);
    while (!(found = Find(position, depth))) {
      if (!current_ || !(*current_ == position) || giveUp.load()) return false;
      changed_.wait_for(lock, kGiveUpPoll);
    }
  }
  carried = *found->after;
  hits_.fetch_add(1);
  return true;
}

int Ponderer::FinishedSearches() const {
  std::lock_guard lock(resultsMutex_);
  return static_cast<int>(finished_.size());
}

bool Ponderer::Ready(const BoardPosition& position, int depth) const {
  std::lock_guard lock(resultsMutex_);
  return Find(position, depth) != nullptr;
}

std::optional<BoardPosition> Ponderer::Current() const {
  std::lock_guard lock(resultsMutex_);
  return current_;
}

void Ponderer::RestorePriority() {
  // Lowering a nice value needs the right to; without it the search goes on as it was.
  if (threadId_ != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(threadId_), threadNice_);
}

void Ponderer::Run(BoardPosition root, std::uint32_t expected, int depth) {
  {
    std::lock_guard lock(resultsMutex_);
    threadId_ = gettid();
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId_));
    if (errno == 0) {
      threadNice_ = nice;
      setpriority(PRIO_PROCESS, static_cast<id_t>(threadId_), std::min(19, nice + kNicer));
    } else {
      threadId_ = 0;
    }
  }
  // Every reply at the one depth the answer will have before any deeper: a search the game
  // will not ask for is time taken from the next likely reply.
  for (const BoardPosition& position : Replies(root, expected)) {
    if (stop_.load() || lastOne_.load()) break;
    {
      std::lock_guard lock(resultsMutex_);
      current_ = position;
    }
    Search(position, depth);
    {
      std::lock_guard lock(resultsMutex_);
      current_.reset();
    }
    changed_.notify_all();
  }
  {
    std::lock_guard lock(resultsMutex_);
    threadId_ = 0;
  }
  searching_.store(false);
}

std::vector<BoardPosition> Ponderer::Replies(const BoardPosition& root, std::uint32_t expected) {
  int depth = 1;
  Engine& e = *engine_;
  e.SetLinks(LinksTo(root, &depth));
  e.PrepareSearch();
  e.GenerateMoves();
  std::vector<std::uint32_t> moves;
  for (int i = e.ListBegin(); i < e.ListEnd(); ++i) moves.push_back(e.MoveAt(i));
  // The expected reply first, then the others by a quick search's score for the player.
  struct Candidate {
    BoardPosition position;
    int score;
  };
  std::vector<Candidate> candidates;
  for (std::uint32_t move : moves) {
    if (stop_.load()) return {};
    const auto after = After(root, move);
    if (!after) continue;
    candidates.push_back({*after, SameMove(move, expected) ? Engine::kInfinity + 1 : -QuickScore(*after)});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  std::vector<BoardPosition> replies;
  for (const Candidate& c : candidates) replies.push_back(c.position);
  return replies;
}

int Ponderer::QuickScore(const BoardPosition& position) {
  int depth = kGuessDepth;
  int score = 0;
  Engine& e = *engine_;
  e.SetLinks(LinksTo(position, &depth));
  e.ClearPrincipalVariation();
  e.OnIteration = [&](const SearchIteration& it) { score = it.score; };
  e.FindBestMove();
  e.OnIteration = nullptr;
  return score;
}

void Ponderer::Search(const BoardPosition& position, int depth) {
  int searchDepth = depth;
  Engine& e = *engine_;
  e.SetLinks(LinksTo(position, &searchDepth));
  e.RestoreCarried(startState_);
  e.OnIteration = [&](const SearchIteration& it) {
    auto after = std::make_unique<Engine::CarriedState>();
    e.SaveCarried(*after);
    {
      std::lock_guard lock(resultsMutex_);
      finished_.push_back({position, it.depth, std::move(after)});
    }
    changed_.notify_all();
  };
  e.FindBestMove();
  e.OnIteration = nullptr;
}

}  // namespace tabulim
