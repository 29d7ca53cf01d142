#pragma once
// The limits of a "go" command and the time budget they give one move.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tabulim {

using Milliseconds = std::chrono::duration<double, std::milli>;

struct GoRequest {
  std::optional<long long> wtime, btime, winc, binc, movestogo, movetime;
  std::optional<int> depth, perft;
  std::optional<std::uint64_t> nodes;
  bool infinite = false;
  bool ponder = false;
};

// The words after "go"; a keyword without a number after it is ignored.
GoRequest ParseGo(const std::vector<std::string>& args);

// Counted from the start of the move's clock (the go, or the ponderhit that follows
// "go ponder"): past `soft` no iteration starts, at `hard` the search is stopped. A soft
// budget of zero answers from the first finished iteration.
struct TimeBudget {
  std::optional<Milliseconds> soft;
  std::optional<Milliseconds> hard;
};

TimeBudget BudgetFor(const GoRequest& go, bool whiteToMove);

// Whether the next iteration is likely to end within the soft budget: it is expected
// to take as much longer than the last one as the last one took over the one before.
bool NextIterationFits(Milliseconds elapsed, Milliseconds last, std::optional<Milliseconds> beforeLast,
                       Milliseconds soft);

}  // namespace tabulim
