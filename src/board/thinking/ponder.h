#pragma once
// Thinking on the player's time: while the player is to move, a thread of lower priority
// searches the positions after the player's likely replies, each with its own engine
// started from the state the game's engine will hold, so that a reply found here is the
// very one, at the very depth, that the game's own search would give.

#include "board/engine/engine.h"
#include "board/model/chess_types.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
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

class Ponderer {
 public:
  Ponderer();
  // Stops the search first.
  ~Ponderer();
  Ponderer(const Ponderer&) = delete;
  Ponderer& operator=(const Ponderer&) = delete;

  // Forgets what was searched and starts on the player's turn in `root`: first the reply
  // `expected` (an engine move, 0 for none), then the others in the engine's order, each
  // searched to `deepest` from `carried`, the state of the game's engine.
  void Start(const BoardPosition& root, const Engine::CarriedState& carried, std::uint32_t expected, int deepest);
  // Ends the search at once and waits for its thread; finished searches are kept.
  void Stop();
  // Whether `position` was searched to exactly `depth` from the state in `carried`; if it was,
  // `carried` becomes the state that search left, whose line starts with the reply.
  bool Take(const BoardPosition& position, int depth, Engine::CarriedState& carried);

  // For tests and measurements.
  bool Searching() const { return searching_.load(); }
  // Finished searches (one per position and depth) since the last Start.
  int FinishedSearches() const;
  std::uint64_t Hits() const { return hits_.load(); }

 private:
  struct Finished {
    BoardPosition position;
    int depth = 0;
    std::unique_ptr<Engine::CarriedState> after;
  };

  void Run(BoardPosition root, std::uint32_t expected, int deepest);
  // The positions after the player's moves, most likely first.
  std::vector<BoardPosition> Replies(const BoardPosition& root, std::uint32_t expected, int deepest);
  void Search(const BoardPosition& position, int deepest);

  // Start and Stop come from the GUI thread and the worker; this orders them.
  std::mutex controlMutex_;
  std::thread thread_;
  // The thread's own engine; its StopRequested is set from outside.
  std::unique_ptr<Engine> engine_;
  Engine::CarriedState startState_;  // written only while the thread is not running
  std::atomic<bool> stop_{false};
  std::atomic<bool> searching_{false};
  std::atomic<std::uint64_t> hits_{0};

  mutable std::mutex resultsMutex_;
  std::vector<Finished> finished_;
  bool startValid_ = false;  // under resultsMutex_: startState_ belongs to finished_
};

}  // namespace tabulim
