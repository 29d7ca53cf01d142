#pragma once
// The board's thinking control: owns the one search worker (TChessThread), stops and
// restarts it around every change of the position, hands its move back to the model
// on the GUI thread, and alternatively asks an outside engine (CustomEngine).

#include "board/model/board_hooks.h"
#include "board/model/chess_model.h"
#include "board/thinking/ponder.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tabulim {

class TChessThread;

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

using ThinkEvent = std::function<void(ChessModel& sender, Square& oldSq, Square& newSq)>;

class ThinkingControl : public QObject, public ThinkingHooks {
  Q_OBJECT
 public:
  // Installs itself as the model's thinking hooks. In design mode no worker exists.
  explicit ThinkingControl(ChessModel& model, bool designMode = false, QObject* parent = nullptr);
  // Stops the worker for good before anything it reads is released.
  ~ThinkingControl() override;

  void StopThinking() override;
  void StopThinkingBeforeMove() override;
  void StartThinking() override;

  bool ComputerPlaysWhite() const;
  void SetComputerPlaysWhite(bool value);
  bool ComputerPlaysBlack() const;
  void SetComputerPlaysBlack(bool value);
  int SearchDepth() const;
  void SetSearchDepth(int value);  // clamped to 1..8
  TThreadPriority ThinkingPriority() const;
  void SetThinkingPriority(TThreadPriority value);
  bool CustomEngine() const;
  void SetCustomEngine(bool value);
  bool Thinking() const;  // the worker's thinking flag; False without a worker
  bool HasWorker() const;
  // Whether the worker is parked (True without a worker) and how many cycles it has
  // begun: for diagnostics and tests.
  bool WorkerParked() const;
  std::uint64_t WorkerCycles() const;
  // How many times the heartbeat has ticked: for tests.
  std::uint64_t HeartbeatTicks() const { return heartbeats_; }

  // How long a stop waits for the worker to unwind (5 s by default). A worker that misses it
  // is reported and not waited for: it delivers nothing, and StartThinking meanwhile takes
  // effect once it has parked.
  void SetParkBound(int ms) { parkBoundMs_ = ms; }
  // Run for a worker that missed the bound; without it the miss goes to the log.
  std::function<void()> OnWorkerLate;
  std::uint64_t LateParks() const { return lateParks_; }

  // While set (loading saved settings into the board), StartThinking does nothing.
  void SetLoading(bool value);

  // Thinking on the player's time (on by default): after each of its moves the computer
  // searches the positions after the player's likely replies to `depth`, the depth its
  // answer to any of them will be given (0 means the current SearchDepth). A reply found
  // there is delivered at once; it is the one its own search would have given.
  bool PonderingOn() const { return ponderOn_; }
  void SetPonderingOn(bool value);
  void SetPonderDepth(int depth) { ponderDepth_ = depth; }
  // How many threads think on the player's time, from the next turn on; 0 or less means
  // one per core.
  void SetPonderThreads(int setting);
  // Null without a worker; for tests and measurements.
  const Ponderer* GetPonderer() const { return ponderer_.get(); }
  Ponderer* GetPonderer() { return ponderer_.get(); }

  // The board's first paint: the first StartThinking and the 500 ms heartbeat.
  void StartHeartbeat();
  // Run by the board after every event it handles, and by the heartbeat.
  void CustomEngineCheck();

  ThinkEvent OnCalculateMove;
  MoveEvent OnCalculationFailed;
  // Run by every StopThinking while CustomEngine is set: an outside engine that
  // answers later drops its search then.
  std::function<void()> OnCustomEngineStop;

 private:
  bool ComputerToMove() const;
  // The worker parked, the board halted and the outside engine told.
  void Halt();
  // Makes a running worker unwind and waits, processing events, until it is parked.
  void ParkWorker();
  void AskCustomEngine();
  // GUI side of the worker's two hand-backs.
  void DeliveredMove(Square origin, Square destination);
  void IdleStep();
  // On the player's turn: after the computer's move, with the reply it expects, or, when the
  // worker finds the player to move with nothing searched for him, without one (the
  // first move of a game, a position set up or opened).
  void StartPondering(bool withExpected);

  ChessModel& model_;
  const bool designMode_;
  bool loading_ = false;
  bool customEngine_ = false;
  // Set while the worker's move is being performed: the worker is then blocked in
  // its hand-back until PerformMove returns, so it cannot read the board.
  bool delivering_ = false;
  // Set while the outside engine is asked and its move performed: events handled
  // meanwhile (a slide repaints) must not ask it again for the same turn.
  bool asking_ = false;
  // Read by the worker.
  std::atomic<bool> computerPlaysWhite_{false};
  std::atomic<bool> computerPlaysBlack_{false};
  std::atomic<int> searchDepth_{1};
  std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
  QTimer heartbeat_;
  std::uint64_t heartbeats_ = 0;
  bool ponderOn_ = true;
  int parkBoundMs_ = 5000;
  std::uint64_t lateParks_ = 0;
  // Set while a worker that missed the bound has not parked, and by a StartThinking then.
  bool workerLate_ = false;
  bool startWhenParked_ = false;
  // Between the stop before a move on the board and the start after it.
  bool afterMove_ = false;
  int ponderDepth_ = 0;
  // The position the searches on the player's time began in since the last stop.
  std::optional<BoardPosition> ponderedRoot_;
  // Before the worker, which asks it at every search, so that it outlives the worker.
  std::unique_ptr<Ponderer> ponderer_;
  // Last, so that it goes first even without the destructor's explicit stop.
  std::unique_ptr<TChessThread> worker_;
};

}  // namespace tabulim
