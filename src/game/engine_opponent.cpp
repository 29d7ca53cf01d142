#include "game/engine_opponent.h"

#include "board/model/fen.h"
#include "board/uci/engine_levels.h"
#include "board/uci/uci_moves.h"
#include "board/view/chess_brd.h"

namespace tabulim {

OutsideEngineSetup EngineSetupFor(const OpponentRecord& o) {
  OutsideEngineSetup setup;
  setup.program = o.program;
  if (o.HasSteps()) {
    // The steps play at the move time their strength was measured at.
    setup.elo = o.elo;
    setup.moveTimeMs = kEngineStepMoveTimeMs;
  } else {
    setup.moveTimeMs = o.moveTimeMs > 0 ? o.moveTimeMs : 1000;
  }
  return setup;
}

EngineOpponent::EngineOpponent(TChessBrd& board, Clock& clock, QObject* parent)
    : QObject(parent), board_(board), engine_(clock) {
  connect(&engine_, &OutsideEngine::MoveFound, this, &EngineOpponent::Found);
  connect(&engine_, &OutsideEngine::Ready, this, [this] {
    if (inUse_ && OnReady) OnReady();
  });
  // Queued, so that the hand-over never runs inside the engine's or the board's own calls.
  connect(&engine_, &OutsideEngine::Failed, this, &EngineOpponent::Fail, Qt::QueuedConnection);
}

EngineOpponent::~EngineOpponent() { Release(); }

void EngineOpponent::Use(const OutsideEngineSetup& setup) {
  board_.StopThinking();
  const OutsideEngineSetup& running = engine_.Setup();
  if (!engine_.Running() || running.program != setup.program || running.elo != setup.elo ||
      running.moveTimeMs != setup.moveTimeMs)
    engine_.Start(setup);
  Forget();
  failing_ = false;
  inUse_ = true;
  board_.OnCalculateMove() = [this](ChessModel& model, Square& from, Square& to) { Calculate(model, from, to); };
  board_.OnCalculationFailed() = [this](ChessModel&, Square from, Square to) { Refused(from, to); };
  board_.Thinker().OnCustomEngineStop = [this] {
    engine_.Cancel();
    Forget();
  };
  board_.SetCustomEngine(true);
}

void EngineOpponent::Release() {
  if (!inUse_) return;
  inUse_ = false;
  board_.SetCustomEngine(false);
  board_.OnCalculateMove() = nullptr;
  board_.OnCalculationFailed() = nullptr;
  board_.Thinker().OnCustomEngineStop = nullptr;
  Forget();
  engine_.Shutdown();
}

void EngineOpponent::Begin() {
  if (!inUse_) return;
  board_.SetHalted(false);
  board_.StartThinking();
}

void EngineOpponent::Forget() {
  request_ = 0;
  askedFen_.clear();
  answer_.reset();
}

void EngineOpponent::Calculate(ChessModel& model, Square& from, Square& to) {
  if (failing_) return;
  if (promotionBefore_) model.SetPromotionPiece(*std::exchange(promotionBefore_, std::nullopt));
  const std::string fen = ToFen(model);
  if (answer_ && answer_->first == fen) {
    const std::string move = std::exchange(answer_, std::nullopt)->second;
    const auto legal = FindUciMove(model, move);
    if (!legal) {
      FailLater(QStringLiteral("propôs um lance ilegal (%1)").arg(QString::fromStdString(move)));
      return;
    }
    from = legal->from;
    to = legal->to;
    if (legal->promotion != '\0') {
      promotionBefore_ = model.PromotionPiece();
      model.SetPromotionPiece(legal->promotion);
    }
    return;
  }
  // Still thinking about this position: the board asks again at its next event.
  if (request_ != 0 && askedFen_ == fen) return;
  askedFen_ = fen;
  answer_.reset();
  request_ = engine_.Ask(UciPosition(model, StartFen ? StartFen() : std::string()));
}

// The board refuses the "no move yet" of a question still open; only a real move refused counts.
void EngineOpponent::Refused(Square from, Square to) {
  if (from == Square::None && to == Square::None) return;
  FailLater(QStringLiteral("propôs um lance que o tabuleiro recusou"));
}

// Found inside the board's own call: the board's handlers are not replaced under it.
void EngineOpponent::FailLater(const QString& reason) {
  failing_ = true;
  engine_.Shutdown();
  QMetaObject::invokeMethod(
      this, [this, reason] { Fail(reason); }, Qt::QueuedConnection);
}

void EngineOpponent::Found(int request, const QString& move) {
  if (!inUse_ || request != request_) return;  // a dropped question's late answer
  request_ = 0;
  answer_ = {askedFen_, move.toStdString()};
  board_.Thinker().CustomEngineCheck();
}

void EngineOpponent::Fail(const QString& reason) {
  if (!inUse_) return;
  const QString name = engine_.Name();
  Release();
  if (OnFailed) OnFailed(name, reason);
}

}  // namespace tabulim
