#include "game/peer_session.h"

#include <QRandomGenerator>

namespace tabulim {

namespace {

using K = PeerMessage::Kind;

const QString kServer = QStringLiteral("Servidor");
const QString kClient = QStringLiteral("Cliente");

bool Elapsed(std::uint32_t now, std::uint32_t since, std::uint32_t ms) {
  return static_cast<std::uint32_t>(now - since) >= ms;
}

}  // namespace

PeerSession::PeerSession(GameControlState& state, PeerView& view, Clock& clock, PeerTransport& link1,
                         PeerTransport& link2)
    : Random([](int n) { return static_cast<int>(QRandomGenerator::global()->bounded(n)); }),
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
  if (!outbox_.empty() || (probing_ && !Elapsed(clock_->TickMs(), probeSent_, liveness.afterProbeMs))) {
    outbox_.push_back(message);
    return;
  }
  lastSent_ = clock_->TickMs();
  Link(GameLink()).Send(message);
}

void PeerSession::SetClock(Clock& clock) {
  clock_ = &clock;
  lastHeard_ = lastSent_ = probeSent_ = clock.TickMs();
  framing_.Clear();
}

void PeerSession::SendNick(int link, bool withMarker) {
  Link(link).Send(PeerMessage::Nick(state_.LocalName, state_.VersionMajor, withMarker));
}

void PeerSession::Received(int link, const QString& text) {
  if (link != GameLink()) return;
  const std::uint32_t now = clock_->TickMs();
  lastHeard_ = now;
  for (const QString& message : framing_.Feed(text, now)) inbox_.push_back(message);
  Drain();
}

void PeerSession::Handle(const QString& message) {
  lastHeard_ = clock_->TickMs();
  inbox_.push_back(message);
  Drain();
}

void PeerSession::Drain() {
  if (draining_) return;  // the handler below us takes it in turn
  draining_ = true;
  while (!inbox_.empty()) {
    const PeerMessage m = PeerMessage::Parse(inbox_.front());
    const bool ofAGame = m.kind == K::Move || m.kind == K::Resign || m.kind == K::DrawOffer;
    if (ofAGame && state_.Online && turn_ == Turn::None) break;  // until GameBegins
    inbox_.pop_front();
    HandleOne(m);
  }
  draining_ = false;
}

void PeerSession::Tick() {
  const std::uint32_t now = clock_->TickMs();
  for (const QString& message : framing_.Expire(now)) inbox_.push_back(message);
  Drain();
  if (!state_.Online) return;
  if (probing_) {
    if (!outbox_.empty() && Elapsed(now, probeSent_, liveness.afterProbeMs)) {
      std::deque<QString> held;
      held.swap(outbox_);
      for (const QString& message : held) Send(message);
    }
    if (Elapsed(now, probeSent_, liveness.answerMs) && Elapsed(now, lastHeard_, liveness.answerMs))
      EndSeries(SeriesEnd::ConnectionLost);
    return;
  }
  // Only on a quiet line: a question right behind a message of ours could reach an
  // older copy in the same read.
  if (Elapsed(now, lastHeard_, liveness.idleProbeMs) && Elapsed(now, lastSent_, liveness.quietBeforeProbeMs)) {
    Link(GameLink()).Send(PeerMessage::Text(K::AreYouWaiting));
    lastSent_ = now;
    probing_ = true;
    probeSent_ = now;
  }
}

