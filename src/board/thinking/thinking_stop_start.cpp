// Stopping and starting the computer: the worker's parking, its hand-backs on the
// GUI thread, and the outside engine.

#include "board/engine/search_depth_rule.h"
#include "board/thinking/chess_thread.h"
#include "board/thinking/ponder.h"
#include "board/thinking/thinking_control.h"
#include "platform/event_wait.h"

#include <QtGlobal>

#include <memory>
#include <utility>

namespace tabulim {

namespace {

// Sets a flag for the lifetime of a scope, exceptions included.
class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = before_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  bool before_;
};

}  // namespace

bool ThinkingControl::ComputerToMove() const {
  const bool whiteToMove = model_.WhiteToMove();
  return (computerPlaysWhite_.load() && whiteToMove) || (computerPlaysBlack_.load() && !whiteToMove);
}

void ThinkingControl::StopThinking() {
  // Whatever changes next (a take back, a new or loaded game), the searches on the
  // player's time end here; what they finished stays for the next search.
  if (ponderer_) ponderer_->Stop();
  ponderedRoot_.reset();
  Halt();
}

void ThinkingControl::StopThinkingBeforeMove() {
  // The search of the player's move may be under way: the worker takes it over, or stops it.
  afterMove_ = true;
  Halt();
}

void ThinkingControl::Halt() {
  ParkWorker();
  model_.SetHalted(true);
  if (customEngine_ && OnCustomEngineStop) OnCustomEngineStop();
}

// Whatever the end-of-game guard says, only a call made inside the worker's own
// delivered move may return without the worker parked: that one would otherwise
// wait for ever, and there the worker is blocked until PerformMove returns. Any
// other call waits, so that no change of the position can overlap a search.
void ThinkingControl::ParkWorker() {
  if (!worker_ || delivering_ || worker_->Parked()) return;
  worker_->RequestStop();
  const bool parked = WaitProcessingEvents(
      [&] {
        if (worker_->Parked()) return true;
        // A StartThinking run by an event handled meanwhile must not keep it going.
        worker_->RequestStop();
        return false;
      },
      parkBoundMs_);
  if (parked) return;
  ++lateParks_;
  workerLate_ = true;
  if (OnWorkerLate) {
    OnWorkerLate();
  } else {
    qWarning("O cálculo do computador não parou em %d ms; o jogo segue sem esperar por ele.", parkBoundMs_);
  }
}

void ThinkingControl::StartThinking() {
  // After a move only the worker's next search can use what is searched on the player's time.
  if (std::exchange(afterMove_, false) && ponderer_ && (!ComputerToMove() || model_.EndEventGuard())) {
    ponderer_->Stop();
    ponderedRoot_.reset();
  }
  if (designMode_ || loading_) return;
  if (!customEngine_) {
    if (worker_ && workerLate_) {
      // Its stop must hold until it parks, or it would deliver the old search's move.
      startWhenParked_ = true;
    } else if (worker_) {
      worker_->StopRequested().store(false);
      worker_->Resume();
    }
    return;
  }
  AskCustomEngine();
}

void ThinkingControl::AskCustomEngine() {
  if (asking_ || !ComputerToMove() || !OnCalculateMove || model_.Halted()) return;
  ScopedFlag asking(asking_);
  // A worker still running from before CustomEngine was set must not see the move.
  ParkWorker();
  Square origin = Square::None;
  Square destination = Square::None;
  OnCalculateMove(model_, origin, destination);
  if (model_.Halted()) return;
  if (!model_.PerformMove(origin, destination) && OnCalculationFailed) OnCalculationFailed(model_, origin, destination);
}

void ThinkingControl::CustomEngineCheck() {
  if (asking_ || designMode_ || loading_ || !customEngine_ || model_.Halted() || !ComputerToMove()) return;
  StartThinking();
}

void ThinkingControl::DeliveredMove(Square origin, Square destination) {
  ScopedFlag delivering(delivering_);
  model_.PerformMove(origin, destination);
  StartPondering(true);
}

void ThinkingControl::StartPondering(bool withExpected) {
  // The worker waits in its hand-back, so its engine can be read here.
  if (!ponderer_ || !ponderOn_ || customEngine_ || model_.EndEventGuard() || ComputerToMove()) return;
  if (!computerPlaysWhite_.load() && !computerPlaysBlack_.load()) return;
  const BoardPosition root =
      BoardPosition::Read(model_.Cells(), model_.WhiteToMove(), model_.CastlingAllowed(), model_.EnPassant());
  if (!withExpected && ponderedRoot_ == root) return;
  const Engine& engine = worker_->SearchEngine();
  const auto carried = std::make_unique<Engine::CarriedState>();
  engine.SaveCarried(*carried);
  const std::uint32_t expected = withExpected && engine.PrincipalLength() > 1 ? engine.PrincipalMove(1) : 0;
  const int depth = ClampSearchDepth(ponderDepth_ > 0 ? ponderDepth_ : searchDepth_.load());
  ponderer_->Start(root, *carried, expected, depth);
  ponderedRoot_ = root;
}

void ThinkingControl::IdleStep() {
  worker_->ClearThinkingFlag();
  worker_->Park();
  if (std::exchange(workerLate_, false) && std::exchange(startWhenParked_, false)) {
    worker_->StopRequested().store(false);
  }
  if (worker_->StopRequested().load()) return;
  StartPondering(false);
  StartThinking();
}

}  // namespace tabulim
