#include "game/peer_session.h"

#include "board/model/chess_model.h"
#include "board/model/fen.h"
#include "protocol/resume_messages.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace tabulim {

namespace {

using K = PeerMessage::Kind;

bool Elapsed(std::uint32_t now, std::uint32_t since, std::uint32_t ms) {
  return static_cast<std::uint32_t>(now - since) >= ms;
}

bool Due(std::uint32_t now, std::uint32_t at) { return static_cast<std::int32_t>(now - at) >= 0; }

// Every game of a series begins from the standard position.
const QString& StartHash() {
  static const QString hash = [] {
    const QString fen = QString::fromLatin1(kStartFen.data(), qsizetype(kStartFen.size()));
    return PeerMessage::PositionHash(fen.section(QLatin1Char(' '), 0, 3));
  }();
  return hash;
}

// Bounds of what a reconnection keeps: our own moves the peer may lack (at most a mate
// and the next game's first move in practice), and what the player says while away.
constexpr std::size_t kMostUnconfirmed = 8;
constexpr std::size_t kMostAwaySends = 32;

}  // namespace

PeerSession::PeerSession(LinkState& connection, SeriesRecord& state, PeerView& view, Clock& clock, PeerTransport& link1,
                         PeerTransport& link2)
    : Random([](int n) { return static_cast<int>(QRandomGenerator::global()->bounded(n)); }),
      connection_(connection),
      state_(state),
      view_(view),
      clock_(&clock),
      link1_(link1),
      link2_(link2) {}

QString PeerSession::ShownName(const QString& name) {
  if (name.size() <= kLongestShownName) return name;
  return name.left(kLongestShownName - 1) + QChar(0x2026);
}

void PeerSession::Send(const QString& message) {
  if (phase_ == Phase::Away || phase_ == Phase::Knocking) {
    if (awaySends_.size() < kMostAwaySends) awaySends_.push_back(message);
    return;
  }
  outbox_.push_back(message);
  Flush();
}

// A copy that did not agree on resuming may be an older one, which takes each arrival
// for one message: nothing of ours reaches it right behind another. Once it has spoken
// since our last message (its answer, as a rule), that one was not waiting to be read.
bool PeerSession::Spaced() const { return !ResumeAgreed() && transmitted_ && !heardSinceTransmit_; }

void PeerSession::Transmit(const QString& message) {
  const std::uint32_t now = clock_->TickMs();
  Link(GameLink()).Send(message);
  lastSent_ = lastTransmit_ = now;
  transmitted_ = true;
  heardSinceTransmit_ = false;
  // A chat line said into a silence may be lost with the connection: it goes again
  // after a resume, unless the answer to a later question shows that it arrived.
  const bool silent = probing_ || Elapsed(now, lastHeard_, liveness.idleProbeMs);
  if (ResumeAgreed() && silent && PeerMessage::Parse(message).kind == K::Chat &&
      saidIntoSilence_.size() < kMostAwaySends)
    saidIntoSilence_.push_back({message, now});
}

// Our messages leave in order, each in its own write; to a copy that needs it, one at a
// time with a pause between, the session's ticks releasing the rest.
void PeerSession::Flush() {
  const std::uint32_t now = clock_->TickMs();
  while (!outbox_.empty() && !Holding(now)) {
    if (Spaced() && !Elapsed(now, lastTransmit_, liveness.olderCopySpacingMs)) {
      WakeIn(liveness.olderCopySpacingMs - (now - lastTransmit_));
      return;
    }
    const QString message = std::move(outbox_.front());
    outbox_.pop_front();
    Transmit(message);
  }
}

void PeerSession::WakeIn(std::uint32_t ms) {
  if (Wake) Wake(ms == 0 ? 0 : clock_->RealInterval(static_cast<int>(std::min<std::uint32_t>(ms, 1u << 30))));
}

// A message an older copy must read alone: nothing of ours follows it for a while.
void PeerSession::SendAlone(const QString& message) {
  Transmit(message);
  aloneSince_ = lastSent_;
  aloneHold_ = true;
}

bool PeerSession::Holding(std::uint32_t now) const {
  return (probing_ && !Elapsed(now, probeSent_, liveness.afterProbeMs)) ||
         (aloneHold_ && !Elapsed(now, aloneSince_, resumption.offerAloneMs));
}

