#include "uci_search.h"

#include "board/engine/engine.h"
#include "board/engine/engine_bench.h"
#include "board/engine/search_depth_rule.h"
#include "board/uci/level_ratings.h"
#include "uci_go.h"
#include "board/uci/uci_moves.h"
#include "uci_session.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tabulim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultDepth = 5;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

EngineLinks LinksTo(const ChessModel& model, const int* depth) {
  return {model.Cells(), &model.WhiteToMoveRef(), &model.CastlingRef(), &model.EnPassantRef(), depth};
}

Milliseconds Since(Clock::time_point start) { return Clock::now() - start; }

// "cp N", or "mate N" (moves, negative when the side to move is mated) for a mate score.
std::string ScoreText(int score) {
  constexpr int kMateBound = Engine::kInfinity - Engine::kMaxPly;
  if (score >= kMateBound) return "mate " + std::to_string((Engine::kInfinity - score + 1) / 2);
  if (score <= -kMateBound) return "mate -" + std::to_string((Engine::kInfinity + score) / 2);
  return "cp " + std::to_string(score);
}

// What one "go" asks of the search thread.
struct Job {
  int depth = kDefaultDepth;
  TimeBudget budget;
  std::optional<std::uint64_t> nodes;
  bool infinite = false;
  bool ponder = false;
};

class UciSearch : public UciSearchHandle {
 public:
  explicit UciSearch(UciSession& session) : session_(session), random_(std::random_device{}()) {
    if (const char* path = std::getenv("TABULIM_UCI_TIMING"); path && *path) timingLog_.reset(std::fopen(path, "a"));
  }
  ~UciSearch() override {
    Stop();
    Wait();
    for (const auto& [outside, searched] : timings_)
      std::fprintf(timingLog_.get(), "%.3f %.3f\n", outside.count(), searched.count());
  }

  void Register();
  void Wait() override {
    if (thread_.joinable()) thread_.join();
  }
  void Finish() override {
    {
      std::lock_guard lock(mutex_);
      if (running_ && (job_.infinite || pondering_)) StopLocked();
    }
    Wait();
  }

 private:
  void Stop() {
    std::lock_guard lock(mutex_);
    StopLocked();
  }
  void StopLocked() {
    stopped_ = true;
    engine_->StopRequested.store(true);
    changed_.notify_all();
  }
  void PonderHit() {
    std::lock_guard lock(mutex_);
    if (!pondering_) return;
    pondering_ = false;
    clockStart_ = session_.LineReceived();
    changed_.notify_all();
  }
  bool Running() {
    std::lock_guard lock(mutex_);
    return running_;
  }

  void SetOption(const UciSession::Args& args);
  void Go(const UciSession::Args& args);
  int DepthForNextMove();
  void Run();
  void Watch();
  void Report(const SearchIteration& it);
  void AnswerBestMove();
  void Perft(int depth);
  void Bench();

  UciSession& session_;
  std::unique_ptr<Engine> engine_ = std::make_unique<Engine>();
  std::mt19937 random_;
  // Per move, when asked for: the time outside the search and the search's own, in ms.
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> timingLog_;
  std::vector<std::pair<Milliseconds, Milliseconds>> timings_;  // written by the search thread only
  int depthOption_ = kDefaultDepth;
  int levelOption_ = 0;  // 0: the Depth option decides
  bool limitStrength_ = false;
  int eloOption_ = MinLevelElo();

  // The search in progress. The thread's own fields are written by it alone;
  // the flags under mutex_ are shared with the reading thread and the watchdog.
  std::thread thread_;
  Job job_;
  int depth_ = kDefaultDepth;  // read by the engine through its links
  Clock::time_point start_;
  Clock::time_point iterationStart_;
  std::optional<Milliseconds> lastIteration_, iterationBefore_;
  std::vector<std::uint32_t> line_;  // of the last finished iteration

  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;
  bool searched_ = false;  // the engine has returned
  bool stopped_ = false;
  bool pondering_ = false;
  std::optional<Clock::time_point> clockStart_;
};

void UciSearch::Register() {
  UciSession& s = session_;
  s.AddIdentityLine("option name Depth type spin default " + std::to_string(kDefaultDepth) + " min " +
                    std::to_string(kMinSearchDepth) + " max " + std::to_string(kMaxSearchDepth));
  s.AddIdentityLine("option name Level type spin default 0 min 0 max " + std::to_string(kLevelRatings.back().level));
  s.AddIdentityLine("option name Ponder type check default false");
  s.AddIdentityLine("option name UCI_LimitStrength type check default false");
  s.AddIdentityLine("option name UCI_Elo type spin default " + std::to_string(MinLevelElo()) + " min " +
                    std::to_string(MinLevelElo()) + " max " + std::to_string(MaxLevelElo()));
  // Whatever changes the position or the engine first waits for the search in progress
  // (ending one that would only end on "stop"); "quit" ends it at once.
  s.SetCommandGate([this](std::string_view command) {
    if (command == "isready" || command == "uci" || command == "stop" || command == "ponderhit" || !Running()) return;
    if (command == "quit") Stop();
    Finish();
  });
  s.AddCommand("stop", [this](UciSession&, const UciSession::Args&) { Stop(); });
  s.AddCommand("ponderhit", [this](UciSession&, const UciSession::Args&) { PonderHit(); });
  s.AddCommand("ucinewgame", [this](UciSession& session, const UciSession::Args&) {
    session.Model().NewGame();
    session.HandleLine("position startpos");
    engine_->ClearPrincipalVariation();
  });
  s.AddCommand("setoption", [this](UciSession&, const UciSession::Args& args) { SetOption(args); });
  s.AddCommand("go", [this](UciSession&, const UciSession::Args& args) { Go(args); });
  s.AddCommand("bench", [this](UciSession&, const UciSession::Args&) { Bench(); });
}

