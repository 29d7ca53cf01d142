#pragma once
// The computer's side played by an outside engine through the board's outside-engine
// path: asked when it is the computer's turn, its answer awaited without blocking and
// performed like every other move; dropped whenever the board stops thinking (take
// back, new game, a position loaded); ended and handed back to the built-in engine
// when it fails.

#include "board/thinking/outside_engine.h"
#include "game/opponent_record.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace tabulim {

class ChessModel;
class TChessBrd;
enum class Square : std::uint8_t;

// How an engine is started at its step or time per move.
OutsideEngineSetup EngineSetupFor(const OpponentRecord& opponent);

class EngineOpponent : public QObject {
  Q_OBJECT
 public:
  EngineOpponent(TChessBrd& board, Clock& clock, QObject* parent = nullptr);
  ~EngineOpponent() override;

  // From now on the computer's moves come from this engine; a running engine with
  // another setup is ended and this one started.
  void Use(const OutsideEngineSetup& setup);
  // The built-in engine plays again; the outside one is ended.
  void Release();
  bool InUse() const { return inUse_; }
  // A game begins or goes on with the computer to move and nothing played since the
  // board stopped thinking: the engine is asked all the same.
  void Begin();
  const OutsideEngine& Engine() const { return engine_; }

  // After a failure, once the engine is ended and the board handed back to the
  // built-in engine: the engine's name and what went wrong, in the player's language.
  std::function<void(const QString& name, const QString& reason)> OnFailed;
  // The engine has answered its handshake: its own name is known.
  std::function<void()> OnReady;
  // The FEN the game on the board was loaded from, when it was; the engine is told the
  // game from there.
  std::function<std::string()> StartFen;

 private:
  void Calculate(ChessModel& model, Square& from, Square& to);
  void Refused(Square from, Square to);
  void Found(int request, const QString& move);
  void Fail(const QString& reason);
  void FailLater(const QString& reason);
  void Forget();

  TChessBrd& board_;
  OutsideEngine engine_;
  bool inUse_ = false;
  bool failing_ = false;
  // The question in flight and the answer waiting to be played, by position.
  int request_ = 0;
  std::string askedFen_;
  std::optional<std::pair<std::string, std::string>> answer_;  // position, move
  // The promotion letter the board had before an engine's promotion set it.
  std::optional<char> promotionBefore_;
};

}  // namespace tabulim
