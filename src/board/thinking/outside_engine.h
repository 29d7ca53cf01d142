#pragma once
// An outside UCI engine run as a child process. Everything is asynchronous: the GUI
// thread writes a command and goes on; the engine's answers arrive as signals. An
// engine that crashes, stays silent past its time or writes what UCI does not allow
// is ended at once and reported through Failed.

#include "board/uci/uci_reply.h"
#include "platform/clock.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace tabulim {

// The longest time an engine starting for a game may take to answer "uci" or "isready".
inline constexpr int kEngineHandshakeMs = 30000;

struct OutsideEngineSetup {
  QString program;
  int elo = 0;            // UCI_Elo to play at; 0 for no limit
  int moveTimeMs = 1000;  // time per move
  // A program only being checked gets less: the player waits for the answer.
  int handshakeMs = kEngineHandshakeMs;
};

class OutsideEngine : public QObject {
  Q_OBJECT
 public:
  // The engine's time limits are read on `clock`, so that tests can speed them up.
  explicit OutsideEngine(Clock& clock, QObject* parent = nullptr);
  ~OutsideEngine() override;
  OutsideEngine(const OutsideEngine&) = delete;
  OutsideEngine& operator=(const OutsideEngine&) = delete;

  // Starts the program (no shell) and its handshake; Ready or Failed follows. A
  // running engine is ended first.
  void Start(const OutsideEngineSetup& setup);
  // Asks for a move in `position`, the text after UCI's "position" ("startpos moves
  // e2e4", "fen <FEN> moves ..."); MoveFound with the returned number, or Failed,
  // follows. Asked before Ready, it is sent once the engine is ready.
  int Ask(const std::string& position);
  // The search in progress (or the question not yet sent) is dropped: the engine is
  // told to stop and its answer is thrown away.
  void Cancel();
  // Ends the program at once; nothing more is signalled.
  void Shutdown();

  bool Running() const { return process_ != nullptr; }
  bool IsReady() const { return phase_ == Phase::Idle || phase_ == Phase::Searching || phase_ == Phase::Stopping; }
  const OutsideEngineSetup& Setup() const { return setup_; }
  // Known once Ready: the name it gives and the range of its UCI_Elo (when it has
  // UCI_LimitStrength and UCI_Elo).
  const QString& Name() const { return name_; }
  std::optional<UciSpin> EloRange() const;

  // The most an engine may write before it is ready: a program that floods its output
  // instead of answering is no engine, and is ended at once.
  static constexpr int kMaxHandshakeBytes = 256 * 1024;
  // How long past its move time an engine may take to answer, or to stop.
  static constexpr int kGraceMs = 10000;
  // The longest line accepted; a longer one is taken as a broken engine.
  static constexpr int kMaxLineBytes = 64 * 1024;

 signals:
  void Ready();
  void MoveFound(int request, QString move);
  // `reason` completes "O adversário <name> ..." in the player's language.
  void Failed(QString reason);

 private:
  enum class Phase { Off, Handshake, Readying, Idle, Searching, Stopping };

  void ReadOutput();
  void Line(const std::string& line);
  void SendSetup();
  void SendQuestion();
  void StopSearch();
  void Send(const std::string& line);
  void ArmDeadline(int ms);
  void Fail(const QString& reason);
  void ProcessEnded();

  Clock& clock_;
  OutsideEngineSetup setup_;
  std::unique_ptr<QProcess> process_;
  QTimer deadline_;
  Phase phase_ = Phase::Off;
  std::string buffer_;
  std::size_t handshakeBytes_ = 0;
  QString name_;
  bool limitStrength_ = false;
  bool hasThreads_ = false;
  bool hasHash_ = false;
  std::optional<UciSpin> elo_;
  int lastRequest_ = 0;
  // The question waiting to be sent (before Ready, or while a stopped search unwinds).
  std::optional<std::pair<int, std::string>> pending_;
  int searching_ = 0;   // the request of the search in progress
  int generation_ = 0;  // counts the programs ended
};

}  // namespace tabulim
