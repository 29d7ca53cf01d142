#pragma once
// Thinking on the player's time: while the player is to move, threads of the lowest priority
// (one per core by default) search the positions after the player's likely replies, each
// reply on one thread with that thread's own engine started from the state the game's
// engine will hold, so that a reply found here is the very one, at the very depth, that the
// game's own search would give.

#include "board/engine/engine.h"
#include "board/model/chess_types.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tabulim {

// All a search reads of the board.
struct BoardPosition {
  std::array<char, 66> cells{};  // 1..64 the squares by ordinal, as the board keeps them
  bool whiteToMove = true;
  CastleSet castling;
  Square enPassant = Square::None;

  static BoardPosition Read(const char* cells, bool whiteToMove, CastleSet castling, Square enPassant);
  bool operator==(const BoardPosition&) const = default;
};

// The positions after the player's moves in `root` but `skip`, in the order they are worth
// searching on his time. `engine` makes the quick searches that rank them; its StopRequested
// ends the ranking with nothing.
std::vector<BoardPosition> RankReplies(Engine& engine, const BoardPosition& root,
                                       const std::optional<BoardPosition>& skip);

// The number of pondering threads for a setting: a positive count as it is, anything else
// every core of the machine.
int PonderThreadCount(int setting);

class Ponderer {
 public:
  explicit Ponderer(int threads = 1);
  // Stops the search first.
  ~Ponderer();
  Ponderer(const Ponderer&) = delete;
  Ponderer& operator=(const Ponderer&) = delete;

  // Forgets what was searched and starts on the player's turn in `root`: each of the
  // player's replies, most likely first (`expected`, an engine move or 0, leads), searched
  // to `depth`, the depth the computer's answer will be given, from `carried`, the state of
  // the game's engine.
  void Start(const BoardPosition& root, const Engine::CarriedState& carried, std::uint32_t expected, int depth);
  // Ends the search at once and waits for its threads; finished searches are kept.
  void Stop();
  // From the next Start on; at least one.
  void SetThreads(int threads);
  int Threads() const { return threadCount_.load(); }
  // Run on a searching thread after every change the methods below report; set before the
  // first Start.
  std::function<void()> OnChange;
  // For tests: acts as for a user who may not raise a thread's priority again, so that a
  // taken-over search is handed to a thread of normal priority.
  void SetPriorityRestorable(bool value) { priorityRestorable_.store(value); }
  // From the next Start on: true (the default), the threads run in the idle class, taking
  // only cores nothing else wants; false, ten steps nicer than the program, so that they
  // still move on a machine kept busy by other work (tests on a loaded machine).
  void SetIdleClass(bool value) { idleClass_.store(value); }
  // Whether `position` was searched to exactly `depth` from the state in `carried`; if it was,
  // `carried` becomes the state that search left, whose line starts with the reply. When that
  // very search is running, waits for it to end instead of losing it, the other threads
  // stopped and that one back at the program's priority, or, where that priority cannot be
  // given back, the same search started beside it on a thread of the caller's priority,
  // whichever ends first; `giveUp` (polled) or a Stop ends the wait with false.
  bool Take(const BoardPosition& position, int depth, Engine::CarriedState& carried, const std::atomic<bool>& giveUp);

  // For tests and measurements.
  bool Searching() const { return runningThreads_.load() > 0; }
  // Finished searches (one per position and depth) since the last Start.
  int FinishedSearches() const;
  // Whether `position` was searched to `depth` since the last Start.
  bool Ready(const BoardPosition& position, int depth) const;
  // A position being searched now, if any (the first thread's first).
  std::optional<BoardPosition> Current() const;
  // The positions being searched now, one per busy thread.
  std::vector<BoardPosition> Searched() const;
  // The threads started by the last Start that have not ended.
  int RunningThreads() const { return runningThreads_.load(); }
  std::uint64_t Hits() const { return hits_.load(); }
  // Of the hits, those that waited for the running search.
  std::uint64_t TakenOver() const { return takenOver_.load(); }
  // Of those, the ones searched again beside it, its priority not given back.
  std::uint64_t HandedOver() const { return handedOver_.load(); }

 private:
  struct Finished {
    BoardPosition position;
    int depth = 0;
    std::unique_ptr<Engine::CarriedState> after;
  };
  // One searching thread and its engine, whose StopRequested is set from outside.
  struct Searcher {
    std::thread thread;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::optional<BoardPosition> current;  // under resultsMutex_
    int threadId = 0;                      // under resultsMutex_, while it runs lowered
    int policy = 0;                        // its scheduling before it lowered it
    int nice = 0;
  };
  enum class Ranking { NotYet, Running, Done };

  void Run(Searcher& searcher, int depth);
  // The helper searching the taken-over position at the caller's priority.
  void RunHelper(Searcher& helper, BoardPosition position, int depth);
  // Under resultsMutex_: the next reply to search, or none when the turn's work is done.
  std::optional<BoardPosition> NextReply(std::unique_lock<std::mutex>& lock, Searcher& searcher);
  // Searches one reply as the one under way.
  void SearchReply(Searcher& searcher, const BoardPosition& position, int depth);
  void Search(Engine& engine, const BoardPosition& position, int depth);
  // Under resultsMutex_: the finished search of that position at that depth, if any.
  const Finished* Find(const BoardPosition& position, int depth) const;
  // Under resultsMutex_: whether that searcher is back at the program's priority.
  bool RestorePriority(Searcher& searcher);
  void StopAll();
  // Wakes the waits in Take and tells OnChange.
  void Changed();

  // Start and Stop come from the GUI thread and the worker; this orders them.
  std::mutex controlMutex_;
  std::atomic<int> threadCount_{1};
  std::atomic<bool> priorityRestorable_{true};
  std::atomic<bool> idleClass_{true};
  std::vector<std::unique_ptr<Searcher>> searchers_;  // changed only under controlMutex_
  std::unique_ptr<Searcher> helper_;                  // under resultsMutex_ until joined
  Engine::CarriedState startState_;                   // written only while no thread is running
  BoardPosition root_;
  std::atomic<bool> stop_{false};
  // Set by a Take waiting for a running search: no thread starts another.
  std::atomic<bool> lastOne_{false};
  std::atomic<int> runningThreads_{0};
  std::atomic<std::uint64_t> hits_{0};
  std::atomic<std::uint64_t> takenOver_{0};
  std::atomic<std::uint64_t> handedOver_{0};

  mutable std::mutex resultsMutex_;
  std::condition_variable changed_;  // a search finished an iteration or ended, or work came
  std::vector<Finished> finished_;
  bool startValid_ = false;  // under resultsMutex_: startState_ belongs to finished_
  // Under resultsMutex_: the turn's work, handed out in order.
  std::optional<BoardPosition> expected_;
  bool expectedTaken_ = false;
  Ranking ranking_ = Ranking::NotYet;
  std::vector<BoardPosition> ranked_;
  std::size_t nextRanked_ = 0;
};

}  // namespace tabulim