void PeerSession::SetClock(Clock& clock) {
  clock_ = &clock;
  lastHeard_ = lastSent_ = probeSent_ = clock.TickMs();
  framing_.Clear();
}

void PeerSession::SendNick(int link, bool withMarker) {
  Link(link).Send(PeerMessage::Nick(state_.LocalName, state_.VersionMajor, withMarker));
  lastTransmit_ = clock_->TickMs();
  transmitted_ = true;
  heardSinceTransmit_ = false;
}

void PeerSession::Received(int link, const QString& text) {
  if (link != GameLink()) return;
  RefreshHash();
  const std::uint32_t now = clock_->TickMs();
  lastHeard_ = now;
  heardSinceTransmit_ = true;
  const QStringList messages = framing_.Feed(text, now);
  TakeFramed(messages, now);
}

// What the framing completed goes to the inbox, a line it amended first; a message it
// still holds is looked at again when its time comes.
void PeerSession::TakeFramed(const QStringList& messages, std::uint32_t now) {
  if (const QString amended = framing_.TakeAmended(); !amended.isEmpty()) inbox_.push_back({amended, true});
  for (const QString& message : messages) inbox_.push_back({message, false});
  if (const auto deadline = framing_.Deadline())
    WakeIn(static_cast<std::int32_t>(*deadline - now) > 0 ? *deadline - now : 0);
  Drain();
}

void PeerSession::Handle(const QString& message) {
  lastHeard_ = clock_->TickMs();
  heardSinceTransmit_ = true;
  inbox_.push_back({message, false});
  Drain();
}

void PeerSession::Drain() {
  if (draining_) return;  // the handler below us takes it in turn
  draining_ = true;
  while (!inbox_.empty()) {
    const PeerMessage m = PeerMessage::Parse(inbox_.front().message);
    if (inbox_.front().amends) {
      inbox_.pop_front();
      if (m.kind == K::Chat && connection_.Online() && phase_ != Phase::Away)
        view_.ChatAmended(Opponent() + QStringLiteral(" diz: ") + m.text);
      continue;
    }
    const bool ofAGame =
        m.kind == K::Move || m.kind == K::PromotionPiece || m.kind == K::Resign || m.kind == K::DrawOffer;
    const bool playing = phase_ == Phase::Live || phase_ == Phase::Exchanging;
    if (ofAGame && connection_.Online() && turn_ == Turn::None && playing) break;  // until GameBegins
    inbox_.pop_front();
    HandleOne(m);
  }
  draining_ = false;
}

void PeerSession::Tick() {
  RefreshHash();
  const std::uint32_t now = clock_->TickMs();
  TakeFramed(framing_.Expire(now), now);
  if (!connection_.Online()) return Flush();  // the handshake's messages, spaced
  if (phase_ != Phase::Live) return TickAway(now);
  if (aloneHold_ && Elapsed(now, aloneSince_, resumption.offerAloneMs)) aloneHold_ = false;
  Flush();
  if (probing_) {
    if (Elapsed(now, probeSent_, liveness.answerMs) && Elapsed(now, lastHeard_, liveness.answerMs)) {
      if (ResumeAgreed()) ConnectionGone();
      else EndSeries(SeriesEnd::ConnectionLost);
    }
    return;
  }
  // Only on a quiet line: a question right behind a message of ours could reach an
  // older copy in the same read.
  if (!Elapsed(now, lastSent_, liveness.quietBeforeProbeMs) || !outbox_.empty()) return;
  if (!Elapsed(now, lastHeard_, liveness.idleProbeMs)) {
    Offer();
  } else {
    Transmit(PeerMessage::Text(K::AreYouWaiting));
    probing_ = true;
    probeSent_ = now;
  }
}

// The side that accepted the connection offers resuming, once per series, alone on a
// quiet line: an older copy ignores the text, as long as nothing else shares its read.
void PeerSession::Offer() {
  if (!connection_.IsServer() || !outbox_.empty() || aloneHold_) return;
  if (!offered_) {
    offered_ = true;
    token_ = PeerMessage::NewToken();
    SendAlone(PeerMessage::ResumeOffer(token_));
    return;
  }
  // The choice of the promotion piece follows in the same way, on the next quiet moment.
  if (promotionOffered_) return;
  promotionOffered_ = true;
  SendAlone(PeerMessage::Text(K::PromotionOffer));
}

