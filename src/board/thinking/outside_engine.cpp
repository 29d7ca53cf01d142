/*
 * Drives a UCI engine in a child process through a small state machine. Start launches the program
 * and sends "uci"; its output gathers in a buffer, is cut into lines, and each line is read
 * according to the current phase. Ask keeps a single waiting question, sent once the engine is
 * idle, and a search in progress must first be stopped and answer. One timer limits each wait, and
 * a failure goes through Fail, which ends the process before it signals.
 */
#include "board/thinking/outside_engine.h"

#include <QFileInfo>

#include <algorithm>

namespace tabulim {

OutsideEngine::OutsideEngine(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    Fail(phase_ == Phase::Searching || phase_ == Phase::Stopping ? QStringLiteral("não respondeu no tempo do lance")
                                                                 : QStringLiteral("não respondeu ao ser iniciado"));
  });
}

OutsideEngine::~OutsideEngine() { Shutdown(); }

// The two options may arrive in either order, so each is recorded by itself and they are joined
// only here.
std::optional<UciSpin> OutsideEngine::EloRange() const {
  if (!limitStrength_) return std::nullopt;
  return elo_;
}

void OutsideEngine::Start(const OutsideEngineSetup& setup) {
  Shutdown();
  setup_ = setup;
  name_ = QFileInfo(setup.program).fileName();
  limitStrength_ = hasThreads_ = hasHash_ = false;
  elo_.reset();
  buffer_.clear();
  handshakeBytes_ = 0;
  process_ = std::make_unique<QProcess>();
  process_->setProgram(setup.program);
  process_->setStandardErrorFile(QProcess::nullDevice());
  connect(process_.get(), &QProcess::readyReadStandardOutput, this, &OutsideEngine::ReadOutput);
  // A program that fails to start never emits finished, so that case is reported here.
  connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) Fail(QStringLiteral("não pôde ser iniciado"));
    else if (error == QProcess::Crashed || error == QProcess::WriteError) ProcessEnded();
  });
  connect(process_.get(), &QProcess::finished, this, [this] { ProcessEnded(); });
  // Phase and deadline are set before the start, since Fail ignores a failure that arrives while
  // the phase is Off.
  phase_ = Phase::Handshake;
  ArmDeadline(setup_.handshakeMs);
  process_->start(QIODevice::ReadWrite);
  Send("uci");
}

int OutsideEngine::Ask(const std::string& position) {
  const int request = ++lastRequest_;
  // A newer question replaces a waiting one, whose number then gets no MoveFound: with 1 being
  // searched, asking 2 and then 3 sends only 3.
  pending_ = {request, position};
  if (phase_ == Phase::Idle) SendQuestion();
  else if (phase_ == Phase::Searching) StopSearch();
  return request;
}

void OutsideEngine::Cancel() {
  pending_.reset();
  if (phase_ == Phase::Searching) StopSearch();
}

// The answer to this stop is the dropped search's move; the next question waits for it.
void OutsideEngine::StopSearch() {
  Send("stop");
  phase_ = Phase::Stopping;
  ArmDeadline(kGraceMs);
}

void OutsideEngine::Shutdown() {
  deadline_.stop();
  phase_ = Phase::Off;
  pending_.reset();
  // Lets the loop in ReadOutput notice that a line it handled ended the engine.
  ++generation_;
  if (!process_) return;
  QProcess* process = process_.release();
  // Cut off before the kill, or the process's own end would come back as a failure.
  process->disconnect(this);
  // Killed rather than asked to quit: it may be the one that hangs, and after the
  // kill the wait for its end is only the system's reaping. Released later, as this
  // may run inside one of the process's own signals.
  process->kill();
  process->waitForFinished(1000);
  // Owned again, so it is freed with this object if the deferred deletion has not run by then.
  process->setParent(this);
  process->deleteLater();
}

void OutsideEngine::ReadOutput() {
  if (!process_) return;
  const QByteArray read = process_->readAllStandardOutput();
  if (phase_ == Phase::Handshake || phase_ == Phase::Readying) {
    // Counted over both phases together; SendSetup does not reset it.
    handshakeBytes_ += static_cast<std::size_t>(read.size());
    if (handshakeBytes_ > static_cast<std::size_t>(kMaxHandshakeBytes)) {
      Fail(QStringLiteral("escreveu sem parar em vez de responder"));
      return;
    }
  }
  buffer_ += read.toStdString();
  // A line may end this engine or start another: then the rest is not this one's.
  const int generation = generation_;
  std::size_t start = 0;
  for (std::size_t eol; (eol = buffer_.find('\n', start)) != std::string::npos; start = eol + 1) {
    Line(buffer_.substr(start, eol - start));
    if (generation != generation_) return;
  }
  // The unfinished tail waits for the next read: from "uciok\nread", "uciok" is handled and "read"
  // stays.
  buffer_.erase(0, start);
  if (buffer_.size() > static_cast<std::size_t>(kMaxLineBytes)) Fail(QStringLiteral("escreveu uma linha sem fim"));
}

