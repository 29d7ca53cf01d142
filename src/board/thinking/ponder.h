#pragma once
// Thinking on the player's time: while the player is to move, a thread of lower priority
// searches the positions after the player's likely replies, each with its own engine
// started from the state the game's engine will hold, so that a reply found here is the
// very one, at the very depth, that the game's own search would give.

#include "board/engine/engine.h"
#include "board/model/chess_types.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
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

class Ponderer {
 public:
  Ponderer();
  // Stops the search first.
  ~Ponderer();
  Ponderer(const Ponderer&) = delete;
  Ponderer& operator=(const Ponderer&) = delete;

  // Forgets what was searched and starts on the player's turn in `root`: each of the
  // player's replies, most likely first (`expected`, an engine move or 0, leads), searched
  // to `depth`, the depth the computer's answer will be given, from `carried`, the state of
  // the game's engine.
  void Start(const BoardPosition& root, const Engine::CarriedState& carried, std::uint32_t expected, int depth);
  // Ends the search at once and waits for its thread; finished searches are kept.
  void Stop();
  // Whether `position` was searched to exactly `depth` from the state in `carried`; if it was,
  // `carried` becomes the state that search left, whose line starts with the reply. When that
  // very search is running, waits for it to end instead of losing it; `giveUp` (polled) or a
  // Stop ends the wait with false.
  bool Take(const BoardPosition& position, int depth, Engine::CarriedState& carried, const std::atomic<bool>& giveUp);

  // For tests and measurements.
  bool Searching() const { return searching_.load(); }
  // Finished searches (one per position and depth) since the last Start.
  int FinishedSearches() const;
  // Whether `position` was searched to `depth` since the last Start.
  bool Ready(const BoardPosition& position, int depth) const;
  // The position being searched now, if any.
  std::optional<BoardPosition> Current() const;
  std::uint64_t Hits() const { return hits_.load(); }
  // Of the hits, those that waited for the running search.
  std::uint64_t TakenOver() const { return takenOver_.load(); }

 private:
  struct Finished {
    BoardPosition position;
    int depth = 0;
    std::unique_ptr<Engine::CarriedState> after;
  };

  void Run(BoardPosition root, std::uint32_t expected, int depth);
  // Searches one reply as the one under way.
  void SearchReply(const BoardPosition& position, int depth);
  void Search(const BoardPosition& position, int depth);
  // Under resultsMutex_: the finished search of that position at that depth, if any.
  const Finished* Find(const BoardPosition& position, int depth) const;
  // Under resultsMutex_, while the thread is searching: back to the program's priority.
  void RestorePriority();

  // Start and Stop come from the GUI thread and the worker; this orders them.
  std::mutex controlMutex_;
  std::thread thread_;
  // The thread's own engine; its StopRequested is set from outside.
  std::unique_ptr<Engine> engine_;
  Engine::CarriedState startState_;  // written only while the thread is not running
  std::atomic<bool> stop_{false};
  // Set by a Take waiting for the running search: the thread ends after it.
  std::atomic<bool> lastOne_{false};
  std::atomic<bool> searching_{false};
  std::atomic<std::uint64_t> hits_{0};
  std::atomic<std::uint64_t> takenOver_{0};

  mutable std::mutex resultsMutex_;
  std::condition_variable changed_;  // a search finished an iteration or ended
  std::vector<Finished> finished_;
  bool startValid_ = false;  // under resultsMutex_: startState_ belongs to finished_
  std::optional<BoardPosition> current_;
  int threadId_ = 0;  // the thread's id and nice value before it lowered them
  int threadNice_ = 0;
};

}  // namespace tabulim
