#include "board/thinking/ponder.h"

#include "board/model/chess_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <sched.h>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <sys/resource.h>
#include <unistd.h>

namespace tabulim {

namespace {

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

int PonderThreadCount(int setting) {
  constexpr int kMostThreads = 256;
  if (setting > 0) return std::min(setting, kMostThreads);
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostThreads);
}

Ponderer::Ponderer(int threads) { SetThreads(threads); }

Ponderer::~Ponderer() { Stop(); }

void Ponderer::SetThreads(int threads) { threadCount_.store(std::max(1, threads)); }

void Ponderer::StopAll() {
  stop_.store(true);
  {
    std::lock_guard lock(resultsMutex_);
    for (auto& s : searchers_) s->engine->StopRequested.store(true);
    if (helper_) helper_->engine->StopRequested.store(true);
  }
  changed_.notify_all();
  for (auto& s : searchers_) {
    if (s->thread.joinable()) s->thread.join();
  }
  std::unique_ptr<Searcher> helper;
  {
    std::lock_guard lock(resultsMutex_);
    helper = std::move(helper_);
  }
  if (helper && helper->thread.joinable()) helper->thread.join();
}

void Ponderer::Start(const BoardPosition& root, const Engine::CarriedState& carried, std::uint32_t expected,
                     int depth) {
  std::lock_guard control(controlMutex_);
  StopAll();
  const auto count = static_cast<std::size_t>(threadCount_.load());
  searchers_.resize(std::min(searchers_.size(), count));
  while (searchers_.size() < count) searchers_.push_back(std::make_unique<Searcher>());
  {
    std::lock_guard lock(resultsMutex_);
    finished_.clear();
    startState_ = carried;
    startValid_ = true;
    root_ = root;
    expected_ = expected != 0 ? After(root, expected) : std::nullopt;
    expectedTaken_ = false;
    ranking_ = Ranking::NotYet;
    ranked_.clear();
    nextRanked_ = 0;
    for (auto& s : searchers_) {
      s->engine->StopRequested.store(false);
      s->current.reset();
    }
  }
  stop_.store(false);
  lastOne_.store(false);
  runningThreads_.store(static_cast<int>(count));
  for (auto& s : searchers_) s->thread = std::thread([this, searcher = s.get(), depth] { Run(*searcher, depth); });
}

void Ponderer::Stop() {
  std::lock_guard control(controlMutex_);
  StopAll();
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
    Searcher* owner = nullptr;
    for (auto& s : searchers_) {
      if (s->current && *s->current == position) owner = s.get();
    }
    if (!owner || stop_.load()) return false;
    lastOne_.store(true);
    // The other replies would only take cores from this one.
    for (auto& s : searchers_) {
      if (s.get() != owner) s->engine->StopRequested.store(true);
    }
    changed_.notify_all();
    takenOver_.fetch_add(1);
    if (!RestorePriority(*owner)) {
      // Left at the lowest priority, the search could wait behind any other program for
      // ever: the same search runs beside it at ours, and the first to end gives the answer.
      handedOver_.fetch_add(1);
      helper_ = std::make_unique<Searcher>();
      helper_->current = position;
      Searcher* helper = helper_.get();
      helper->thread = std::thread([this, helper, position, depth] { RunHelper(*helper, position, depth); });
    }
    auto underWay = [&] {
      return (owner->current && *owner->current == position) ||
             (helper_ && helper_->current && *helper_->current == position);
    };
    while (!(found = Find(position, depth))) {
      if (!underWay() || stop_.load() || giveUp.load()) return false;
      changed_.wait_for(lock, kGiveUpPoll);
    }
    owner->engine->StopRequested.store(true);
    if (helper_) helper_->engine->StopRequested.store(true);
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
  for (const auto& s : searchers_) {
    if (s->current) return s->current;
  }
  return std::nullopt;
}

std::vector<BoardPosition> Ponderer::Searched() const {
  std::lock_guard lock(resultsMutex_);
  std::vector<BoardPosition> positions;
  for (const auto& s : searchers_) {
    if (s->current) positions.push_back(*s->current);
  }
  return positions;
}

namespace {

// The lowest priority there is: the thread runs only on a core nothing else wants, so it
// never delays the GUI, the game's own search or another program. Where that is refused,
// the highest nice value.
void LowerOwnPriority(bool idleClass, int& threadId, int& policy, int& nice) {
  threadId = static_cast<int>(gettid());
  policy = sched_getscheduler(threadId);
  errno = 0;
  nice = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
  if (policy < 0 || errno != 0) {
    threadId = 0;
    return;
  }
  sched_param param{};
  if (!idleClass || sched_setscheduler(threadId, SCHED_IDLE, &param) != 0)
    setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), std::min(19, nice + (idleClass ? 19 : 10)));
}

}  // namespace

