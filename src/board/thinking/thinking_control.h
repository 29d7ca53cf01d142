#pragma once
// The board's thinking control: owns the one search worker (TChessThread), stops and
// restarts it around every change of the position, hands its move back to the model
// on the GUI thread, and alternatively asks an outside engine (CustomEngine).

#include "board/model/board_hooks.h"
#include "board/model/chess_model.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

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

  // While set (loading saved settings into the board), StartThinking does nothing.
  void SetLoading(bool value);

  // The board's first paint: the first StartThinking and the 500 ms heartbeat.
  void StartHeartbeat();
  // Run by the board after every event it handles, and by the heartbeat.
  void CustomEngineCheck();

  ThinkEvent OnCalculateMove;
  MoveEvent OnCalculationFailed;

 private:
  // Implementation details are the implementer's.
  ChessModel& model_;
};

}  // namespace tabulim
