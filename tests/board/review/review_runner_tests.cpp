// The review's worker stopped while it runs: cancelled, destroyed, or started again on
// another game. No result of a stopped run arrives after the call that stopped it has
// returned, and the cache hands a game analysed before back without a search.
#include "board/review/review_runner.h"

#include "board/model/fen.h"
#include "board/uci/uci_moves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

namespace tabulim {
namespace {

constexpr auto kBound = std::chrono::seconds(60);

// Answers at once as many searches as `answers` allows; past them a search ends only when
// stopped, as one that has not finished yet. Counts its searches.
class ScriptedAnalyser final : public PositionAnalyser {
 public:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    std::atomic<int> searches{0};
    int answers = 1000;
  };

  explicit ScriptedAnalyser(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  std::string Key() const override { return "scripted"; }
  std::optional<PositionAnalysis> Analyse(const std::string& fen) override {
    ++shared_->searches;
    std::unique_lock lock(shared_->mutex);
    ++shared_->started;
    shared_->changed.notify_all();
    shared_->changed.wait(lock, [&] { return stopped_ || shared_->answers > 0; });
    if (stopped_) return std::nullopt;
    --shared_->answers;
    ChessModel model;
    LoadFen(model, fen);
    return PositionAnalysis{EngineScore::Cp(static_cast<int>(fen.size())), {UciLegalMoves(model).front()}, 1};
  }
  void Stop() override {
    std::lock_guard lock(shared_->mutex);
    stopped_ = true;
    shared_->changed.notify_all();
  }
  std::string Failure() const override { return {}; }

 private:
  std::shared_ptr<Shared> shared_;
  bool stopped_ = false;  // under shared_->mutex
};

std::vector<std::string> Positions(int count) {
  // The start and the positions of a knight's walk there and back, all distinct enough.
  const char* const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1",
      "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2",
      "rnbqkb1r/pppppppp/5n2/8/8/2N2N2/PPPPPPPP/R1BQKB1R b KQkq - 3 2",
      "r1bqkb1r/pppppppp/2n2n2/8/8/2N2N2/PPPPPPPP/R1BQKB1R w KQkq - 4 3",
  };
  return {std::begin(fens), std::begin(fens) + count};
}

// What the runner handed on, with every callback that came after the stopping call
// returned counted as late.
struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<int, int>> results;  // run, position
  std::vector<std::pair<int, std::string>> finished;
  std::atomic<bool> stopped{false};
  std::atomic<int> late{0};

  void Attach(ReviewRunner& runner) {
    runner.OnResult = [this](int run, int index, const PositionAnalysis&) {
      if (stopped) ++late;
      std::lock_guard lock(mutex);
      results.emplace_back(run, index);
      changed.notify_all();
    };
    runner.OnProgress = [this](int, const ReviewProgress& p) {
      if (stopped) ++late;
      EXPECT_LE(p.done, p.total);
    };
    runner.OnFinished = [this](int run, const std::string& why) {
      if (stopped) ++late;
      std::lock_guard lock(mutex);
      finished.emplace_back(run, why);
      changed.notify_all();
    };
  }
  bool WaitFinished(int run) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kBound, [&] {
      for (const auto& f : finished)
        if (f.first == run) return true;
      return false;
    });
  }
};

bool WaitStarted(ScriptedAnalyser::Shared& shared, int count) {
  std::unique_lock lock(shared.mutex);
  return shared.changed.wait_for(lock, kBound, [&] { return shared.started >= count; });
}

enum class StopBy { Cancel, Destroy, StartAgain };