void PeerSession::HandleOne(const PeerMessage& m) {
  if (HandleResume(m)) return;
  switch (m.kind) {
    case K::AreYouWaiting:
      // Ahead of what waits: the asker counts the time.
      outbox_.push_front(PeerMessage::Text(K::IAmWaiting));
      Flush();
      break;
    case K::IAmWaiting:
      if (connection_.Online()) {
        // The answer to our question: the line is alive, what we said before the question
        // arrived, and held messages may go.
        std::erase_if(saidIntoSilence_,
                      [this](const Said& said) { return static_cast<std::int32_t>(probeSent_ - said.at) > 0; });
        probing_ = false;
        Flush();
      } else if (connection_.OnlineRequested()) {
        Send(PeerMessage::Nick(state_.LocalName, state_.VersionMajor, true));
      }
      break;
    case K::Nick:
      if (!InHandshake()) break;
      connection_.HeardNick(m.colourMarker);
      state_.OpponentName = m.name;
      if (!m.versionValid) break;  // no reply: the handshake does not finish
      connection_.ColourDrawn(Random(100) >= 50 ? 2 : 1);
      Send(PeerMessage::Config(state_.LocalName, connection_.LocalColour(), state_.VersionMajor));
      break;
    case K::Config:
      if (!InHandshake()) break;
      connection_.HeardConfig(m.colourMarker, m.colour == QStringLiteral("1"));
      state_.OpponentName = m.name;
      if (!m.versionValid) break;
      SeriesStart(true);
      break;
    case K::Begin:
      if (!InHandshake()) break;
      Send(PeerMessage::Text(K::Start));
      view_.ScoreChanged();
      break;
    case K::Start:
      if (InHandshake()) SeriesStart(true);
      break;
    case K::Connected:
      if (InHandshake()) SeriesStart(false);
      break;
    case K::Chat:
      if (connection_.Online()) view_.ChatReceived(Opponent() + QStringLiteral(" diz: ") + m.text);
      break;
    case K::Move: PeerMove(m); break;
    case K::Resign:
      if (!connection_.Online() || turn_ == Turn::None) break;
      ++state_.LocalScore;
      Send(PeerMessage::Text(K::ResignOk));
      view_.GameDecided(Decision::PeerResigned);
      view_.ScoreChanged();
      view_.Inform(Opponent() + QStringLiteral(" entregou o jogo."));
      NextGameKeepingColours(QStringLiteral("Jogo iniciado"), false);
      break;
    case K::ResignOk:
      if (!connection_.Online() || !resignSent_) break;  // only the answer to our own resignation
      ResignationTaken();
      break;
    case K::DrawOffer: {
      if (!connection_.Online() || turn_ != Turn::Peer || askingDraw_ || drawAnswer_ != DrawAnswer::None) break;
      askingDraw_ = true;
      const int game = game_;
      view_.Ask(Opponent() + QStringLiteral(" está sugerindo um empate.\rVocê aceita um empate?"),
                [this, game](bool yes) {
                  if (game != game_ || !askingDraw_) return;  // the game it was asked in is over
                  askingDraw_ = false;
                  drawAnswer_ = yes ? DrawAnswer::Yes : DrawAnswer::No;
                  Send(PeerMessage::Text(yes ? K::DrawAccepted : K::DrawDeclined));
                  state_.SavedBoardEnabled = false;
                  view_.SetBoardEnabled(false);
                });
      break;
    }
    case K::DrawAccepted:
      if (!connection_.Online() || !offerSent_) break;
      offerSent_ = false;
      view_.Inform(Opponent() + QStringLiteral(" aceitou o empate"));
      Send(PeerMessage::Text(K::DrawAgreed));
      view_.GameDecided(Decision::DrawAgreed);
      NextGameKeepingColours(QStringLiteral("Jogo Iniciado"), false);
      break;
    case K::DrawDeclined:
      if (!connection_.Online() || !offerSent_) break;
      offerSent_ = false;
      view_.Inform(Opponent() + QStringLiteral(" não aceitou o empate"));
      Send(PeerMessage::Text(K::DrawRefusalSeen));
      view_.SetBoardEnabled(state_.SavedBoardEnabled);
      break;
    case K::DrawAgreed:
      if (!connection_.Online() || drawAnswer_ != DrawAnswer::Yes) break;  // only after our own yes
      view_.GameDecided(Decision::DrawAgreed);
      NextGameKeepingColours(QStringLiteral("Jogo Iniciado"), true);
      break;
    case K::ResumeOffer:
      // The side that called answers; the token is the series' for good.
      if (!connection_.Online() || connection_.IsServer() || !token_.isEmpty() || m.token.isEmpty()) break;
      token_ = m.token;
      agreed_ = true;
      Send(PeerMessage::Text(K::ResumeAccepted));
      break;
    case K::ResumeAccepted:
      if (connection_.Online() && offered_) agreed_ = true;
      break;
    case K::Leave:
      if (ResumeAgreed()) EndSeries(SeriesEnd::PeerLeft);
      break;
    case K::PromotionOffer:
      if (!connection_.Online() || connection_.IsServer() || promotionAgreed_) break;
      promotionAgreed_ = true;
      Send(PeerMessage::Text(K::PromotionAccepted));
      break;
    case K::PromotionAccepted:
      if (connection_.Online() && promotionOffered_) promotionAgreed_ = true;
      break;
    case K::PromotionPiece:
      // Kept for the move that follows; a move to other squares ignores it.
      if (connection_.Online() && m.numbersValid && m.piece != '\0') namedPiece_ = {m.from, m.to, m.piece};
      break;
    case K::Resume:
    case K::ResumeOk:
    case K::ResumeState:
    case K::ResumeMismatch: break;  // only while reconnecting
    case K::DrawRefusalSeen:
      if (!connection_.Online() || drawAnswer_ != DrawAnswer::No) break;
      drawAnswer_ = DrawAnswer::None;
      view_.SetBoardEnabled(state_.SavedBoardEnabled);
      break;
    case K::VersionQuery:
      Send(PeerMessage::VersionReply(state_.VersionMajor, state_.VersionMinor, state_.VersionRelease));
      break;
    case K::Unknown: break;
  }
}

