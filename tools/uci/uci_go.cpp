#include "uci_go.h"

#include <algorithm>

namespace tabulim {

namespace {

// Kept back from the clock for the pipe and the host's own bookkeeping.
constexpr double kClockReserveMs = 50;
// Kept back from a fixed move time.
constexpr double kMoveTimeReserveMs = 10;
// Below this much on the clock a move is answered from the first finished iteration: a host's
// own delays then weigh more than anything a deeper search could find.
constexpr double kShortClockMs = 300;
// Moves the remaining time is shared among when the host does not say.
constexpr long long kMovesToGo = 30;

template <class T>
std::optional<T> NumberAfter(const std::vector<std::string>& args, std::size_t i) {
  if (i + 1 >= args.size()) return std::nullopt;
  try {
    std::size_t used = 0;
    const long long value = std::stoll(args[i + 1], &used);
    if (used != args[i + 1].size()) return std::nullopt;
    return static_cast<T>(std::max(0LL, value));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

GoRequest ParseGo(const std::vector<std::string>& args) {
  GoRequest go;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& w = args[i];
    if (w == "infinite") go.infinite = true;
    else if (w == "ponder") go.ponder = true;
    else if (w == "wtime") go.wtime = NumberAfter<long long>(args, i);
    else if (w == "btime") go.btime = NumberAfter<long long>(args, i);
    else if (w == "winc") go.winc = NumberAfter<long long>(args, i);
    else if (w == "binc") go.binc = NumberAfter<long long>(args, i);
    else if (w == "movestogo") go.movestogo = NumberAfter<long long>(args, i);
    else if (w == "movetime") go.movetime = NumberAfter<long long>(args, i);
    else if (w == "depth") go.depth = NumberAfter<int>(args, i);
    else if (w == "perft") go.perft = NumberAfter<int>(args, i);
    else if (w == "nodes") go.nodes = NumberAfter<std::uint64_t>(args, i);
  }
  return go;
}

TimeBudget BudgetFor(const GoRequest& go, bool whiteToMove) {
  TimeBudget budget;
  auto tighten = [&](double soft, double hard) {
    budget.soft = Milliseconds(std::min(soft, budget.soft ? budget.soft->count() : soft));
    budget.hard = Milliseconds(std::min(hard, budget.hard ? budget.hard->count() : hard));
  };
  if (go.movetime) {
    const double t = std::max(1.0, static_cast<double>(*go.movetime) - kMoveTimeReserveMs);
    tighten(t, t);
  }
  const auto& time = whiteToMove ? go.wtime : go.btime;
  if (time) {
    const auto& increment = whiteToMove ? go.winc : go.binc;
    const double left = static_cast<double>(*time);
    const double inc = increment ? static_cast<double>(*increment) : 0.0;
    const long long movesLeft = go.movestogo && *go.movestogo > 0 ? std::min(*go.movestogo, 50LL) : kMovesToGo;
    const double available = std::max(1.0, left - std::min(kClockReserveMs, left / 10));
    // The last move before the time control may use most of what is left; any other at most half.
    const double cap = movesLeft == 1 ? available * 0.8 : available / 2;
    const double soft = std::min(cap, available / static_cast<double>(movesLeft) + inc * 0.75);
    const double hard = std::max(1.0, std::min(cap, soft * 3));
    tighten(left < kShortClockMs ? 0.0 : std::max(1.0, soft), hard);
  }
  return budget;
}

bool NextIterationFits(Milliseconds elapsed, Milliseconds last, std::optional<Milliseconds> beforeLast,
                       Milliseconds soft) {
  constexpr double kMinGrowth = 1.5, kMaxGrowth = 8, kUnknownGrowth = 4;
  double growth = kUnknownGrowth;
  if (beforeLast && beforeLast->count() > 0.05)
    growth = std::clamp(last.count() / beforeLast->count(), kMinGrowth, kMaxGrowth);
  return elapsed.count() + last.count() * growth <= soft.count();
}

}  // namespace tabulim