void UciSearch::SetOption(const UciSession::Args& args) {
  // setoption name <name words> [value <value words>]
  const auto nameAt = std::find(args.begin(), args.end(), "name");
  const auto valueAt = std::find(args.begin(), args.end(), "value");
  std::string name, value;
  for (auto it = nameAt == args.end() ? args.end() : nameAt + 1; it < valueAt; ++it)
    name += (name.empty() ? "" : " ") + *it;
  for (auto it = valueAt == args.end() ? args.end() : valueAt + 1; it < args.end(); ++it)
    value += (value.empty() ? "" : " ") + *it;
  const std::string key = Lower(name);
  auto number = [&]() -> std::optional<int> {
    try {
      std::size_t used = 0;
      const int n = std::stoi(value, &used);
      if (used == value.size()) return n;
    } catch (...) {
    }
    session_.Send("info string invalid value for " + name + '\n');
    return std::nullopt;
  };
  if (key == "depth") {
    if (const auto n = number()) depthOption_ = ClampSearchDepth(*n);
  } else if (key == "level") {
    if (const auto n = number()) levelOption_ = std::clamp(*n, 0, kLevelRatings.back().level);
  } else if (key == "uci_limitstrength") {
    limitStrength_ = Lower(value) == "true";
  } else if (key == "uci_elo") {
    if (const auto n = number()) eloOption_ = std::clamp(*n, MinLevelElo(), MaxLevelElo());
  } else if (key != "ponder") {
    session_.Send("info string unknown option " + name + '\n');
  }
}

int UciSearch::DepthForNextMove() {
  const int level = limitStrength_ ? LevelForElo(eloOption_) : levelOption_;
  if (level == 0) return depthOption_;
  // The game's own rule: its level for the first moves, then a depth drawn around it.
  return ChooseSearchDepth(level, session_.HalfMovesPlayed(), false, false, [this](int n) {
    return n <= 0 ? 0 : static_cast<int>(random_() % static_cast<unsigned>(n));
  });
}

void UciSearch::Go(const UciSession::Args& args) {
  Wait();
  const GoRequest go = ParseGo(args);
  if (go.perft) {
    Perft(*go.perft);
    return;
  }
  // Searched whenever the rules of chess leave the side to move a move.
  if (!session_.Model().HasLegalMove()) {
    session_.Send("bestmove 0000\n");
    return;
  }
  Job job;
  job.depth = go.depth ? ClampSearchDepth(*go.depth) : go.infinite ? kMaxSearchDepth : DepthForNextMove();
  job.budget = BudgetFor(go, session_.Model().WhiteToMove());
  job.nodes = go.nodes;
  job.infinite = go.infinite;
  job.ponder = go.ponder;
  {
    std::lock_guard lock(mutex_);
    job_ = job;
    running_ = true;
    searched_ = false;
    stopped_ = false;
    pondering_ = go.ponder;
    start_ = session_.LineReceived();
    clockStart_.reset();
    if (!go.ponder) clockStart_ = start_;
    engine_->StopRequested.store(false);
  }
  thread_ = std::thread([this] { Run(); });
}

void UciSearch::Run() {
  std::thread watchdog([this] { Watch(); });
  depth_ = job_.depth;
  line_.clear();
  lastIteration_.reset();
  iterationBefore_.reset();
  engine_->SetNodeLimit(job_.nodes ? *job_.nodes : ~std::uint64_t{0});
  engine_->SetLinks(LinksTo(session_.Model(), &depth_));
  engine_->OnIteration = [this](const SearchIteration& it) { Report(it); };
  iterationStart_ = Clock::now();
  const Clock::time_point searchStart = iterationStart_;
  engine_->FindBestMove();
  const Milliseconds searched = Since(searchStart);
  engine_->OnIteration = nullptr;
  engine_->SetNodeLimit(~std::uint64_t{0});
  {
    std::unique_lock lock(mutex_);
    searched_ = true;
    changed_.notify_all();
    // An infinite search answers only when stopped, a pondering one when stopped or hit.
    changed_.wait(lock, [this] { return stopped_ || (!job_.infinite && !pondering_); });
  }
  // Answered before the watchdog is joined: on a busy machine its wake-up can take milliseconds.
  AnswerBestMove();
  // The host's view of the move: from its go to our answer, less the engine's own work.
  // Kept in memory until the end, so that writing it never delays the next move.
  if (timingLog_ && !job_.ponder) timings_.emplace_back(Since(start_) - searched, searched);
  watchdog.join();
  std::lock_guard lock(mutex_);
  running_ = false;
}

