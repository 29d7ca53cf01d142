/*
 * Finds an opponent through a chain of short steps: check in, ask the server's mode, then wait at
 * the relay or call the players on the waiting list one by one. A step usually ends by sending a
 * request or storing the one pending wait in wait_, and the answer or Tick runs the next step.
 * Tick looks first for a connection in link_, then for reasons to end, and last at the pending
 * wait. run_ ties answers to the search that asked, so those of an ended run are dropped. Start
 * has to come first, since Tick does nothing while the phase is Idle.
 */
#include "online/lobby_search.h"

#include "online/lobby_requests.h"
#include "platform/tabulim_error.h"
#include "platform/winsock.h"

#include <utility>

namespace tabulim {

namespace {

using Kind = lobby::ListReply::Kind;

// Runs a step unless one is already on the stack (a box's nested loop may tick).
class StepGuard {
 public:
  // Both members are set before the body runs, so entered_ records the flag as it was before this
  // guard raised it.
  explicit StepGuard(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
  ~StepGuard() {
    // A nested guard leaves the flag set, because the outer step is still running.
    if (entered_) flag_ = false;
  }
  StepGuard(const StepGuard&) = delete;
  StepGuard& operator=(const StepGuard&) = delete;
  bool Entered() const { return entered_; }

 private:
  bool& flag_;
  bool entered_;
};

}  // namespace

LobbySearch::LobbySearch(LinkState& link, LobbyView& view, HttpFetch& fetch, Clock& clock, Clock& network)
    : link_(link), view_(view), fetch_(fetch), clock_(clock), network_(network) {}

QString LobbySearch::FailureMessage(HttpReply::Outcome outcome) {
  switch (outcome) {
    case HttpReply::Outcome::TimedOut: return QStringLiteral("O servidor não respondeu. Tente de novo mais tarde.");
    case HttpReply::Outcome::Unreachable:
      return QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão e tente de novo mais tarde.");
    case HttpReply::Outcome::Body:
    case HttpReply::Outcome::Failed: break;
  }
  return QStringLiteral("O servidor não atendeu o pedido. Tente de novo mais tarde.");
}

// --- The run ---

void LobbySearch::Start(const Player& player) {
  // Stopping raises run_, so answers to an earlier search no longer count. noticeShown_ is left
  // alone, which keeps an ordinary notice from appearing again in a second search.
  Stop();
  player_ = player;
  action_.clear();
  listed_ = false;
  waitingCycles_ = 0;
  CheckIn();
}

void LobbySearch::Cancel() {
  // The run ends before the abort, so an answer delivered during it is already outdated. listed_
  // keeps its value for the owner to read afterwards.
  Stop();
  fetch_.Abort();
  action_ = QLatin1String(lobby::kLeave);
}

void LobbySearch::Stop() {
  // Clearing wait_ cancels the pending step, while the new number disarms answers and box replies
  // still to come. Requests and sockets are left to the caller.
  ++run_;
  phase_ = Phase::Idle;
  watching_ = false;
  wait_.reset();
  view_.WatchServer(false);
}

void LobbySearch::Fail(const QString& message) {
  Stop();
  fetch_.Abort();
  view_.ShowFailure(message, message);
}

void LobbySearch::Tick() {
  const StepGuard step(ticking_);
  if (!step.Entered() || phase_ == Phase::Idle) return;
  // A caller got through, or our call did: whatever the search waited for is over.
  if (phase_ != Phase::Connected && link_.ConnectedSocket() != 0) {
    // Connected leaves run_ unchanged, so without this abort a late list answer would still pass
    // as current and start the calls again.
    fetch_.Abort();
    Connected();
  }
  if (watching_ && Watch()) return;
  if (!wait_) return;
  const bool met = wait_->until && wait_->until();
  // The unsigned difference stays right when the counter wraps: from 4294967000 to 200 it gives
  // 496 ms. An early end and a time-out run the same continuation, which must find out for itself
  // which one happened.
  if (!met && static_cast<std::uint32_t>(wait_->clock->TickMs() - wait_->start) < wait_->limit) return;
  // Moved out and cleared before the call, because the next step often stores a new wait that a
  // later reset would erase.
  const std::function<void()> then = std::move(wait_->then);
  wait_.reset();
  then();
}

bool LobbySearch::Watch() {
  if (link_.Online()) {
    Stop();
    view_.Close();
    return true;
  }
  // On the list, the watch's connection tells of a stopped server as soon as the
  // relay's would, not at the next list request.
  const bool serverGone = phase_ == Phase::List && view_.ServerGone();
  if (!link_.ConnectionClosed() && !serverGone) return false;
  // Read before Stop and Withdrawn, so the message depends on the state in which the connection
  // closed. A direct connection that closes gets no box.
  const bool relay = link_.RelayMode();
  Stop();
  // The relay dropped the connection the player was waiting on, or the server stopped.
  if (relay || serverGone) view_.Inform(QStringLiteral("A conexão com o servidor caiu. Tente de novo mais tarde."));
  link_.Withdrawn();
  view_.CloseSocket(0);
  view_.Close();
  return true;
}

void LobbySearch::Fetch(const QString& url, std::function<bool(const QString&)> retry,
                        std::function<void(const QString&)> then) {
  // Both callbacks carry this number, so an answer arriving after Stop compares unequal and is
  // dropped.
  const int run = run_;
  auto answered = [this, run, then](const HttpReply& reply) {
    if (!Current(run)) return;
    // Keeps the flag raised while the answer is handled, so a Tick from a box opened meanwhile
    // does nothing.
    const StepGuard step(ticking_);
    if (reply.outcome != HttpReply::Outcome::Body) {
      Fail(FailureMessage(reply.outcome));
      return;
    }
    then(reply.body);
  };
  fetch_.Get(url, kRequestMs, [this, run, url, retry, answered](const HttpReply& reply) {
    if (!Current(run)) return;
    // Only a delivered body is tested; a time-out goes straight to the failure message. The second
    // answer skips the test, which limits a request to two tries, of 12 and then 30 seconds.
    if (reply.outcome == HttpReply::Outcome::Body && retry && retry(reply.body)) {
      // Asked once more, straight and with more time; that answer counts.
      fetch_.Get(url, kSecondRequestMs, answered);
      return;
    }
    answered(reply);
  });
}

void LobbySearch::Pause(int ms, std::function<void()> then) {
  // Replaces any wait still stored, so one step at most is pending. With no early condition, only
  // elapsed time lets it run.
  wait_ = Wait{&clock_, clock_.TickMs(), static_cast<std::uint32_t>(ms), {}, std::move(then)};
}

void LobbySearch::AwaitNetwork(int ms, std::function<bool()> until, std::function<void()> then) {
  wait_ = Wait{&network_, network_.TickMs(), static_cast<std::uint32_t>(ms), std::move(until), std::move(then)};
}

// --- The check-in ---

void LobbySearch::CheckIn() {
  phase_ = Phase::CheckIn;
  view_.ShowStatus(QStringLiteral("Conectando.."));
  view_.ShowWaiting(true);
  Pause(kBeforeCheckInMs, [this] {
    Fetch(lobby::CheckInUrl(view_.Identity()), {},
          [this](const QString& reply) { CheckedIn(lobby::CheckInReply::Read(reply)); });
  });
}

void LobbySearch::CheckedIn(const lobby::CheckInReply& reply) {
  if (reply.missingData) {
    Stop();
    view_.ShowFailure(QStringLiteral("Conectando ao servidor"),
                      QStringLiteral("Erro n 23 : Não foi possível manter a conexão"));
    return;
  }
  view_.ShowStatus(QStringLiteral("Autenticando e verificando atualizações"));
  // The reply is copied into the step, since the reference may be gone when the pause ends.
  Pause(kStepPauseMs, [this, reply] {
    bool newer = false;
    if (reply.newestVersion) {
      try {
        // An offered 5.9.2 against an own 5.9.1 compares 50902 with 50901 and leads to the
        // question; equal numbers do not.
        newer = OfferedVersionNumber(*reply.newestVersion) >
                OwnVersionNumber(player_.versionMajor, player_.versionMinor, player_.versionRelease);
      } catch (const TabulimError&) {
        // A version that is no number offers nothing.
      }
    }
    if (!newer) {
      AfterUpdateOffer(reply);
      return;
    }
    Pause(kBeforeUpdateOfferMs, [this, reply] {
      const int run = run_;
      view_.Ask(QStringLiteral("Existe uma atualização para o Tabulim.\r\rDeseja fazer o download da versão ") +
                    *reply.newestVersion + QStringLiteral(" agora?"),
                [this, run, reply](bool yes) {
                  // The answer can come after a cancel or a new start; both have raised run_ by
                  // then.
                  if (!Current(run)) return;
                  if (!yes) {
                    AfterUpdateOffer(reply);
                    return;
                  }
                  view_.Inform(QStringLiteral(
                      "O Download da cópia mais recente será iniciado automaticamente.\r\rO Tabulim será fechado "
                      "para que você possa proceder o download e instalação da nova copia"));
                  if (!Current(run)) return;
                  view_.OpenDownload();
                  Pause(kBeforeEndMs, [this] {
                    Stop();
                    view_.EndProgram();
                  });
                });
    });
  });
}

void LobbySearch::AfterUpdateOffer(const lobby::CheckInReply& reply) {
  view_.SetSuggestedPort(reply.suggestedPort.isEmpty() ? QString::number(lobby::kDefaultPort) : reply.suggestedPort);
  if (!reply.notice) {
    view_.ShowStatus(QStringLiteral("OK"));
    Pause(kStepPauseMs, [this] { AskMode(); });
    return;
  }
  view_.ShowStatus(QStringLiteral("Autenticando e verificando atualizações"));
  Pause(kStepPauseMs, [this, reply] { ShowNotice(reply); });
}

// A blocking notice is shown every time and ends the search; another once a run.
void LobbySearch::ShowNotice(const lobby::CheckInReply& reply) {
  const bool blocking = reply.noticeBlocking;
  if (!noticeShown_ || blocking) {
    const int run = run_;
    if (blocking) {
      // Stopped before the box opens, so no wait or answer moves the search on while the player
      // reads. The run check further down therefore concerns only notices that do not block.
      Stop();
      view_.CloseSocket(0);
    }
    noticeShown_ = true;
    view_.Inform(reply.NoticeText());
    if (blocking) {
      view_.Close();
      return;
    }
    if (!Current(run)) return;
  }
  view_.ShowStatus(QStringLiteral("OK"));
  Pause(kStepPauseMs, [this] { AskMode(); });
}

// --- The mode: the relay or the waiting list ---

void LobbySearch::AskMode() {
  phase_ = Phase::Mode;
  view_.ShowStatus(QStringLiteral("Conectando ao servidor..."));
  // A reply that names no relay is asked for once more, and the second answer decides.
  Fetch(
      lobby::ModeUrl(view_.Identity()), [](const QString& reply) { return !lobby::ModeReply::Read(reply).relay; },
      [this](const QString& reply) { ModeKnown(lobby::ModeReply::Read(reply)); });
}

void LobbySearch::ModeKnown(const lobby::ModeReply& mode) {
  if (!mode.relay) {
    JoinList(false);
    return;
  }
  link_.RelayCalled(mode.spares);
  view_.CloseSocket(2);
  view_.Call(mode.relay->host, mode.relay->port);
  // Only the relay's answer, its refusal or the time-out end this wait.
  AwaitNetwork(
      kRelayConnectMs, [this] { return link_.RelayMode() || view_.CallFailed(); },
      [this] {
        // Success, refusal and time-out all arrive here, so the mode is read again. After success
        // no new wait is stored, and Tick goes on by watching link_.
        if (link_.RelayMode()) {
          phase_ = Phase::Relay;
          watching_ = true;
          view_.ShowStatus(QStringLiteral("Conectado ao Servidor - Aguardando oponente"));
          view_.ShowWaiting(true);
          return;  // the game's start or the cancel ends the wait at the relay
        }
        view_.ShowStatus(QStringLiteral("Não foi possivel conectar ao Servidor"));
        view_.ShowWaiting(false);
        JoinList(true);
      });
}

void LobbySearch::JoinList(bool relayOffered) {
  // Ends the number in the error 22 texts: 22c when no relay was named, plain 22 when the relay
  // could not be reached.
  internalCode_ = relayOffered ? QString() : QStringLiteral("c");
  link_.RelayGivenUp();
  view_.ShowWaiting(false);
  view_.ShowStatus(QStringLiteral("Verificando lista..."));
  action_ = QLatin1String(lobby::kAdd);
  // Set before the request leaves, since a cancel during it may find the entry already made.
  listed_ = true;
  if (!ListenOrFail()) return;
  if (link_.ConnectedSocket() != 0) return Connected();
  view_.WatchServer(true);
  ListCycle();
}

bool LobbySearch::ListenOrFail() {
  try {
    view_.Listen();
    return true;
  } catch (const PortInUseError& e) {
    // Caught apart from the general error because it carries the port number that the message
    // needs.
    Fail(PortInUseMessage(e.Port()));
  } catch (const TabulimError& e) {
    // The socket's own words, naming the port; never Qt's text.
    Fail(e.Message() + QStringLiteral("\r\rTente de novo mais tarde."));
  }
  return false;
}

// --- The list cycle ---

void LobbySearch::ListCycle() {
  phase_ = Phase::List;
  watching_ = true;
  view_.ShowStatus(QStringLiteral("Verificando lista..."));
  // With announceAddress off the address goes out empty, while the port is still sent.
  const QString announced = player_.announceAddress ? view_.ListeningAddress() : QString();
  Fetch(
      lobby::ListUrl(view_.Identity(), action_, announced, view_.ListeningPort()),
      [](const QString& reply) {
        const Kind kind = lobby::ListReply::Read(reply).kind;
        return kind == Kind::Empty || kind == Kind::Malformed;
      },
      [this](const QString& reply) { ListReceived(reply); });
}

void LobbySearch::ListReceived(const QString& reply) {
  const lobby::ListReply list = lobby::ListReply::Read(reply);
  switch (list.kind) {
    case Kind::TryAgain:
      view_.ShowStatus(QStringLiteral("Nova tentativa"));
      // This repeat bypasses NextCycle, so it does not count towards the refresh.
      Pause(kTryAgainMs, [this] {
        action_.clear();
        ListCycle();
      });
      return;
    case Kind::MissingData:
      listed_ = false;  // the server refused the entry
      Stop();
      view_.ShowFailure(QStringLiteral("Conectando ao servidor"),
                        QStringLiteral("Erro n 23b : Não foi possível manter a conexão"));
      return;
    case Kind::Empty:
      // Nothing more is asked; a caller can still reach the listening socket.
      return;
    case Kind::Malformed: Error22(reply); return;
    case Kind::List: break;
  }
  if (action_ == QLatin1String(lobby::kAdd)) view_.ShowStatus(QStringLiteral("Verificando lista."));
  firstEntry_ = list.first;
  candidates_ = list.Candidates(player_.name);
  view_.ShowCandidates(candidates_);
  if (candidates_.isEmpty()) {
    view_.ShowStatus(QStringLiteral("Os usuários que estão on-line já estão jogando.\r\rPor favor aguarde..."));
    // While callers can reach the listening socket the list is read less often, after 60 seconds
    // instead of 20.
    Pause(view_.Listening() ? kNoCandidateListeningMs : kNoCandidateMs, [this] { NextCycle(false); });
    return;
  }
  nextCandidate_ = 0;
  TryNextCandidate();
}

// Every fourth cycle refreshes the entry (and, after calls, listens anew).
void LobbySearch::NextCycle(bool listenAnew) {
  // Both kinds of pause share this counter. With 60-second pauses the refresh goes out after about
  // four minutes.
  if (++waitingCycles_ == 4) {
    action_ = QLatin1String(lobby::kRefresh);
    waitingCycles_ = 0;
    // On failure Fail has already ended the search, so no further request may start.
    if (listenAnew && !ListenOrFail()) return;
  } else {
    action_.clear();
  }
  ListCycle();
}

// Three players who never answer take 3 x (6 + 0.5) = 19.5 seconds before the 20-second pause
// begins.
void LobbySearch::TryNextCandidate() {
  if (nextCandidate_ >= candidates_.size()) {
    view_.ShowStatus(QStringLiteral("Aguarde um momento..."));
    Pause(kAfterCandidatesMs, [this] { NextCycle(true); });
    return;
  }
  // The index moves on before the call, so a failed call leads to the next entry.
  const QString entry = candidates_[nextCandidate_++];
  const auto [host, port] = lobby::Candidate::Read(entry, view_.SuggestedPort());
  view_.ShowStatus(QStringLiteral("Conectar a: ") + Mascara(host) + QStringLiteral(":") + port);
  // Gives up the previous try's calling socket; the listening one is not touched.
  view_.CloseSocket(2);
  view_.Call(host, port);
  // A connection ends the wait through Tick; a refusal or the time-out moves on.
  AwaitNetwork(
      kCandidateConnectMs, [this] { return view_.CallFailed(); },
      [this, entry] {
        view_.ShowStatus(QStringLiteral("Não foi possivel conectar a ") + Mascara(entry));
        Pause(kAfterFailedCallMs, [this] { TryNextCandidate(); });
      });
}

// --- A connection exists ---

void LobbySearch::Connected() {
  // This phase keeps Tick from entering here again for the same connection.
  phase_ = Phase::Connected;
  view_.WatchServer(false);
  watching_ = true;
  // Drops the call's own time-out, which would otherwise go on to the next player.
  wait_.reset();
  view_.ShowStatus(link_.ConnectedSocket() == 1
                       ? QStringLiteral("Conectado.\r\rEstabelecendo parametros para iniciar o jogo")
                       : QStringLiteral("Conectado.\r\rRecebendo parametros para iniciar o jogo"));
  // The socket that lost the race.
  view_.CloseSocket(link_.ConnectedSocket() == 1 ? 2 : 1);
  view_.ShowWaiting(false);
  view_.ShowWaitMinimised(false);
  // No early end is given: Watch notices the started game, and its Stop removes this wait.
  AwaitNetwork(kHandshakeMs, {}, [this] { HandshakeTimedOut(); });
}

// The peer never finished the handshake: drop him and search on.
void LobbySearch::HandshakeTimedOut() {
  fetch_.Abort();
  view_.CloseSocket(0);
  view_.HandshakeAbandoned();
  // The link must no longer report a connected socket after this: back in the List phase, Tick
  // would enter Connected again.
  link_.Dropped();
  view_.WatchServer(true);
  ListCycle();
}

void LobbySearch::Error22(const QString& reply) {
  // Taken before the box opens; if the search was cancelled or restarted meanwhile, the window is
  // not closed from here.
  const int run = run_;
  view_.ShowStatus(QStringLiteral("Codigo interno nº 22") + internalCode_);
  view_.Inform(QStringLiteral("Erro codigo interno nº 22") + internalCode_ +
               QStringLiteral("\r\rNão foi possível conectar a outro jogador devido a uma falha no servidor ou "
                              "configuração da sua conexão.\r\rA mensagem recebida pelo servidor foi a seguinte: ") +
               reply + QStringLiteral("\r\rPor favor tente mais tarde."));
  if (!Current(run)) return;
  Stop();
  view_.Close();
}

}  // namespace tabulim
