#pragma once
// The search for an opponent through the matchmaking server, as a plain object: the
// check-in (update offer, suggested port, notice), the server's mode, the wait at the
// relay or on the waiting list, the calls to the listed players, and the handshake's
// time. It asks the server through an HTTP fetch, times its pauses by the clock, and
// reports to a view (the lobby window), which also holds the sockets. Nothing in it
// waits: each step ends by starting a request or a wait, and the owner's Tick, the
// fetch's answer or the view's box answer takes it on.
//
// Every state has a way out: a failure ends the search with a message that says what
// happened and what to do, and the cancel abandons the request in flight, after which
// the search shows nothing more.

#include "game/link_state.h"
#include "platform/clock.h"
#include "platform/http_fetch.h"
#include "protocol/lobby_messages.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace tabulim {

class LobbyView {
 public:
  virtual ~LobbyView() = default;
  // Who asks: the server's address, the nick and the version.
  virtual lobby::Identity Identity() const = 0;

  // --- What the player sees ---
  virtual void ShowStatus(const QString& text) = 0;
  // "Aguarde..." under the status line.
  virtual void ShowWaiting(bool shown) = 0;
  // The link that sends the windows away while the search waits.
  virtual void ShowWaitMinimised(bool shown) = 0;
  // The search gave up: `status` in the status line, `message` in a box, and the
  // window's button only closes it.
  virtual void ShowFailure(const QString& status, const QString& message) = 0;
  // The players about to be called, in order.
  virtual void ShowCandidates(const QStringList& entries) = 0;
  // A box with OK.
  virtual void Inform(const QString& text) = 0;
  // A Yes/No box; `answer` runs once the player has answered.
  virtual void Ask(const QString& text, std::function<void(bool yes)> answer) = 0;
  // Closes the window as its button does (the leave request included, unless a game
  // has begun).
  virtual void Close() = 0;
  // The accepted update: the download opens, and later the program ends.
  virtual void OpenDownload() = 0;
  virtual void EndProgram() = 0;

  // --- Settings ---
  virtual void SetSuggestedPort(const QString& port) = 0;
  virtual QString SuggestedPort() const = 0;

  // --- The sockets ---
  // Listens for callers (on "PortaLocal" or a spare port); PortInUseError when none is free.
  virtual void Listen() = 0;
  virtual bool Listening() const = 0;
  virtual int ListeningPort() const = 0;
  virtual QString ListeningAddress() const = 0;
  // Calls a listed player or the relay on the second socket; the main window's
  // handlers report the connection in the game state.
  virtual void Call(const QString& host, const QString& port) = 0;
  // The call was refused or failed.
  virtual bool CallFailed() const = 0;
  // 1 the listening socket, 2 the calling one, 0 both.
  virtual void CloseSocket(int which) = 0;
  // The handshake did not end in time: what it showed of the opponent goes.
  virtual void HandshakeAbandoned() = 0;

  // --- The server ---
  // Holds a connection to the matchmaking server open while on (as the relay's holds
  // one at the relay), opening it again whenever the server lets it go.
  virtual void WatchServer(bool on) = 0;
  // Since the watch began, the server refused a connection: it stopped.
  virtual bool ServerGone() const = 0;
};

class LobbySearch {
 public:
  // The pauses between steps, in the clock's milliseconds.
  static constexpr int kBeforeCheckInMs = 300;
  static constexpr int kStepPauseMs = 500;
  static constexpr int kBeforeUpdateOfferMs = 400;
  static constexpr int kBeforeEndMs = 1000;
  static constexpr int kTryAgainMs = 4000;
  static constexpr int kNoCandidateListeningMs = 60000;
  static constexpr int kNoCandidateMs = 20000;
  static constexpr int kAfterCandidatesMs = 20000;
  static constexpr int kAfterFailedCallMs = 500;
  // Network times, in real milliseconds: a loaded machine makes connections no faster.
  static constexpr int kRequestMs = 12000;
  static constexpr int kSecondRequestMs = 30000;
  static constexpr int kRelayConnectMs = 8000;
  static constexpr int kCandidateConnectMs = 6000;
  static constexpr int kHandshakeMs = 30000;

  // Who searches.
  struct Player {
    QString name;
    int versionMajor = 0;
    int versionMinor = 0;
    int versionRelease = 0;
    // The lobby lists this side with the address it listens on.
    bool announceAddress = false;
  };

  // `clock` times the pauses (tests speed it up), `network` the network's waits.
  LobbySearch(LinkState& link, LobbyView& view, HttpFetch& fetch, Clock& clock, Clock& network);

  // A new search, from the check-in.
  void Start(const Player& player);
  // The player leaves: the request in flight is abandoned, and nothing more happens.
  void Cancel();
  // Takes the waits on; the owner calls it often while the search runs.
  void Tick();

  // The search has started and not ended.
  bool Running() const { return phase_ != Phase::Idle; }
  // The server may list the player: leaving tells it so.
  bool Listed() const { return listed_; }
  // The players of the last list, as called.
  const QStringList& Candidates() const { return candidates_; }
  // Field 1 of the last list.
  const QString& FirstEntry() const { return firstEntry_; }

  // What the player reads when a request fails, by how it failed.
  static QString FailureMessage(HttpReply::Outcome outcome);

 private:
  enum class Phase { Idle, CheckIn, Mode, Relay, List, Connected };
  struct Wait {
    Clock* clock;
    std::uint32_t start;
    std::uint32_t limit;
    std::function<bool()> until;  // ends the wait early; may be empty
    std::function<void()> then;
  };

  // Ends the search's steps: later answers and waits of this run do nothing.
  void Stop();
  void Fail(const QString& message);
  // A request; `then` gets the body. A failure ends the search with its message. With
  // `retry`, a body it holds is asked once more with the longer time, and that answer
  // is taken.
  void Fetch(const QString& url, std::function<bool(const QString&)> retry, std::function<void(const QString&)> then);
  void Pause(int ms, std::function<void()> then);
  void AwaitNetwork(int ms, std::function<bool()> until, std::function<void()> then);
  // Whether the run `run` is still the current one (a box may have ended it).
  bool Current(int run) const { return run == run_; }

  void CheckIn();
  void CheckedIn(const lobby::CheckInReply& reply);
  void AfterUpdateOffer(const lobby::CheckInReply& reply);
  void ShowNotice(const lobby::CheckInReply& reply);
  void AskMode();
  void ModeKnown(const lobby::ModeReply& mode);
  void JoinList(bool relayOffered);
  bool ListenOrFail();
  void ListCycle();
  void ListReceived(const QString& reply);
  void NextCycle(bool listenAnew);
  void TryNextCandidate();
  void Connected();
  void HandshakeTimedOut();
  void Error22(const QString& reply);
  // What Tick watches from the list on: the game's start, a closed connection.
  bool Watch();

  LinkState& link_;
  Player player_;
  LobbyView& view_;
  HttpFetch& fetch_;
  Clock& clock_;
  Clock& network_;

  Phase phase_ = Phase::Idle;
  int run_ = 0;
  bool ticking_ = false;
  bool watching_ = false;
  std::optional<Wait> wait_;

  QString action_;  // the list request's action
  QString internalCode_;
  QString firstEntry_;
  QStringList candidates_;
  int nextCandidate_ = 0;
  int waitingCycles_ = 0;
  bool listed_ = false;
  bool noticeShown_ = false;  // once a run of the program
};

}  // namespace tabulim
