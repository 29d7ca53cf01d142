#pragma once
// The search worker: one thread that searches whenever the computer's side is to
// move and hands its move back to the board on the GUI thread. It is parked when
// created and at the end of every cycle, and runs again only when resumed.

#include "board/engine/engine.h"
#include "board/model/chess_types.h"
#include "board/thinking/ponder.h"
#include "board/thinking/thinking_control.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tabulim {

// What the worker reads of its board (without locks, only while every writer
// waits) and the two calls it makes back into the board on the GUI thread.
struct WorkerLinks {
  const char* cells = nullptr;
  const bool* whiteToMove = nullptr;
  const CastleSet* castling = nullptr;
  const Square* enPassant = nullptr;
  const std::atomic<int>* searchDepth = nullptr;
  const std::atomic<TThreadPriority>* priority = nullptr;
  const std::atomic<bool>* computerPlaysWhite = nullptr;
  const std::atomic<bool>* computerPlaysBlack = nullptr;
  std::function<void(Square origin, Square destination)> performMove;
  std::function<void()> idleStep;
  // Searches made on the player's time, asked before every search; may be null.
  Ponderer* ponderer = nullptr;
};

QThread::Priority ToQtPriority(TThreadPriority priority);

class TChessThread : public QThread {
  Q_OBJECT
 public:
  // Loads the engine's tables and starts the thread parked.
  explicit TChessThread(WorkerLinks links);
  // Ends the thread for good if Terminate has not done so.
  ~TChessThread() override;

  // --- GUI thread ---
  bool Parked() const;
  // Only from the idle step, while the worker waits for it.
  void Park();
  // Lets a parked worker run one more cycle; nothing if it is not parked.
  void Resume();
  // Makes a search unwind and the thread end, and returns once it has ended.
  void Terminate();
  bool ThinkingFlag() const { return thinking_.load(); }
  void ClearThinkingFlag() { thinking_.store(false); }
  std::atomic<bool>& StopRequested() { return engine_.StopRequested; }
  // Sets StopRequested and wakes a worker pausing between idle re-checks.
  void RequestStop();
  // Cycles begun since creation (the idle step of each is reached or skipped at termination).
  std::uint64_t Cycles() const { return cycles_.load(); }
  // Only while the worker waits in a hand-back: the engine as its last search left it.
  const Engine& SearchEngine() const { return engine_; }

 protected:
  void run() override;

 private:
  enum class Call { None, DeliverMove, IdleStep };

  // Worker side of the blocking hand-over: false once the thread must end.
  bool CallOnGuiThread(Call call);
  bool WaitWhileParked();
  bool ComputerToMove() const;
  // The search of the computer's move: taken from the searches made on the player's time
  // when one of them is this very search, else run here.
  void Search();
  // After a cycle that changed nothing: a short pause, ended early by a stop or
  // termination, so that an idle board does not keep both threads busy.
  void PauseBeforeRecheck();

  // GUI side: runs the call the worker is blocked on.
  Q_INVOKABLE void RunPendingCall();
  void DeliverMove();

  WorkerLinks links_;
  Engine engine_;
  int depthOfSearch_ = 1;  // what the engine reads; written by the worker only
  std::atomic<bool> thinking_{false};
  std::atomic<std::uint64_t> cycles_{0};

  // The hand-over, the parked state and termination are all guarded by one
  // standard mutex, so that every crossing between the threads is a visible
  // happens-before edge (also for ThreadSanitizer, which cannot see Qt's own).
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool parked_ = true;
  bool terminating_ = false;
  Call pending_ = Call::None;
  bool callDone_ = false;
};

}  // namespace tabulim
