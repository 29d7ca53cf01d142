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

#include "game/link_state.h"
#include "game/series_record.h"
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

// Why a series ended. With a peer that agreed on resuming, ConnectionLost comes only
// when the countdown of the reconnection ran out.
enum class SeriesEnd { PeerLeft, ConnectionLost, WeLeft };

// How a game of the series was decided off the board.
enum class Decision { PeerResigned, WeResigned, DrawAgreed };

class PeerView {
 public:
  virtual ~PeerView() = default;
  // The handshake is done: the on-line layout, the scores at zero.
  virtual void SeriesStarted() = 0;
  virtual void ScoreChanged() = 0;
  // "Ana diz: oi"
  virtual void ChatReceived(const QString& line) = 0;
  // The last line of the peer's chat, whose rest came after it was shown, in full.
  virtual void ChatAmended(const QString& line) = 0;
  // The peer's move, squares numbered 1 to 64, a promotion making `promotion` ('q', 'r',
  // 'b' or 'n'; NUL: the piece in force, the queen); false when the board refuses it.
  virtual bool PlayPeerMove(int from, int to, char promotion) = 0;
  virtual void SetBoardEnabled(bool enabled) = 0;
  // The game on the board was decided so; the next game follows at once.
  virtual void GameDecided(Decision) {}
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

