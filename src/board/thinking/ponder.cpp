#include "board/thinking/ponder.h"

#include "board/model/chess_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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
constexpr int kGuessDepth = 4;
// Nodes added to every quick search's count, so that a reply whose quick search was nearly
// free is not taken for one whose deep search will be.
constexpr std::uint64_t kNodesFloor = 1000;

// How likely the player is to choose the move at that place (1 = the best) of the ranking by
// the quick searches' scores, up to a constant: it falls about as the place to the power
// 1.2, as measured against a rated opponent (see bench_reply_guess).
double PlaceLikelihood(int place) { return std::pow(static_cast<double>(place), -1.2); }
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

namespace {

// A shallow search of a reply: the score for the side to move after it (lower is better for
// the player) and its nodes, which tell what a deeper search of it will cost.
struct Guess {
  int score = 0;
  std::uint64_t nodes = 0;
};

Guess QuickGuess(Engine& e, const BoardPosition& position) {
  int depth = kGuessDepth;
  Guess guess;
  e.SetLinks(LinksTo(position, &depth));
  e.ClearPrincipalVariation();
  e.OnIteration = [&](const SearchIteration& it) { guess.score = it.score; };
  e.FindBestMove();
  e.OnIteration = nullptr;
  guess.nodes = e.Nodes();
  return guess;
}

}  // namespace

std::vector<BoardPosition> RankReplies(Engine& engine, const BoardPosition& root,
                                       const std::optional<BoardPosition>& skip) {
  int depth = 1;
  engine.SetLinks(LinksTo(root, &depth));
  engine.PrepareSearch();
  engine.GenerateMoves();
  std::vector<std::uint32_t> moves;
  for (int i = engine.ListBegin(); i < engine.ListEnd(); ++i) moves.push_back(engine.MoveAt(i));
  struct Candidate {
    BoardPosition position;
    Guess guess;
    double worth = 0;
  };
  std::vector<Candidate> candidates;
  for (std::uint32_t move : moves) {
    if (engine.StopRequested.load()) return {};
    const auto after = After(root, move);
    if (!after || (skip && *after == *skip)) continue;
    candidates.push_back({*after, QuickGuess(engine, *after)});
  }
  if (engine.StopRequested.load()) return {};
  // Ranked by the player's score, best first; then the likelihood of each place per node its
  // search is likely to take: a cheap reply of middling likelihood goes before a costly one
  // barely likelier.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.guess.score < b.guess.score; });
  const int firstPlace = skip ? 2 : 1;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    candidates[i].worth = PlaceLikelihood(firstPlace + static_cast<int>(i)) /
                          static_cast<double>(candidates[i].guess.nodes + kNodesFloor);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.worth > b.worth; });
  std::vector<BoardPosition> replies;
  for (const Candidate& c : candidates) replies.push_back(c.position);
  return replies;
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
  // will not ask for is time taken from the next likely reply. The expected reply goes
  // first, before the others are even ranked.
  std::optional<BoardPosition> first;
  if (expected != 0) first = After(root, expected);
  if (first) SearchReply(*first, depth);
  if (!stop_.load() && !lastOne_.load()) {
    for (const BoardPosition& position : RankReplies(*engine_, root, first)) {
      if (stop_.load() || lastOne_.load()) break;
      SearchReply(position, depth);
    }
  }
  {
    std::lock_guard lock(resultsMutex_);
    threadId_ = 0;
  }
  searching_.store(false);
}

void Ponderer::SearchReply(const BoardPosition& position, int depth) {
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
