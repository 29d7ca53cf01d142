#include "board/thinking/chess_thread.h"

#include <QMetaObject>

#include "board/engine/search_depth_rule.h"
#include "platform/event_wait.h"

#include <chrono>
#include <memory>

#include <utility>

namespace tabulim {

QThread::Priority ToQtPriority(TThreadPriority priority) {
  switch (priority) {
    case TThreadPriority::tpIdle: return QThread::IdlePriority;
    case TThreadPriority::tpLowest: return QThread::LowestPriority;
    case TThreadPriority::tpLower: return QThread::LowPriority;
    case TThreadPriority::tpNormal: return QThread::NormalPriority;
    case TThreadPriority::tpHigher: return QThread::HighPriority;
    case TThreadPriority::tpHighest: return QThread::HighestPriority;
    case TThreadPriority::tpTimeCritical: return QThread::TimeCriticalPriority;
  }
  return QThread::NormalPriority;
}

TChessThread::TChessThread(WorkerLinks links) : links_(std::move(links)) {
  engine_.SetLinks(EngineLinks{links_.cells, links_.whiteToMove, links_.castling, links_.enPassant, &depthOfSearch_});
  // Running but parked: the first cycle waits for the first Resume.
  start();
}

TChessThread::~TChessThread() { Terminate(); }

bool TChessThread::Parked() const {
  std::lock_guard lock(mutex_);
  return parked_;
}

void TChessThread::Park() {
  std::lock_guard lock(mutex_);
  parked_ = true;
}

void TChessThread::Resume() {
  {
    std::lock_guard lock(mutex_);
    if (!parked_) return;
    parked_ = false;
  }
  wake_.notify_all();
}

void TChessThread::Terminate() {
  {
    std::lock_guard lock(mutex_);
    terminating_ = true;
  }
  engine_.StopRequested.store(true);
  wake_.notify_all();
  wait();
}

void TChessThread::run() {
  while (WaitWhileParked()) {
    cycles_.fetch_add(1);
    bool moved = false;
    if (ComputerToMove()) {
      setPriority(ToQtPriority(links_.priority->load()));
      thinking_.store(true);
      // What the GUI thread may be waiting to see.
      WakeEventWaits();
      depthOfSearch_ = links_.searchDepth->load();
      Search();
      if (!engine_.StopRequested.load()) {
        thinking_.store(false);
        const bool whiteBefore = *links_.whiteToMove;
        if (!CallOnGuiThread(Call::DeliverMove)) return;
        moved = *links_.whiteToMove != whiteBefore;
      }
    }
    if (!moved) PauseBeforeRecheck();
    if (!CallOnGuiThread(Call::IdleStep)) return;
  }
}

void TChessThread::Search() {
  if (links_.ponderer) {
    const auto carried = std::make_unique<Engine::CarriedState>();
    engine_.SaveCarried(*carried);
    const BoardPosition position =
        BoardPosition::Read(links_.cells, *links_.whiteToMove, *links_.castling, *links_.enPassant);
    if (links_.ponderer->Take(position, ClampSearchDepth(depthOfSearch_), *carried, engine_.StopRequested)) {
      engine_.RestoreCarried(*carried);
      return;
    }
    // The searches of other replies would only slow this one down.
    links_.ponderer->Stop();
  }
  engine_.FindBestMove();
}

void TChessThread::RequestStop() {
  engine_.StopRequested.store(true);
  // Taken so that a worker between its test of the flag and its wait cannot miss the wake.
  { std::lock_guard lock(mutex_); }
  wake_.notify_all();
}

void TChessThread::PauseBeforeRecheck() {
  // Every change that can make it the computer's turn stops and restarts the worker,
  // and a stop ends this pause, so the pace of idle re-checks is never felt.
  constexpr auto kRecheckPause = std::chrono::milliseconds(20);
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, kRecheckPause, [this] { return terminating_ || engine_.StopRequested.load(); });
}

bool TChessThread::WaitWhileParked() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return !parked_ || terminating_; });
  return !terminating_;
}

bool TChessThread::ComputerToMove() const {
  const bool whiteToMove = *links_.whiteToMove;
  return (links_.computerPlaysWhite->load() && whiteToMove) || (links_.computerPlaysBlack->load() && !whiteToMove);
}

// A blocking queued call of our own rather than Qt's blocking connection: the
// destructor can release a worker blocked here, which a blocking connection
// would leave waiting for a GUI thread that no longer processes events.
bool TChessThread::CallOnGuiThread(Call call) {
  std::unique_lock lock(mutex_);
  if (terminating_) return false;
  pending_ = call;
  callDone_ = false;
  // Posted under the lock, which the GUI side takes before running the call: all
  // done here, the event's own allocation included, is ordered before it.
  QMetaObject::invokeMethod(this, "RunPendingCall", Qt::QueuedConnection);
  wake_.wait(lock, [this] { return callDone_ || terminating_; });
  return !terminating_;
}

void TChessThread::RunPendingCall() {
  Call call;
  {
    std::lock_guard lock(mutex_);
    if (terminating_) return;
    call = std::exchange(pending_, Call::None);
  }
  // Released even when a handler of the performed move throws.
  struct Release {
    TChessThread* self;
    ~Release() {
      {
        std::lock_guard lock(self->mutex_);
        self->callDone_ = true;
      }
      self->wake_.notify_all();
    }
  } release{this};
  switch (call) {
    case Call::DeliverMove: DeliverMove(); break;
    case Call::IdleStep: links_.idleStep(); break;
    case Call::None: break;
  }
}

void TChessThread::DeliverMove() {
  // A stop requested after the search ended but before this hand-back ran comes
  // from a caller about to change the position: the move no longer belongs to it.
  if (engine_.StopRequested.load()) return;
  links_.performMove(SquareFromOrd(engine_.BestOrigin() + 1), SquareFromOrd(engine_.BestDestination() + 1));
}

}  // namespace tabulim