// Stops the search at the hard limit of its budget, counted from the clock's start.
void UciSearch::Watch() {
  std::unique_lock lock(mutex_);
  while (!searched_ && !stopped_) {
    if (clockStart_ && job_.budget.hard) {
      const auto deadline = *clockStart_ + std::chrono::duration_cast<Clock::duration>(*job_.budget.hard);
      if (!changed_.wait_until(lock, deadline, [this] { return searched_ || stopped_; })) {
        engine_->StopRequested.store(true);
        return;
      }
    } else {
      changed_.wait(lock, [this] { return searched_ || stopped_ || (clockStart_ && job_.budget.hard); });
    }
  }
}

void UciSearch::Report(const SearchIteration& it) {
  const Clock::time_point now = Clock::now();
  const double ms = Milliseconds(now - start_).count();
  std::string text =
      "info depth " + std::to_string(it.depth) + " score " + ScoreText(it.score) + " nodes " +
      std::to_string(it.nodes) + " time " + std::to_string(static_cast<long long>(ms)) + " nps " +
      std::to_string(static_cast<long long>(static_cast<double>(it.nodes) * 1000.0 / std::max(ms, 1.0))) + " pv";
  for (int i = 0; i < it.pvLength; ++i) text += ' ' + engine_move::Text(it.pv[i]);
  session_.Send(text + '\n');
  line_.assign(it.pv, it.pv + it.pvLength);

  iterationBefore_ = lastIteration_;
  lastIteration_ = now - iterationStart_;
  iterationStart_ = now;
  if (it.depth >= depth_) return;
  std::lock_guard lock(mutex_);
  if (clockStart_ && job_.budget.soft &&
      !NextIterationFits(now - *clockStart_, *lastIteration_, iterationBefore_, *job_.budget.soft))
    engine_->StopRequested.store(true);  // no further iteration starts
}

void UciSearch::AnswerBestMove() {
  std::string best, ponder;
  if (!line_.empty()) {
    // The last finished iteration's line; the engine played its first move at the root, so
    // it is legal, and the answer goes out without listing the position's moves.
    best = engine_move::Text(line_[0]);
    if (line_.size() > 1) ponder = engine_move::Text(line_[1]);
    session_.Send("bestmove " + best + (ponder.empty() ? "" : " ponder " + ponder) + '\n');
    return;
  }
  const std::vector<std::string> legal = UciLegalMoves(session_.Model());
  auto isLegal = [&](const std::string& m) { return std::find(legal.begin(), legal.end(), m) != legal.end(); };
  if (isLegal(engine_move::Text(engine_->PrincipalMove(0)))) {
    // Stopped inside the first iteration: the move it had found so far.
    best = engine_move::Text(engine_->PrincipalMove(0));
  } else {
    best = legal.front();
  }
  session_.Send("bestmove " + best + (ponder.empty() ? "" : " ponder " + ponder) + '\n');
}

void UciSearch::Perft(int depth) {
  Engine& e = *engine_;
  const int unused = 1;
  e.SetLinks(LinksTo(session_.Model(), &unused));
  e.PrepareSearch();
  std::uint64_t total = 0;
  std::string text;
  if (depth < 1) {
    total = 1;
  } else {
    e.GenerateMoves();
    for (int i = e.ListBegin(); i < e.ListEnd(); ++i) {
      const std::uint32_t move = e.MoveAt(i);
      if (!e.DoMove(move)) continue;
      const std::uint64_t count = e.Perft(depth - 1);
      e.UndoMove();
      total += count;
      text += engine_move::Text(move) + ": " + std::to_string(count) + '\n';
    }
  }
  session_.Send(text + "\nNodes searched: " + std::to_string(total) + "\n\n");
}

void UciSearch::Bench() {
  auto engine = std::make_unique<Engine>();
  const auto start = Clock::now();
  int index = 0;
  const std::size_t count = BenchPositions().size();
  const std::uint64_t total = RunBench(*engine, [&](const BenchPosition& p, const Engine& e) {
    session_.Send("bench " + std::to_string(++index) + '/' + std::to_string(count) + " depth " +
                  std::to_string(p.depth) + " nodes " + std::to_string(e.Nodes()) + " bestmove " +
                  engine_move::Text(e.PrincipalMove(0)) + " fen " + p.fen + '\n');
  });
  const double ms = Since(start).count();
  session_.Send("\nTotal time (ms) : " + std::to_string(static_cast<long long>(ms)) +
                "\nNodes searched  : " + std::to_string(total) + "\nNodes/second    : " +
                std::to_string(static_cast<long long>(static_cast<double>(total) * 1000.0 / std::max(ms, 1.0))) + '\n');
}

}  // namespace

std::shared_ptr<UciSearchHandle> AddSearchCommands(UciSession& session) {
  auto search = std::make_shared<UciSearch>(session);
  search->Register();
  return search;
}

}  // namespace tabulim
