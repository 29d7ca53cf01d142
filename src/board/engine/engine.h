#pragma once
// The computer opponent's search: iterative-deepening alpha-beta with a capture
// search over its own mailbox board, and the static evaluation. All state lives
// in fixed arrays inside the object; nothing is allocated while searching.

#include "board/model/chess_types.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace tabulim {

// Where the engine reads the position at the start of every search.
struct EngineLinks {
  const char* cells = nullptr;  // cells[1..64] are the squares by ordinal (a8 = 1)
  const bool* whiteToMove = nullptr;
  const CastleSet* castling = nullptr;
  const Square* enPassant = nullptr;
  const int* searchDepth = nullptr;  // 1..8, read once per search
};

// Reported after each completed iteration of FindBestMove (on the searching thread).
struct SearchIteration {
  int depth = 0;
  int score = 0;                 // for the side to move, hundredths of a pawn
  std::uint64_t nodes = 0;       // AlphaBeta and CaptureSearch calls so far in this search
  const std::uint32_t* pv = nullptr;  // packed moves of the principal variation
  int pvLength = 0;
};

class Engine {
 public:
  Engine();  // loads the constant tables

  void SetLinks(const EngineLinks& links) { links_ = links; }
  // Copies the position through the links and searches; the best move is then
  // the first cell of the principal-variation table.
  void FindBestMove();
  int BestOrigin() const;       // engine square 0..63 (Square ordinal - 1)
  int BestDestination() const;
  int BestPromotion() const;    // piece code 1..4, 0 when not a promotion
  std::uint64_t Nodes() const;  // nodes of the last search
  // Forgets the previous search's line (a new game in the UCI front).
  void ClearPrincipalVariation();

  // Set by the GUI thread to make a search unwind; the search only reads it.
  std::atomic<bool> StopRequested{false};
  // Optional; called on the searching thread after each completed iteration.
  std::function<void(const SearchIteration&)> OnIteration;

 private:
  EngineLinks links_;
  // The search's board, move stack, tables and counters are the implementer's.
};

}  // namespace tabulim