void PeerSession::ResignationTaken() {
  ++state_.OpponentScore;
  view_.GameDecided(Decision::WeResigned);
  view_.ScoreChanged();
  NextGameKeepingColours(QStringLiteral("Jogo Iniciado"), true);
}

void PeerSession::SeriesStart(bool reply) {
  ResetGame();
  ForgetResuming();
  connection_.Started();
  lastHeard_ = lastSent_ = clock_->TickMs();
  if (reply) Send(PeerMessage::Text(K::Connected));
  state_.LocalScore = state_.OpponentScore = 0;
  view_.SeriesStarted();
}

// Only a move between two squares, on the peer's turn, that the board accepts is taken;
// anything else leaves the position and the turn as they were and says so.
void PeerSession::PeerMove(const PeerMessage& m) {
  if (!connection_.Online()) return;
  const bool squares = m.numbersValid && m.from >= 1 && m.from <= 64 && m.to >= 1 && m.to <= 64;
  if (turn_ != Turn::Peer || !squares) {
    view_.ShowStatus(QStringLiteral("Jogada recusada."));
    return;
  }
  const NamedPiece named = std::exchange(namedPiece_, {});
  const char promotion = named.from == m.from && named.to == m.to ? named.piece : '\0';
  // The move may end the game, and the next one may begin, before the board returns.
  const int game = game_;
  if (!view_.PlayPeerMove(m.from, m.to, promotion)) {
    view_.ShowStatus(QStringLiteral("Jogada recusada."));
    return;
  }
  // The peer moved after every move of ours: it has them all.
  unconfirmed_.clear();
  if (game == game_) {
    turn_ = Turn::Local;
    ++plies_;
    hash_ = PeerMessage::PositionHash(view_.PositionKey());
    hashStale_ = false;
  }
  CatchUp();
}

void PeerSession::ResetGame() {
  ++game_;
  resignSent_ = false;
  offerSent_ = false;
  askingDraw_ = false;
  drawAnswer_ = DrawAnswer::None;
  turn_ = Turn::None;
  namedPiece_ = {};
}