bool Ponderer::RestorePriority(Searcher& searcher) {
  // Raising a priority again needs a right most users lack; then it stays where it is.
  if (searcher.threadId == 0 || !priorityRestorable_.load()) return false;
  sched_param param{};
  if (sched_setscheduler(searcher.threadId, searcher.policy, &param) != 0) return false;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(searcher.threadId), searcher.nice) == 0;
}

std::optional<BoardPosition> Ponderer::NextReply(std::unique_lock<std::mutex>& lock, Searcher& searcher) {
  // Every reply at the one depth the answer will have before any deeper: a search the game
  // will not ask for is time taken from the next likely reply. The expected reply goes
  // first, before the others are even ranked; one thread ranks while the others wait.
  for (;;) {
    if (stop_.load() || lastOne_.load()) return std::nullopt;
    if (expected_ && !expectedTaken_) {
      expectedTaken_ = true;
      return expected_;
    }
    switch (ranking_) {
      case Ranking::NotYet: {
        ranking_ = Ranking::Running;
        lock.unlock();
        auto ranked = RankReplies(*searcher.engine, root_, expected_);
        lock.lock();
        ranked_ = std::move(ranked);
        ranking_ = Ranking::Done;
        changed_.notify_all();
        break;
      }
      case Ranking::Running: changed_.wait(lock); break;
      case Ranking::Done:
        if (nextRanked_ < ranked_.size()) return ranked_[nextRanked_++];
        return std::nullopt;
    }
  }
}

void Ponderer::Changed() {
  changed_.notify_all();
  if (OnChange) OnChange();
}

void Ponderer::Run(Searcher& searcher, int depth) {
  {
    std::lock_guard lock(resultsMutex_);
    LowerOwnPriority(idleClass_.load(), searcher.threadId, searcher.policy, searcher.nice);
  }
  for (;;) {
    std::optional<BoardPosition> next;
    {
      std::unique_lock lock(resultsMutex_);
      next = NextReply(lock, searcher);
      if (!next) {
        searcher.threadId = 0;
        break;
      }
      searcher.current = *next;
    }
    Changed();
    Search(*searcher.engine, *next, depth);
    {
      std::lock_guard lock(resultsMutex_);
      searcher.current.reset();
    }
    Changed();
  }
  runningThreads_.fetch_sub(1);
  Changed();
}

void Ponderer::RunHelper(Searcher& helper, BoardPosition position, int depth) {
  Search(*helper.engine, position, depth);
  {
    std::lock_guard lock(resultsMutex_);
    helper.current.reset();
  }
  Changed();
}

void Ponderer::Search(Engine& e, const BoardPosition& position, int depth) {
  int searchDepth = depth;
  e.SetLinks(LinksTo(position, &searchDepth));
  e.RestoreCarried(startState_);
  e.OnIteration = [&](const SearchIteration& it) {
    auto after = std::make_unique<Engine::CarriedState>();
    e.SaveCarried(*after);
    {
      std::lock_guard lock(resultsMutex_);
      finished_.push_back({position, it.depth, std::move(after)});
    }
    Changed();
  };
  e.FindBestMove();
  e.OnIteration = nullptr;
}

}  // namespace tabulim
