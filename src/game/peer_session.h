#pragma once
// One on-line series with another copy of the program, as a plain object: the
// handshake, moves, chat, draw offers, resignation, leaving and the version query. It
// reads from and writes to the peer through a transport (a direct socket or the relay),
// reports to a view (the main window), and asks the view's boxes without waiting for
// them: each answer comes back later and counts only for the game it was asked in.
//
// Every received message is handed on once and in order: a message that arrives while
// another is being handled (the view may wait, e.g. in the pause after a mate) waits
// its turn instead of cutting in, and a move, resignation or offer that comes before
// this side has set up the game it belongs to waits for that game.

#include "game/game_control_state.h"
#include "platform/clock.h"
#include "protocol/peer_framing.h"
#include "protocol/peer_message.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

namespace tabulim {

// One connection to the peer.
class PeerTransport {
 public:
  virtual ~PeerTransport() = default;
  virtual void Send(const QString& message) = 0;
  virtual void Close() = 0;
};

// Why a series ended. A later reconnection would turn ConnectionLost into a state of
// its own ("reconnecting") instead of an end.
enum class SeriesEnd { PeerLeft, ConnectionLost, WeLeft };

class PeerView {
 public:
  virtual ~PeerView() = default;
  // The handshake is done: the on-line layout, the scores at zero.
  virtual void SeriesStarted() = 0;
  virtual void ScoreChanged() = 0;
  // "Ana diz: oi"
  virtual void ChatReceived(const QString& line) = 0;
  // The peer's move, squares numbered 1 to 64; false when the board refuses it.
  virtual bool PlayPeerMove(int from, int to) = 0;
  virtual void SetBoardEnabled(bool enabled) = 0;
  // A new game after a resignation or an agreed draw: the colours as they were.
  virtual void NextGameKeepingColours(const QString& status, bool releaseComputer) = 0;
  virtual void ShowStatus(const QString& text) = 0;
  // A box with OK; nothing waits for it.
  virtual void Inform(const QString& text) = 0;
  // A Yes/No box; `answer` runs once the player has answered.
  virtual void Ask(const QString& text, std::function<void(bool yes)> answer) = 0;
  // The series is over: the off-line layout and the new game dialog, after the notice
  // (empty for none).
  virtual void SeriesEnded(SeriesEnd why, const QString& notice) = 0;
};

class PeerSession {
 public:
  // How a silent peer is found, in the clock's milliseconds.
  struct Liveness {
    // A peer not heard from for this long is asked "Na espera?", which every copy answers.
    std::uint32_t idleProbeMs = 8000;
    // No word from the peer this long after the question: the connection is lost.
    std::uint32_t answerMs = 10000;
    // Our own messages wait this long after a question, so that no older copy reads the
    // two in one piece (it would drop both).
    std::uint32_t afterProbeMs = 1500;
    // ...and the question waits this long after our last message, for the same reason.
    std::uint32_t quietBeforeProbeMs = 1500;
  };
  Liveness liveness;
  // Longer names are cut in boxes and notices.
  static constexpr int kLongestShownName = 40;

  // `links` 1 and 2 are the main window's two sockets; which carries the game follows
  // the connection state.
  PeerSession(GameControlState& state, PeerView& view, Clock& clock, PeerTransport& link1, PeerTransport& link2);

  // --- The connection ---
  // A read of link 1 or 2.
  void Received(int link, const QString& text);
  // One whole message, as if framed.
  void Handle(const QString& message);
  // `lost`: the connection broke (an error, no answer), rather than being closed by the peer.
  void Closed(int link, bool lost = false);
  // Runs the held messages' and the liveness deadlines; the owner calls it often.
  void Tick();
  // The handshake message that the side that made the connection sends first.
  void SendNick(int link, bool withMarker);
  // The clock of the framing's and the liveness' deadlines (the constructor's until set).
  void SetClock(Clock& clock);
  // One message to the peer on the game's connection.
  void Send(const QString& message);
  int GameLink() const { return state_.RelayMode || state_.ActiveSocket == 2 ? 2 : 1; }

  // --- The local player ---
  // A game of the series begins with this side's colour.
  void GameBegins(bool localPlaysWhite);
  // A mate or a draw on the board ended the game.
  void GameOver();
  void LocalMoved(int from, int to);
  // True when it is the local player's turn with nothing pending.
  bool MayAct() const;
  void Resign();
  void OfferDraw();
  void SendChat(const QString& text);
  void AskVersion();
  // The player leaves the series (after confirming).
  void Leave();

  // The colour draw of the handshake: a number from 0 to n - 1.
  std::function<int(int n)> Random;

  // `name` cut to what a box or label shows.
  static QString ShownName(const QString& name);

 private:
  enum class Turn { None, Local, Peer };
  enum class DrawAnswer { None, Yes, No };

  PeerTransport& Link(int link) { return link == 2 ? link2_ : link1_; }
  void Drain();
  void HandleOne(const PeerMessage& m);
  void SeriesStart(bool reply);
  void PeerMove(const PeerMessage& m);
  void NextGameKeepingColours(const QString& status, bool releaseComputer);
  void EndSeries(SeriesEnd why);
  void ResetGame();
  QString Opponent() const { return ShownName(state_.OpponentName); }
  bool InHandshake() const { return state_.OnlineRequested && !state_.Online; }

  GameControlState& state_;
  PeerView& view_;
  Clock* clock_;
  PeerTransport& link1_;
  PeerTransport& link2_;
  PeerFraming framing_;
  std::deque<QString> inbox_;
  bool draining_ = false;

  // Counts games and series ends: an answer to a box carries the count of its game.
  int game_ = 0;
  Turn turn_ = Turn::None;
  bool localWhite_ = true;
  bool resignSent_ = false;
  bool offerSent_ = false;
  bool askingDraw_ = false;
  DrawAnswer drawAnswer_ = DrawAnswer::None;

  // Liveness.
  std::uint32_t lastHeard_ = 0;
  std::uint32_t lastSent_ = 0;
  bool probing_ = false;
  std::uint32_t probeSent_ = 0;
  std::deque<QString> outbox_;  // held while a question is on its way
};

}  // namespace tabulim
