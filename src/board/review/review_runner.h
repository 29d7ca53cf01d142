#pragma once
// The review's analysis on a worker thread: every position of a game in turn, each
// result handed on as it is found, with progress and the time left. Positions the cache
// knows are handed on at once. Cancelling, starting again and destroying the runner stop
// the work at once: no callback of the run runs after they return.

#include "board/review/analysis_cache.h"
#include "board/review/position_analyser.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tabulim {

struct ReviewProgress {
  int done = 0;
  int total = 0;
  // Estimated from the positions searched so far; unknown before the first.
  std::optional<std::chrono::milliseconds> left;
};

// A position with no legal move judged by the rules alone: mated (mate 0) or stalemate
// (0). Nothing for a position with a move.
std::optional<PositionAnalysis> JudgeFinalPosition(const std::string& fen);

class ReviewRunner {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit ReviewRunner(std::shared_ptr<AnalysisCache> cache = std::make_shared<AnalysisCache>());
  ~ReviewRunner();
  ReviewRunner(const ReviewRunner&) = delete;
  ReviewRunner& operator=(const ReviewRunner&) = delete;

  // Analyses the positions (FEN) in order with `analyser`, cancelling the run in progress
  // first. Returns the run's number, which its callbacks carry, so that a receiver that
  // hands them to another thread can drop what an older run left queued.
  int Start(std::vector<std::string> fens, std::unique_ptr<PositionAnalyser> analyser);
  // Stops the run in progress and waits for its worker, which the stop ends at once.
  // Not to be called from a callback.
  void Cancel();
  bool Running() const { return running_.load(); }
  AnalysisCache& Cache() { return *cache_; }
  const std::shared_ptr<AnalysisCache>& SharedCache() const { return cache_; }

  // Called on the worker thread, set before Start.
  std::function<void(int run, int index, const PositionAnalysis& analysis)> OnResult;
  std::function<void(int run, const ReviewProgress& progress)> OnProgress;
  // Once the run has ended by itself: an empty failure when every position was analysed,
  // else what the engine did wrong (the positions before it were handed on).
  std::function<void(int run, const std::string& failure)> OnFinished;
  // The time source of the estimate; the steady clock unless a test sets another.
  std::function<TimePoint()> Now = [] { return std::chrono::steady_clock::now(); };

 private:
  void Run(int run, std::vector<std::string> fens, PositionAnalyser& analyser);

  std::shared_ptr<AnalysisCache> cache_;
  std::unique_ptr<PositionAnalyser> analyser_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  int run_ = 0;
};

}  // namespace tabulim
