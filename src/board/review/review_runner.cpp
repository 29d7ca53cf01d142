/*
 * Runs the analysis of a list of positions on a worker thread and reports through callbacks. Run
 * first hands on final and cached positions, then searches the rest, storing each result in the
 * cache before handing it on. Start cancels the earlier run before it touches the shared state, so
 * at most one worker exists, and Cancel joins that worker before destroying the analyser it refers
 * to.
 */
#include "board/review/review_runner.h"

#include "board/model/fen.h"
#include "board/model/san.h"

namespace tabulim {

std::optional<PositionAnalysis> JudgeFinalPosition(const std::string& fen) {
  ChessModel model;
  if (!LoadFen(model, fen) || model.HasLegalMove()) return std::nullopt;
  PositionAnalysis judged;
  judged.score = InCheck(model) ? EngineScore::MateIn(0) : EngineScore::Cp(0);
  return judged;
}

ReviewRunner::ReviewRunner(std::shared_ptr<AnalysisCache> cache) : cache_(std::move(cache)) {}

ReviewRunner::~ReviewRunner() { Cancel(); }

int ReviewRunner::Start(std::vector<std::string> fens, std::unique_ptr<PositionAnalyser> analyser) {
  Cancel();
  analyser_ = std::move(analyser);
  stop_.store(false);
  running_.store(true);
  const int run = ++run_;
  worker_ = std::thread([this, run, fens = std::move(fens), &analyser = *analyser_]() mutable {
    Run(run, std::move(fens), analyser);
    // Cleared after Run, so Running() is still true inside OnFinished.
    running_.store(false);
  });
  return run;
}

void ReviewRunner::Cancel() {
  // Set before the analyser is stopped, so that a worker coming back from Analyse with nothing
  // sees the stop and does not report a failure.
  stop_.store(true);
  if (analyser_) analyser_->Stop();
  if (worker_.joinable()) worker_.join();
  // The program of an outside engine ends here, not in the worker.
  analyser_.reset();
}

void ReviewRunner::Run(int run, std::vector<std::string> fens, PositionAnalyser& analyser) {
  const std::string key = analyser.Key();
  const int total = static_cast<int>(fens.size());
  int done = 0;
  auto progress = [&](std::optional<std::chrono::milliseconds> left) {
    if (OnProgress && !stop_.load()) OnProgress(run, {done, total, left});
  };
  auto hand = [&](int index, const PositionAnalysis& analysis) {
    if (stop_.load()) return false;
    ++done;
    if (OnResult) OnResult(run, index, analysis);
    return true;
  };

  // What needs no search first, so that a game analysed before shows whole at once.
  std::vector<int> toSearch;
  for (int i = 0; i < total; ++i) {
    const std::string& fen = fens[static_cast<std::size_t>(i)];
    auto known = JudgeFinalPosition(fen);
    if (!known) known = cache_->Find(key, fen);
    if (!known) {
      // Results can therefore arrive out of order: if 1 and 4 of the positions 0 to 4 are known,
      // the order is 1, 4, 0, 2, 3.
      toSearch.push_back(i);
      continue;
    }
    if (!hand(i, *known)) return;
  }
  progress(toSearch.empty() ? std::optional(std::chrono::milliseconds(0)) : std::nullopt);

  // Taken after the known positions, which would make the average time look too short.
  const TimePoint start = Now();
  int searched = 0;
  for (const int i : toSearch) {
    const std::string& fen = fens[static_cast<std::size_t>(i)];
    const auto analysis = analyser.Analyse(fen);
    if (stop_.load()) return;
    if (!analysis) {
      if (OnFinished) OnFinished(run, analyser.Failure().empty() ? "análise interrompida" : analyser.Failure());
      return;
    }
    cache_->Put(key, fen, *analysis);
    ++searched;
    if (!hand(i, *analysis)) return;
    const auto each = (Now() - start) / searched;
    // With 10 to search and 3 done in 6 s, each took 2 s and the 7 left need 14 s.
    const auto left = each * static_cast<int>(toSearch.size() - static_cast<std::size_t>(searched));
    progress(std::chrono::duration_cast<std::chrono::milliseconds>(left));
  }
  if (OnFinished && !stop_.load()) OnFinished(run, {});
}

}  // namespace tabulim