void PeerSession::GameBegins(bool localPlaysWhite) {
  ResetGame();
  localWhite_ = localPlaysWhite;
  turn_ = localPlaysWhite ? Turn::Local : Turn::Peer;
  ++gameNo_;
  plies_ = 0;
  hash_ = StartHash();
  hashStale_ = false;
  over_ = false;
  Drain();
  CatchUp();
}

void PeerSession::GameOver() {
  ResetGame();
  over_ = true;
}

void PeerSession::NextGameKeepingColours(const QString& status, bool releaseComputer) {
  GameBegins(localWhite_);
  view_.NextGameKeepingColours(status, releaseComputer);
}

void PeerSession::LocalMoved(int from, int to, char promotion) {
  if (!connection_.Online()) return;
  unconfirmed_.push_back({{gameNo_, plies_, hash_}, from, to, promotion});
  if (unconfirmed_.size() > kMostUnconfirmed) unconfirmed_.pop_front();
  ++plies_;
  // The board tells its move before it has finished it (castling's rook, en passant,
  // promotion): the position is read once the move is done.
  hashStale_ = true;
  // While away the move goes with the replay once the connection is back.
  if (phase_ == Phase::Live || phase_ == Phase::Exchanging) SendMove(from, to, promotion, false);
  if (turn_ == Turn::Local) turn_ = Turn::Peer;
}

// The piece goes first, so that the move finds it; an older copy never gets it, and
// makes every promotion a queen.
void PeerSession::SendMove(int from, int to, char promotion, bool replay) {
  const auto send = [&](const QString& message) {
    if (replay) Link(GameLink()).Send(message);
    else Send(message);
  };
  if (promotion != '\0' && promotionAgreed_) send(PeerMessage::PromotionPiece(from, to, PromotionLetter(promotion)));
  send(PeerMessage::Move(from, to));
}

bool PeerSession::MayAct() const {
  return connection_.Online() && phase_ == Phase::Live && turn_ == Turn::Local && !resignSent_ && !offerSent_;
}

void PeerSession::Resign() {
  if (!MayAct()) return;
  Send(PeerMessage::Text(K::Resign));
  resignSent_ = true;
  view_.SetBoardEnabled(false);
  view_.ShowStatus(QStringLiteral("Você desistiu."));
}

void PeerSession::OfferDraw() {
  if (!MayAct()) return;
  Send(PeerMessage::Text(K::DrawOffer));
  offerSent_ = true;
  state_.SavedBoardEnabled = true;
  view_.SetBoardEnabled(false);
}

void PeerSession::SendChat(const QString& text) {
  if (text.trimmed().isEmpty()) return;
  Send(PeerMessage::Chat(text));
}

void PeerSession::AskVersion() { Send(PeerMessage::Text(K::VersionQuery)); }

void PeerSession::Closed(int link, bool lost) {
  if (!connection_.Online() || link != GameLink()) {
    connection_.Closed();
    return;
  }
  if (connection_.LeavingGame()) return EndSeries(SeriesEnd::WeLeft);
  if (ResumeAgreed()) {
    // An attempt that closed before it proved itself just gives way to the next.
    if (phase_ == Phase::Knocking) phase_ = Phase::Away;
    else if (phase_ != Phase::Away) ConnectionGone();
    return;
  }
  EndSeries(lost ? SeriesEnd::ConnectionLost : SeriesEnd::PeerLeft);
}

void PeerSession::Leave() {
  connection_.Leaving();
  // A peer that knows about resuming would otherwise wait for us to come back.
  // What waits goes first, where it cannot reach an older copy glued to the next.
  if (ResumeAgreed() && phase_ == Phase::Live) {
    for (const QString& message : outbox_) Transmit(message);
    outbox_.clear();
    Transmit(PeerMessage::Text(K::Leave));
  }
  EndSeries(SeriesEnd::WeLeft);
}

void PeerSession::EndSeries(SeriesEnd why, const QString& lostNotice) {
  ResetGame();
  ForgetResuming();
  connection_.Ended();
  probing_ = false;
  transmitted_ = false;
  outbox_.clear();
  inbox_.clear();
  framing_.Clear();
  link1_.Close();
  link2_.Close();
  QString notice;
  if (why == SeriesEnd::PeerLeft) notice = Opponent() + QStringLiteral(" saiu do jogo.");
  if (why == SeriesEnd::ConnectionLost)
    notice = lostNotice.isEmpty() ? QStringLiteral("A conexão com o adversário caiu.") : lostNotice;
  view_.SeriesEnded(why, notice);
}