TEST(ReviewRunner, NoResultOfAStoppedRunArrivesAfterTheStop) {
  for (const StopBy how : {StopBy::Cancel, StopBy::Destroy, StopBy::StartAgain}) {
    SCOPED_TRACE(static_cast<int>(how));
    auto shared = std::make_shared<ScriptedAnalyser::Shared>();
    auto runner = std::make_unique<ReviewRunner>();
    Received received;
    received.Attach(*runner);
    // The first position answers, the second holds its search until stopped.
    shared->answers = 1;
    const int first = runner->Start(Positions(5), std::make_unique<ScriptedAnalyser>(shared));
    ASSERT_TRUE(WaitStarted(*shared, 2)) << "waited for the second search";

    switch (how) {
      case StopBy::Cancel:
        runner->Cancel();
        received.stopped = true;
        EXPECT_FALSE(runner->Running());
        break;
      case StopBy::Destroy:
        runner.reset();
        received.stopped = true;
        break;
      case StopBy::StartAgain: {
        auto second = std::make_shared<ScriptedAnalyser::Shared>();
        const int next = runner->Start(Positions(3), std::make_unique<ScriptedAnalyser>(second));
        EXPECT_NE(next, first);
        ASSERT_TRUE(received.WaitFinished(next)) << "waited for the second run to finish";
        runner->Cancel();
        std::lock_guard lock(received.mutex);
        // The old run's results all came before the new run's first.
        bool newSeen = false;
        for (const auto& [run, index] : received.results) {
          if (run == next) newSeen = true;
          else EXPECT_FALSE(newSeen) << "a result of the old run after the new one began";
        }
        EXPECT_EQ(std::count_if(received.results.begin(), received.results.end(),
                                [&](const auto& r) { return r.first == next; }),
                  3);
        EXPECT_EQ(received.finished.size(), 1u) << "the stopped run does not say it finished";
        EXPECT_EQ(std::count_if(received.results.begin(), received.results.end(),
                                [&](const auto& r) { return r.first == first; }),
                  1);
        break;
      }
    }
    EXPECT_EQ(received.late.load(), 0);
    std::lock_guard lock(received.mutex);
    if (how != StopBy::StartAgain) {
      EXPECT_TRUE(received.finished.empty());
      EXPECT_EQ(received.results.size(), 1u);
    }
  }
}

TEST(ReviewRunner, RealEnginesStopInTheMiddleOfTheirWork) {
  // The built-in engine once a position is done, so that the next search is under way.
  {
    ReviewRunner runner;
    Received received;
    received.Attach(runner);
    const int run = runner.Start(Positions(5), MakeBuiltInAnalyser());
    {
      std::unique_lock lock(received.mutex);
      ASSERT_TRUE(received.changed.wait_for(lock, kBound, [&] { return !received.results.empty(); }))
          << "waited for the first position";
    }
    runner.Cancel();
    received.stopped = true;
    EXPECT_EQ(received.late.load(), 0);
    std::lock_guard lock(received.mutex);
    if (received.results.size() < 5) {
      EXPECT_TRUE(received.finished.empty());
    }
    // A search that ended as the stop came is kept, though not handed on.
    EXPECT_GE(runner.Cache().Size(), received.results.size());
    EXPECT_EQ(received.results.front(), (std::pair{run, 0}));
  }
  // Stockfish given a minute a position, stopped wherever it is: starting, or searching.
  if (std::filesystem::exists("/usr/games/stockfish")) {
    auto runner = std::make_unique<ReviewRunner>();
    Received received;
    received.Attach(*runner);
    runner->Start(Positions(2), MakeUciAnalyser("/usr/games/stockfish", {.movetimeMs = 60000}));
    runner.reset();
    received.stopped = true;
    EXPECT_EQ(received.late.load(), 0);
    EXPECT_TRUE(received.results.empty());
  }
}

TEST(ReviewRunner, AGameAnalysedAgainComesFromTheCache) {
  auto shared = std::make_shared<ScriptedAnalyser::Shared>();
  ReviewRunner runner;
  Received received;
  received.Attach(runner);
  // The last position is a mate on the board, judged without a search.
  std::vector<std::string> positions = Positions(4);
  positions.push_back("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  const int first = runner.Start(positions, std::make_unique<ScriptedAnalyser>(shared));
  ASSERT_TRUE(received.WaitFinished(first)) << "waited for the first analysis";
  EXPECT_EQ(shared->searches.load(), 4);

  const int again = runner.Start(positions, std::make_unique<ScriptedAnalyser>(shared));
  ASSERT_TRUE(received.WaitFinished(again)) << "waited for the second analysis";
  EXPECT_EQ(shared->searches.load(), 4) << "no search the second time";
  std::lock_guard lock(received.mutex);
  EXPECT_EQ(
      std::count_if(received.results.begin(), received.results.end(), [&](const auto& r) { return r.first == again; }),
      5);
  EXPECT_EQ(received.finished.back(), (std::pair<int, std::string>{again, ""}));
  EXPECT_EQ(JudgeFinalPosition(positions.back())->score, EngineScore::MateIn(0));
  EXPECT_FALSE(JudgeFinalPosition(positions.front()));
}

TEST(ReviewRunner, AFailingEngineEndsTheRunWithItsReason) {
  ReviewRunner runner;
  Received received;
  received.Attach(runner);
  const int run = runner.Start(Positions(2), MakeUciAnalyser("/nonexistent/engine", {.movetimeMs = 10}));
  ASSERT_TRUE(received.WaitFinished(run)) << "waited for the run to fail";
  std::lock_guard lock(received.mutex);
  EXPECT_NE(received.finished.front().second.find("/nonexistent/engine"), std::string::npos);
  EXPECT_TRUE(received.results.empty());
}

}  // namespace
}  // namespace tabulim