  // --- Resuming after a lost connection ---
  // The board's position as the first four fields of its FEN.
  virtual QString PositionKey() const = 0;
  // One attempt to get the connection back: the side that called calls again (or goes
  // back to the relay), the side that listened makes sure it listens. The owner reports
  // with AttemptConnected, AttemptFailed or Closed.
  virtual void Reconnect() = 0;
  // A game annulled by a mismatch: a new one with these colours.
  virtual void RestartGame(bool localPlaysWhite, const QString& status) = 0;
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
    // Between two of our messages to a copy that did not agree on resuming, so that one
    // that takes each arrival for one message gets them apart.
    std::uint32_t olderCopySpacingMs = 300;
  };
  Liveness liveness;
  // How a lost connection is won back, in the clock's milliseconds.
  struct Resumption {
    // The player waits this long for the connection to come back.
    std::uint32_t countdownMs = 60000;
    // Attempts follow each other after 1, 2, 4 ... s, never further apart than this.
    std::uint32_t longestRetryMs = 5000;
    // A new connection must prove itself (the token, or the answer to it) this fast.
    std::uint32_t knockMs = 5000;
    // The two games must agree this fast once the connection is back.
    std::uint32_t exchangeMs = 20000;
    // Nothing of ours follows the offer for this long, so that an older copy reads it alone.
    std::uint32_t offerAloneMs = 1500;
  };
  Resumption resumption;
  // Longer names are cut in boxes and notices.
  static constexpr int kLongestShownName = 40;

  // `links` 1 and 2 are the main window's two sockets; which carries the game follows
  // the connection state.
  PeerSession(LinkState& connection, SeriesRecord& state, PeerView& view, Clock& clock, PeerTransport& link1,
              PeerTransport& link2);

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
  // Whether the peer may play a move between these squares now: a move that ends a read
  // is then played without waiting for a digit that cannot come.
  void SetMoveCheck(std::function<bool(int from, int to)> playable) { framing_.movePlayable = std::move(playable); }
  // One message to the peer on the game's connection.
  void Send(const QString& message);
  int GameLink() const { return connection_.GameSocket(); }

  // --- The local player ---
  // A game of the series begins with this side's colour.
  void GameBegins(bool localPlaysWhite);
  // A mate or a draw on the board ended the game.
  void GameOver();
  // `promotion`: the piece a promoted pawn became ('q', 'r', 'b' or 'n'), NUL for no promotion.
  void LocalMoved(int from, int to, char promotion = '\0');
  // True when it is the local player's turn with nothing pending.
  bool MayAct() const;
  void Resign();
  void OfferDraw();
  void SendChat(const QString& text);
  void AskVersion();
  // The player leaves the series (after confirming).
  void Leave();

  // Both sides agreed that the player chooses a promoted pawn's piece; until then (and
  // for good with an older copy) the peer makes every promotion a queen.
  bool PromotionAgreed() const { return promotionAgreed_; }

  // --- Resuming ---
  // Both sides agreed to resume a game after a lost connection.
  bool ResumeAgreed() const { return !token_.isEmpty() && agreed_; }
  // The connection is lost and not yet resumed: the board stays locked.
  bool Reconnecting() const { return phase_ != Phase::Live; }
  // This side made the game's connection (or met the peer at the relay), so it calls again.
  bool CallsAgain() const;
  // A new connection of a reconnection attempt is up on `link`.
  void AttemptConnected(int link);
  // The attempt failed; `ourNetwork` when this side's own network refused it, `server`
  // naming the server when no relay of it could be reached.
  void AttemptFailed(bool ourNetwork, const QString& server = QString());

  // The colour draw of the handshake: a number from 0 to n - 1.
  std::function<int(int n)> Random;
  // Asks the owner to call Tick again after this many real milliseconds, sooner than
  // its regular ticks (when a held message or a pause ends).
  std::function<void(int ms)> Wake;

  // `name` cut to what a box or label shows.
  static QString ShownName(const QString& name);

 private:
  enum class Turn { None, Local, Peer };
  // Live: the game runs. Away: no connection, attempts on a schedule. Knocking: a new
  // connection waits for the token or its answer. Exchanging: the two games compare
  // where they stand and catch up.
  enum class Phase { Live, Away, Knocking, Exchanging };
  // Where a game stands: the game of the series, the half-moves played, the position.
  struct Standing {
    int game = 0;
    int plies = 0;
    QString hash;
    bool operator==(const Standing&) const = default;
  };
  // A move of ours the peer may not have had: where it was made from.
  struct SentMove {
    Standing before;
    int from = 0;
    int to = 0;
    char promotion = '\0';
  };
  enum class DrawAnswer { None, Yes, No };

  PeerTransport& Link(int link) { return link == 2 ? link2_ : link1_; }
  void Drain();
  void HandleOne(const PeerMessage& m);
  void SeriesStart(bool reply);
  void PeerMove(const PeerMessage& m);
  // A move of ours to the peer, with its piece before it when the peer takes one.
  void SendMove(int from, int to, char promotion, bool replay);
  void NextGameKeepingColours(const QString& status, bool releaseComputer);
  void EndSeries(SeriesEnd why, const QString& lostNotice = QString());
  void ResignationTaken();
  bool Holding(std::uint32_t now) const;
  bool Spaced() const;
  void Transmit(const QString& message);
  void Flush();
  void WakeIn(std::uint32_t ms);
  void TakeFramed(const QStringList& messages, std::uint32_t now);
  void ForgetResuming();
  void ShowCountdown(std::uint32_t now);
  void RefreshHash();
  void ResetGame();
  QString Opponent() const { return ShownName(state_.OpponentName); }
  // Resuming.
  void Offer();
  void SendAlone(const QString& message);
  void ConnectionGone();
  void TickAway(std::uint32_t now);
  void Knock(const PeerMessage& m);
  void BackInTouch();
  void PeerStanding(const PeerMessage& m);
  void CatchUp();
  void Resumed();
  void Mismatch(bool tell);
  Standing Now() const;
  static bool Before(const Standing& a, const Standing& b);
  bool HandleResume(const PeerMessage& m);
  bool InHandshake() const { return connection_.InHandshake(); }

  LinkState& connection_;
  SeriesRecord& state_;
  PeerView& view_;
  Clock* clock_;
  PeerTransport& link1_;
  PeerTransport& link2_;
  PeerFraming framing_;
  struct Inbound {
    QString message;
    bool amends = false;  // the whole of the last chat line, whose rest came late
  };
  std::deque<Inbound> inbox_;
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
  std::deque<QString> outbox_;  // held while a question is on its way, or spaced
  std::uint32_t lastTransmit_ = 0;
  bool transmitted_ = false;
  bool heardSinceTransmit_ = false;
  // Chat lines said while the peer was silent, until a later question is answered.
  struct Said {
    QString message;
    std::uint32_t at = 0;
  };
  std::deque<Said> saidIntoSilence_;

  // The choice of the promotion piece: offered like resuming, once per series.
  bool promotionOffered_ = false;
  bool promotionAgreed_ = false;
  // The piece the peer named for its next move.
  struct NamedPiece {
    int from = 0;
    int to = 0;
    char piece = '\0';
  };
  NamedPiece namedPiece_;

  // Resuming.
  QString token_;        // never shown, logged or stored
  bool agreed_ = false;  // the peer answered (or we answered) the offer
  bool offered_ = false;
  bool aloneHold_ = false;  // our messages wait behind one an older copy must read alone
  std::uint32_t aloneSince_ = 0;
  bool drawLapsed_ = false;
  Phase phase_ = Phase::Live;
  std::uint32_t lostAt_ = 0;
  std::uint32_t nextAttempt_ = 0;
  std::uint32_t retryMs_ = 0;
  std::uint32_t phaseSince_ = 0;
  bool ourNetwork_ = false;  // the last failed attempt failed on our side
  QString failedServer_;     // ...or at the server named
  QString shownCountdown_;
  std::deque<QString> awaySends_;  // chat and answers said while away
  // The game as this side knows it.
  int gameNo_ = 0;
  int plies_ = 0;
  QString hash_;
  bool over_ = false;  // between two games: stands as the next game's start
  bool hashStale_ = false;
  std::deque<SentMove> unconfirmed_;
  // The exchange.
  bool peerKnown_ = false;
  Standing peer_;
  bool peerWhite_ = false;
  bool sentWhite_ = false;
};

}  // namespace tabulim