// --- Resuming after a lost connection ---

void PeerSession::ForgetResuming() {
  promotionOffered_ = promotionAgreed_ = false;
  token_.clear();
  agreed_ = offered_ = false;
  aloneHold_ = false;
  phase_ = Phase::Live;
  shownCountdown_.clear();
  awaySends_.clear();
  saidIntoSilence_.clear();
  unconfirmed_.clear();
  gameNo_ = plies_ = 0;
  hash_ = StartHash();
  over_ = hashStale_ = false;
  peerKnown_ = false;
  drawLapsed_ = false;
}

void PeerSession::RefreshHash() {
  if (!hashStale_ || over_) return;
  hashStale_ = false;
  hash_ = PeerMessage::PositionHash(view_.PositionKey());
}

bool PeerSession::CallsAgain() const { return connection_.RelayMode() || connection_.IsClient(); }

PeerSession::Standing PeerSession::Now() const {
  if (over_) return {gameNo_ + 1, 0, StartHash()};
  return {gameNo_, plies_, hash_};
}

bool PeerSession::Before(const Standing& a, const Standing& b) {
  return a.game < b.game || (a.game == b.game && a.plies < b.plies);
}

// The game, the series and the chat stay; the board is locked until both sides stand
// at the same position again.
void PeerSession::ConnectionGone() {
  const std::uint32_t now = clock_->TickMs();
  if (phase_ == Phase::Live) {
    lostAt_ = now;
    retryMs_ = 0;
    nextAttempt_ = now;
    ourNetwork_ = false;
    failedServer_.clear();
    // A pending offer lapses with the connection; a yes the peer may already have acted
    // on is kept until the two games compare.
    if (offerSent_ || askingDraw_ || drawAnswer_ == DrawAnswer::No) drawLapsed_ = true;
    offerSent_ = askingDraw_ = false;
    if (drawAnswer_ == DrawAnswer::No) drawAnswer_ = DrawAnswer::None;
    // Moves go again with the replay; the rest once the connection is back, after the
    // chat that may have been lost in the silence before.
    std::deque<QString> kept;
    for (const Said& said : saidIntoSilence_) kept.push_back(said.message);
    saidIntoSilence_.clear();
    for (QString& message : awaySends_) kept.push_back(std::move(message));
    awaySends_.swap(kept);
    for (const QString& message : outbox_) {
      const K kind = PeerMessage::Parse(message).kind;
      if (kind != K::Move && kind != K::PromotionPiece && awaySends_.size() < kMostAwaySends)
        awaySends_.push_back(message);
    }
    outbox_.clear();
    probing_ = aloneHold_ = false;
    view_.SetBoardEnabled(false);
  }
  // What the peer said about the game and we had not handled yet comes again with the
  // replay; only its chat lines stay.
  std::erase_if(inbox_, [](const Inbound& in) { return in.amends || PeerMessage::Parse(in.message).kind != K::Chat; });
  namedPiece_ = {};
  framing_.Clear();
  phase_ = Phase::Away;
  peerKnown_ = false;
  Link(GameLink()).Close();
  ShowCountdown(now);
}

void PeerSession::ShowCountdown(std::uint32_t now) {
  const std::uint32_t gone = now - lostAt_;
  const std::uint32_t left = gone >= resumption.countdownMs ? 0 : (resumption.countdownMs - gone + 999) / 1000;
  const QString text =
      QStringLiteral("Conexão perdida — reconectando… (%1:%2)").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
  if (text == shownCountdown_) return;
  shownCountdown_ = text;
  view_.ShowStatus(text);
}