void OutsideEngine::Line(const std::string& line) {
  const UciReply reply = ParseUciReply(line);
  switch (phase_) {
    case Phase::Handshake:
      if (reply.kind == UciReplyKind::IdName) {
        name_ = QString::fromUtf8(reply.text.data(), static_cast<qsizetype>(reply.text.size())).left(60);
      } else if (reply.kind == UciReplyKind::Option) {
        if (reply.text == "UCI_LimitStrength" && reply.optionType == "check") limitStrength_ = true;
        else if (reply.text == "UCI_Elo" && reply.spin && reply.spin->min > 0) elo_ = reply.spin;
        else if (reply.text == "Threads" && reply.spin) hasThreads_ = true;
        else if (reply.text == "Hash" && reply.spin) hasHash_ = true;
      } else if (reply.kind == UciReplyKind::UciOk) {
        SendSetup();
      }
      break;
    case Phase::Readying:
      if (reply.kind != UciReplyKind::ReadyOk) break;
      deadline_.stop();
      phase_ = Phase::Idle;
      emit Ready();
      // A slot on Ready may have asked, cancelled or shut down, so both are checked again.
      if (phase_ == Phase::Idle && pending_) SendQuestion();
      break;
    case Phase::Searching:
    case Phase::Stopping:
      if (reply.kind != UciReplyKind::BestMove) break;
      deadline_.stop();
      if (phase_ == Phase::Stopping) {
        phase_ = Phase::Idle;
        if (pending_) SendQuestion();
        break;
      }
      // Idle before the signal, so that a slot asking for the next move has it sent at once.
      phase_ = Phase::Idle;
      if (!IsUciMoveText(reply.text)) {
        Fail(QStringLiteral("respondeu com um lance que não se entende"));
        break;
      }
      emit MoveFound(searching_, QString::fromLatin1(reply.text.data(), static_cast<qsizetype>(reply.text.size())));
      break;
    case Phase::Idle:
    case Phase::Off: break;
  }
}

void OutsideEngine::SendSetup() {
  // Set up as the levels were measured: one thread and a small table.
  if (hasThreads_) Send("setoption name Threads value 1");
  if (hasHash_) Send("setoption name Hash value 16");
  if (const auto range = EloRange()) {
    const bool limit = setup_.elo > 0;
    Send(std::string("setoption name UCI_LimitStrength value ") + (limit ? "true" : "false"));
    // In a range of 1400 to 2800, a setting of 1000 is sent as 1400.
    if (limit) Send("setoption name UCI_Elo value " + std::to_string(std::clamp(setup_.elo, range->min, range->max)));
  }
  Send("ucinewgame");
  Send("isready");
  phase_ = Phase::Readying;
  // "readyok" gets the full time anew, whatever "uciok" took.
  ArmDeadline(setup_.handshakeMs);
}

void OutsideEngine::SendQuestion() {
  const auto [request, position] = *pending_;
  pending_.reset();
  searching_ = request;
  Send("position " + position);
  Send("go movetime " + std::to_string(setup_.moveTimeMs));
  phase_ = Phase::Searching;
  // A move time of 1000 ms gives a deadline of 11000.
  ArmDeadline(setup_.moveTimeMs + kGraceMs);
}

void OutsideEngine::Send(const std::string& line) {
  if (!process_) return;
  process_->write(QByteArray::fromStdString(line + '\n'));
}

void OutsideEngine::ArmDeadline(int ms) { deadline_.start(clock_.RealInterval(ms)); }

void OutsideEngine::Fail(const QString& reason) {
  if (phase_ == Phase::Off) return;
  // Ended before the signal, so a slot may call Start again; name_ is kept for the message.
  Shutdown();
  emit Failed(reason);
}

void OutsideEngine::ProcessEnded() { Fail(QStringLiteral("parou de funcionar")); }

}  // namespace tabulim