void PeerSession::HandleOne(const PeerMessage& m) {
  switch (m.kind) {
    case K::AreYouWaiting:
      // Not held behind a question of ours: only the relay and copies that frame ask.
      Link(GameLink()).Send(PeerMessage::Text(K::IAmWaiting));
      lastSent_ = clock_->TickMs();
      break;
    case K::IAmWaiting:
      if (state_.Online) {
        // The answer to our question: the line is alive, and held messages may go.
        probing_ = false;
        std::deque<QString> held;
        held.swap(outbox_);
        for (const QString& message : held) Send(message);
      } else if (state_.OnlineRequested) {
        Send(PeerMessage::Nick(state_.LocalName, state_.VersionMajor, true));
      }
      break;
    case K::Nick:
      if (!InHandshake()) break;
      if (state_.RelayMode) {
        state_.Role = kClient;
        state_.ActiveSocket = 2;
      }
      state_.OpponentName = m.name;
      state_.PeerNegotiatesColour = m.colourMarker;
      if (!m.versionValid) break;  // no reply: the handshake does not finish
      state_.LocalColour = Random(100) >= 50 ? 2 : 1;
      Send(PeerMessage::Config(state_.LocalName, state_.LocalColour, state_.VersionMajor));
      break;
    case K::Config:
      if (!InHandshake()) break;
      if (state_.RelayMode) {
        state_.Role = kServer;
        state_.ActiveSocket = 2;
      }
      state_.PeerNegotiatesColour = m.colourMarker;
      state_.OpponentName = m.name;
      state_.LocalColour = m.colour == QStringLiteral("1") ? 2 : 1;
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
      if (state_.Online) view_.ChatReceived(Opponent() + QStringLiteral(" diz: ") + m.text);
      break;
    case K::Move: PeerMove(m); break;
    case K::Resign:
      if (!state_.Online || turn_ == Turn::None) break;
      ++state_.LocalScore;
      Send(PeerMessage::Text(K::ResignOk));
      view_.ScoreChanged();
      view_.Inform(Opponent() + QStringLiteral(" entregou o jogo."));
      NextGameKeepingColours(QStringLiteral("Jogo iniciado"), false);
      break;
    case K::ResignOk:
      if (!state_.Online || !resignSent_) break;  // only the answer to our own resignation
      ++state_.OpponentScore;
      view_.ScoreChanged();
      NextGameKeepingColours(QStringLiteral("Jogo Iniciado"), true);
      break;
    case K::DrawOffer: {
      if (!state_.Online || turn_ != Turn::Peer || askingDraw_ || drawAnswer_ != DrawAnswer::None) break;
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
      if (!state_.Online || !offerSent_) break;
      offerSent_ = false;
      view_.Inform(Opponent() + QStringLiteral(" aceitou o empate"));
      Send(PeerMessage::Text(K::DrawAgreed));
      NextGameKeepingColours(QStringLiteral("Jogo Iniciado"), false);
      break;
    case K::DrawDeclined:
      if (!state_.Online || !offerSent_) break;
      offerSent_ = false;
      view_.Inform(Opponent() + QStringLiteral(" não aceitou o empate"));
      Send(PeerMessage::Text(K::DrawRefusalSeen));
      view_.SetBoardEnabled(state_.SavedBoardEnabled);
      break;
    case K::DrawAgreed:
      if (!state_.Online || drawAnswer_ != DrawAnswer::Yes) break;  // only after our own yes
      NextGameKeepingColours(QStringLiteral("Jogo Iniciado"), true);
      break;
    case K::DrawRefusalSeen:
      if (!state_.Online || drawAnswer_ != DrawAnswer::No) break;
      drawAnswer_ = DrawAnswer::None;
      view_.SetBoardEnabled(state_.SavedBoardEnabled);
      break;
    case K::VersionQuery:
      Send(PeerMessage::VersionReply(state_.VersionMajor, state_.VersionMinor, state_.VersionRelease));
      break;
    case K::Unknown: break;
  }
}

void PeerSession::SeriesStart(bool reply) {
  ResetGame();
  state_.Online = true;
  lastHeard_ = lastSent_ = clock_->TickMs();
  if (reply) Send(PeerMessage::Text(K::Connected));
  state_.LocalScore = state_.OpponentScore = 0;
  view_.SeriesStarted();
}

// Only a move between two squares, on the peer's turn, that the board accepts is taken;
// anything else leaves the position and the turn as they were and says so.
void PeerSession::PeerMove(const PeerMessage& m) {
  if (!state_.Online) return;
  const bool squares = m.numbersValid && m.from >= 1 && m.from <= 64 && m.to >= 1 && m.to <= 64;
  if (turn_ != Turn::Peer || !squares) {
    view_.ShowStatus(QStringLiteral("Jogada recusada."));
    return;
  }
  // The move may end the game, and the next one may begin, before the board returns.
  const int game = game_;
  if (!view_.PlayPeerMove(m.from, m.to)) {
    view_.ShowStatus(QStringLiteral("Jogada recusada."));
    return;
  }
  if (game == game_) turn_ = Turn::Local;
}

void PeerSession::ResetGame() {
  ++game_;
  resignSent_ = false;
  offerSent_ = false;
  askingDraw_ = false;
  drawAnswer_ = DrawAnswer::None;
  turn_ = Turn::None;
}

void PeerSession::GameBegins(bool localPlaysWhite) {
  ResetGame();
  localWhite_ = localPlaysWhite;
  turn_ = localPlaysWhite ? Turn::Local : Turn::Peer;
  Drain();
}

void PeerSession::GameOver() { ResetGame(); }

void PeerSession::NextGameKeepingColours(const QString& status, bool releaseComputer) {
  GameBegins(localWhite_);
  view_.NextGameKeepingColours(status, releaseComputer);
}

void PeerSession::LocalMoved(int from, int to) {
  if (!state_.Online) return;
  Send(PeerMessage::Move(from, to));
  if (turn_ == Turn::Local) turn_ = Turn::Peer;
}

bool PeerSession::MayAct() const { return state_.Online && turn_ == Turn::Local && !resignSent_ && !offerSent_; }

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
  if (state_.Online && link == GameLink())
    EndSeries(state_.LeavingGame ? SeriesEnd::WeLeft : lost ? SeriesEnd::ConnectionLost : SeriesEnd::PeerLeft);
  else state_.ConnectionClosed = true;
}

void PeerSession::Leave() {
  state_.LeavingGame = true;
  EndSeries(SeriesEnd::WeLeft);
}

void PeerSession::EndSeries(SeriesEnd why) {
  ResetGame();
  state_.Online = false;
  state_.OnlineRequested = false;
  state_.ConnectedSocket = 0;
  probing_ = false;
  outbox_.clear();
  inbox_.clear();
  framing_.Clear();
  link1_.Close();
  link2_.Close();
  QString notice;
  if (why == SeriesEnd::PeerLeft) notice = Opponent() + QStringLiteral(" saiu do jogo.");
  if (why == SeriesEnd::ConnectionLost) notice = QStringLiteral("A conexão com o adversário caiu.");
  view_.SeriesEnded(why, notice);
}

}  // namespace tabulim