void PeerSession::TickAway(std::uint32_t now) {
  if (Elapsed(now, lostAt_, resumption.countdownMs)) {
    const QString notice =
        ourNetwork_ ? QStringLiteral("Sua conexão caiu e não voltou a tempo. A série terminou.")
        : phase_ == Phase::Away && !failedServer_.isEmpty()
            ? QStringLiteral("O servidor ") + failedServer_ +
                  QStringLiteral(" parou de responder e o jogo não pôde continuar. A série terminou.")
            : QStringLiteral("A conexão de ") + Opponent() +
                  QStringLiteral(" caiu e não voltou a tempo. A série terminou.");
    return EndSeries(SeriesEnd::ConnectionLost, notice);
  }
  ShowCountdown(now);
  switch (phase_) {
    case Phase::Away:
      if (!Due(now, nextAttempt_)) break;
      retryMs_ = retryMs_ == 0 ? 1000 : std::min(retryMs_ * 2, resumption.longestRetryMs);
      nextAttempt_ = now + retryMs_;
      view_.Reconnect();
      break;
    case Phase::Knocking:
      // At the relay the first to come back waits there for the other.
      if (!Elapsed(now, phaseSince_, connection_.RelayMode() ? resumption.countdownMs : resumption.knockMs)) break;
      phase_ = Phase::Away;
      Link(GameLink()).Close();
      break;
    case Phase::Exchanging:
      if (Elapsed(now, phaseSince_, resumption.exchangeMs)) ConnectionGone();
      break;
    case Phase::Live: break;
  }
}

void PeerSession::AttemptConnected(int link) {
  if (!connection_.Online() || phase_ != Phase::Away || link != GameLink()) return;
  const std::uint32_t now = clock_->TickMs();
  phase_ = Phase::Knocking;
  phaseSince_ = lastHeard_ = now;
  failedServer_.clear();
  framing_.Clear();
  inbox_.clear();
  // A relay is told which side comes back, so that it lets go of this side's old
  // connection; the peer itself reads only the token.
  if (CallsAgain())
    Link(link).Send(connection_.RelayMode() ? ResumeMessage::ReconnectAs(connection_.IsServer() ? 'S' : 'C', token_)
                                            : PeerMessage::Resume(token_));
}

void PeerSession::AttemptFailed(bool ourNetwork, const QString& server) {
  if (!connection_.Online() || phase_ == Phase::Live) return;
  ourNetwork_ = ourNetwork;
  failedServer_ = ourNetwork ? QString() : server;
  if (phase_ == Phase::Knocking) phase_ = Phase::Away;
}

// While reconnecting, what the new connection says first decides whether it carries the
// game; true when the message was taken here.
bool PeerSession::HandleResume(const PeerMessage& m) {
  switch (phase_) {
    case Phase::Live: return false;
    case Phase::Away: return m.kind != K::Chat;  // chat lines from before the cut still show
    case Phase::Knocking: Knock(m); return true;
    case Phase::Exchanging:
      if (m.kind == K::ResumeState) PeerStanding(m);
      else if (m.kind == K::ResumeMismatch && peerKnown_) Mismatch(false);
      else return !peerKnown_;  // the game's messages follow the peer's standing
      return true;
  }
  return true;
}

// A caller expects the answer to its token; a listener expects the token. Anything else
// (an intruder, a stale or a wrong token) gets the connection closed and nothing more.
void PeerSession::Knock(const PeerMessage& m) {
  const bool proven = CallsAgain()
                          ? m.kind == K::ResumeOk
                          : m.kind == K::Resume && !m.token.isEmpty() && PeerMessage::SameToken(m.token, token_);
  if (!proven) {
    phase_ = Phase::Away;
    inbox_.clear();
    framing_.Clear();
    Link(GameLink()).Close();
    if (!CallsAgain()) nextAttempt_ = clock_->TickMs();  // listen again at once
    return;
  }
  if (!CallsAgain()) Link(GameLink()).Send(PeerMessage::Text(K::ResumeOk));
  BackInTouch();
}

void PeerSession::BackInTouch() {
  const std::uint32_t now = clock_->TickMs();
  phase_ = Phase::Exchanging;
  phaseSince_ = lastHeard_ = lastSent_ = now;
  peerKnown_ = false;
  const Standing mine = Now();
  sentWhite_ = localWhite_;
  Link(GameLink()).Send(PeerMessage::ResumeState(mine.game, mine.plies, mine.hash, localWhite_));
}

// The peer's standing: equal, behind us (we replay what it lacks), ahead of us (we catch
// up), or beyond repair.
void PeerSession::PeerStanding(const PeerMessage& m) {
  if (!m.stateValid) return Mismatch(true);
  const Standing theirs{m.game, m.plies, m.hash};
  if (!peerKnown_) peerWhite_ = m.senderWhite;
  const bool first = !peerKnown_;
  peerKnown_ = true;
  peer_ = theirs;
  const Standing mine = Now();
  if (theirs == mine) return Resumed();
  if (!first) return Mismatch(true);  // its second word is only ever "equal"
  if (Before(theirs, mine)) {
    auto from = std::find_if(unconfirmed_.begin(), unconfirmed_.end(),
                             [&](const SentMove& sent) { return sent.before == theirs; });
    if (from == unconfirmed_.end()) {
      // A game it ends by itself (our yes to its draw, its resignation we took), then
      // the moves of the new one from its start.
      if (mine.game != theirs.game + 1) return Mismatch(true);
      from = std::find_if(unconfirmed_.begin(), unconfirmed_.end(),
                          [&](const SentMove& sent) { return sent.before.game == mine.game; });
      if (from != unconfirmed_.end() && from->before.plies != 0) return Mismatch(true);
    }
    for (auto it = from; it != unconfirmed_.end(); ++it) SendMove(it->from, it->to, it->promotion, true);
    lastSent_ = clock_->TickMs();
    return;  // until its standing equals ours
  }
  CatchUp();
}

// Behind the peer: the replayed moves come through the usual handling, and a game the
// peer already ended on our word ends here too. Once level, we say so.
void PeerSession::CatchUp() {
  if (phase_ != Phase::Exchanging || !peerKnown_ || !Before(Now(), peer_)) {
    if (phase_ == Phase::Exchanging && peerKnown_ && Now() == peer_) {
      const Standing mine = Now();
      Link(GameLink()).Send(PeerMessage::ResumeState(mine.game, mine.plies, mine.hash, localWhite_));
      Resumed();
    } else if (phase_ == Phase::Exchanging && peerKnown_ && !(Now() == peer_) && !Before(peer_, Now())) {
      Mismatch(true);  // the same half-move in another position
    }
    return;
  }
  if (!over_ && peer_ == Standing{gameNo_ + 1, 0, StartHash()}) {
    if (resignSent_) return ResignationTaken();
    if (drawAnswer_ == DrawAnswer::Yes) {
      view_.GameDecided(Decision::DrawAgreed);
      return NextGameKeepingColours(QStringLiteral("Jogo Iniciado"), true);
    }
  }
}

void PeerSession::Resumed() {
  const std::uint32_t now = clock_->TickMs();
  phase_ = Phase::Live;
  lastHeard_ = lastSent_ = now;
  probing_ = false;
  shownCountdown_.clear();
  unconfirmed_.clear();
  // Both games stand at the same point: a yes the peer never had lapses, and a
  // resignation it never had goes again.
  if (drawAnswer_ == DrawAnswer::Yes) {
    drawAnswer_ = DrawAnswer::None;
    drawLapsed_ = true;
  }
  if (resignSent_) Send(PeerMessage::Text(K::Resign));
  std::deque<QString> said;
  said.swap(awaySends_);
  for (const QString& message : said) Send(message);
  view_.ShowStatus(QStringLiteral("Reconectado."));
  if (drawLapsed_) view_.Inform(QStringLiteral("A conexão caiu e o pedido de empate foi cancelado."));
  drawLapsed_ = false;
  view_.SetBoardEnabled(MayAct());
}

// The two games cannot be made one: both sides annul it, without a result, and begin
// the next game of the series with the colours the side that listened had.
void PeerSession::Mismatch(bool tell) {
  if (tell) Link(GameLink()).Send(PeerMessage::Text(K::ResumeMismatch));
  const int last = std::max(Now().game, peerKnown_ ? peer_.game : 0);
  const bool white = connection_.IsServer() ? sentWhite_ : !peerWhite_;
  ResetGame();  // nothing of the annulled game goes on: no offer, no resignation
  Resumed();
  view_.Inform(
      QStringLiteral("Depois da reconexão, as posições dos dois lados não conferem. "
                     "O jogo foi anulado, sem resultado."));
  gameNo_ = last;
  GameBegins(white);
  view_.RestartGame(white, QStringLiteral("Jogo anulado"));
  view_.SetBoardEnabled(MayAct());
}

}  // namespace tabulim
