#include "relay_server.h"

#include "relay_first_message.h"
#include "socket_tuning.h"

#include "protocol/peer_message.h"
#include "protocol/resume_messages.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTcpSocket>

#include <algorithm>
#include <vector>

namespace tabulim::server {
namespace {

constexpr int kLingerMs = 5000;  // for a side being closed to take what was queued for it
constexpr qsizetype kSocketReadBuffer = 64 * 1024;
const QByteArray kProbe = PeerMessage::Text(PeerMessage::Kind::AreYouWaiting).toLatin1();
const QByteArray kProbeAnswer = PeerMessage::Text(PeerMessage::Kind::IAmWaiting).toLatin1();
const QByteArray kResumeHead = ResumeMessage::ReconnectHead().toLatin1();
const QByteArray kResumed = ResumeMessage::Reconnected().toLatin1();

}  // namespace

struct RelayServer::Side : TcpConnection {
  // AwaitingNick: the first message, a nick or a resume token, is still due.
  enum class State { AwaitingNick, Waiting, Probing, Resuming, Paired, Closing };
  State state = State::AwaitingNick;
  bool closed = false;  // set first thing when it closes, before its partner is told
  QByteArray nick;      // or the resume message, until it is paired
  QByteArray key;       // Resuming: the SHA-256 of the token, in hex
  QByteArray mark;      // Resuming: which of the game's two sides this is, when it says
  // A bridge to another relay until its connection is made: failing then, its player
  // goes back to waiting here, since no partner was lost.
  bool connecting = false;
  State waitingBefore = State::Waiting;  // of a player being bridged
  quint64 serial = 0;
  Side* partner = nullptr;
  std::list<Side*>::iterator queuePos;
  bool queued = false;
  // The deadline is of the first message, of a probe's answer, of a resume wait, or of a
  // closing side.
  long long nextProbeAt = 0;
  long long waitingSince = 0;
  long long lastTraffic = 0;  // of the pair
  long long lastDrain = 0;    // when this side's output queue last went down
  qint64 pending = 0;         // written to the socket, not yet sent on
};

RelayServer::RelayServer(RelayLimits limits, Log log, QObject* parent)
    : QObject(parent),
      limits_(limits),
      log_(log),
      server_(
          {QStringLiteral("relay"), limits.maxConnections, kSocketReadBuffer},
          {.adopt = [this](QTcpSocket* socket) { return Adopt(socket); },
           .started =
               [this](TcpConnection& c) {
                 if (c.socket->bytesAvailable() > 0) OnReadable(static_cast<Side&>(c));
               },
           .readable = [this](TcpConnection& c) { OnReadable(static_cast<Side&>(c)); },
           .written = [this](TcpConnection& c, qint64 bytes) { OnWritten(static_cast<Side&>(c), bytes); },
           .closed = [this](TcpConnection& c) { OnClosed(static_cast<Side&>(c)); },
           // Only a connection that still owes its nick message gives way.
           .mayGiveWay =
               [](const TcpConnection& c) { return static_cast<const Side&>(c).state == Side::State::AwaitingNick; },
           .evict = [this](TcpConnection& c) { Close(static_cast<Side&>(c)); },
           .sweep = [this] { Sweep(); }},
          std::move(log)) {}

std::unique_ptr<TcpConnection> RelayServer::Adopt(QTcpSocket* socket) {
  auto side = std::make_unique<Side>();
  side->deadline = NowMs() + limits_.nickTimeoutMs;
  side->serial = ++serials_;
  DetectDeadPeers(*socket);
  return side;
}

void RelayServer::OnReadable(Side& side) {
  if (side.closed) return;
  QTcpSocket* s = side.socket;
  switch (side.state) {
    case Side::State::AwaitingNick: {
      side.nick += s->read(limits_.maxNickBytes + 1 - side.nick.size());
      switch (ReadFirstMessage(side.nick, limits_.maxNickBytes)) {
        case FirstMessage::Refused: Close(side); return;
        case FirstMessage::Partial: return;
        case FirstMessage::Resume: BeginResume(side); return;
        case FirstMessage::Nick: break;
      }
      side.state = Side::State::Waiting;
      side.nextProbeAt = NowMs() + limits_.probeIntervalMs;
      side.waitingSince = NowMs();
      side.queuePos = waiting_.insert(waiting_.end(), &side);
      side.queued = true;
      TryPair();
      if (changed_) changed_(true);
      return;
    }
    case Side::State::Probing: {
      QByteArray data = s->readAll();
      if (!data.startsWith(kProbeAnswer) || data.size() != kProbeAnswer.size()) {
        Close(side);
        return;
      }
      side.state = Side::State::Waiting;
      side.nextProbeAt = NowMs() + limits_.probeIntervalMs;
      if (TryPair() && changed_) changed_(false);
      return;
    }
    case Side::State::Waiting:
    case Side::State::Resuming:
      // A waiting player has nothing to say until it has a partner.
      Close(side);
      return;
    case Side::State::Paired: Forward(side); return;
    case Side::State::Closing: s->readAll(); return;
  }
}

void RelayServer::BeginResume(Side& side) {
  side.state = Side::State::Resuming;
  side.deadline = NowMs() + limits_.resumeWaitMs;
  const QByteArrayView rest = QByteArrayView(side.nick).sliced(kResumeHead.size());
  const QByteArrayView token = rest.last(ResumeMessage::kTokenDigits);
  side.mark = rest.size() > token.size() ? rest.first(1).toByteArray() : QByteArray();
  side.key = QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
  AwaitResumePartner(side);
}

void RelayServer::AwaitResumePartner(Side& side) {
  if (Side* first = resumeWaiting_.value(side.key)) {
    resumeWaiting_.remove(side.key);
    if (!side.mark.isEmpty() && first->mark == side.mark) {
      // The same side came back: the one waiting is its own dead connection, which
      // nobody would ever answer. This one waits in its place.
      log_(QStringLiteral("relay resume wait of %1 (%2) replaces a stale one")
               .arg(side.peer.toString(), QString::fromLatin1(side.key.first(8))));
      Close(*first);
    } else {
      if (directory_.gone) directory_.gone(side.key);
      Link(*first, side, "resume pair");
      ++totals_.resumes;
      first->nick.clear();
      side.nick.clear();
      Send(*first, kResumed);
      Send(side, kResumed);
      return;
    }
  }
  resumeWaiting_.insert(side.key, &side);
  // A short prefix of the key ties the two holders' lines together; the token stays unsaid.
  log_(
      QStringLiteral("relay resume wait of %1 (%2)").arg(side.peer.toString(), QString::fromLatin1(side.key.first(8))));
  if (directory_.locate) {
    directory_.locate(side.key, [self = QPointer<RelayServer>(this), key = side.key,
                                 serial = side.serial](std::optional<ResumeDirectory::Elsewhere> elsewhere) {
      if (self) self->OnLocated(key, serial, std::move(elsewhere));
    });
  }
}

void RelayServer::OnLocated(const QByteArray& key, quint64 serial,
                            std::optional<ResumeDirectory::Elsewhere> elsewhere) {
  Side* side = resumeWaiting_.value(key);
  // Met here meanwhile, or gone: the answer is for no one.
  if (!side || side->serial != serial || !elsewhere) return;
  resumeWaiting_.remove(key);
  // That relay pairs the bridge with its holder and tells both; this side hears it there.
  OpenBridge(elsewhere->host, elsewhere->port, *side, side->nick);
}

bool RelayServer::CanQueue(const Side& to) const {
  return to.pending < limits_.maxQueuedPerSide && (queuedTotal_ < limits_.maxQueuedTotal || to.pending == 0);
}

void RelayServer::Send(Side& to, const QByteArray& data) {
  if (data.isEmpty()) return;
  if (to.pending == 0) to.lastDrain = NowMs();
  to.pending += data.size();
  queuedTotal_ += data.size();
  to.socket->write(data);
  // Now, not on a later turn of the event loop; a bridge still connecting sends once
  // it is connected.
  if (to.socket->state() == QAbstractSocket::ConnectedState) to.socket->flush();
}

void RelayServer::Forward(Side& from) {
  Side* to = from.partner;
  // Each read goes out as one write, so that a message is not cut or joined here.
  while (to && !from.closed && !to->closed && from.socket->bytesAvailable() > 0 && CanQueue(*to)) {
    Send(*to, from.socket->readAll());
    from.lastTraffic = to->lastTraffic = NowMs();
    to = from.partner;
  }
}

void RelayServer::OnWritten(Side& side, qint64 bytes) {
  if (side.closed) return;  // its queue was already taken off the total
  side.pending -= bytes;
  queuedTotal_ -= bytes;
  side.lastDrain = NowMs();
  if (side.state == Side::State::Paired && side.partner) Forward(*side.partner);
}

void RelayServer::Link(Side& a, Side& b, const char* what) {
  for (Side* p : {&a, &b}) {
    if (p->queued) waiting_.erase(p->queuePos);
    p->queued = false;
    p->state = Side::State::Paired;
    p->lastTraffic = NowMs();
  }
  a.partner = &b;
  b.partner = &a;
  ++pairs_;
  log_(QStringLiteral("relay %1 %2 <-> %3 (%4 pairs)")
           .arg(QLatin1String(what), a.peer.toString(), b.peer.toString())
           .arg(pairs_));
}

void RelayServer::MakePair(Side& a, Side& b) {
  Link(a, b, "pair");
  ++totals_.pairsMade;
  // The earlier player learns who has come; its own nick message has no reader.
  Send(a, b.nick);
  a.nick.clear();
  b.nick.clear();
}

void RelayServer::OpenBridge(const QString& host, quint16 port, Side& local, const QByteArray& introduction) {
  auto* socket = new QTcpSocket;
  auto& bridge = static_cast<Side&>(server_.AdoptOutgoing(socket));
  bridge.peer = QHostAddress(host);
  bridge.connecting = true;
  bridge.deadline = NowMs() + limits_.nickTimeoutMs;
  connect(socket, &QTcpSocket::connected, this, [this, socket] {
    auto* made = static_cast<Side*>(server_.Find(socket));
    if (!made || made->closed) return;
    made->connecting = false;
    // Its player is this relay's no longer: what it waited with has gone across.
    if (made->partner) made->partner->nick.clear();
  });
  socket->connectToHost(host, port);  // what is sent meanwhile waits for the connection
  log_(QStringLiteral("relay bridge of %1 to %2:%3").arg(local.peer.toString(), host).arg(port));
  // Its first message is kept until the bridge is made, in case it must wait here again.
  local.waitingBefore = local.state;
  Link(bridge, local, "pair");
  ++totals_.bridges;
  Send(bridge, introduction);
}

// The bridge never reached the other relay: its player waits here again as before, a
// newcomer in its old place in the queue, a holder of a token for its partner.
void RelayServer::BridgeFailed(Side& local) {
  log_(QStringLiteral("relay bridge of %1 failed; waiting here again").arg(local.peer.toString()));
  local.partner = nullptr;
  --pairs_;
  if (local.waitingBefore == Side::State::Resuming) {
    local.state = Side::State::Resuming;
    AwaitResumePartner(local);
    return;
  }
  local.state = Side::State::Waiting;
  local.nextProbeAt = NowMs() + limits_.probeIntervalMs;
  const auto before = std::find_if(waiting_.begin(), waiting_.end(),
                                   [&](const Side* s) { return s->waitingSince > local.waitingSince; });
  local.queuePos = waiting_.insert(before, &local);
  local.queued = true;
  TryPair();
  if (changed_) changed_(false);
}

long long RelayServer::LongestWaitMs() const {
  for (const Side* s : waiting_) {
    if (s->state == Side::State::Waiting) return NowMs() - s->waitingSince;
  }
  return 0;
}

bool RelayServer::Bridge(const QString& host, quint16 port) {
  Side* lone = nullptr;
  for (Side* s : waiting_) {
    if (s->state == Side::State::Waiting) {
      lone = s;
      break;
    }
  }
  if (!lone) return false;
  // The other relay takes the bridge as a newcomer: its waiting player is the earlier one
  // and hears this player's nick message; this one, as any later player, hears nothing
  // until its partner speaks.
  OpenBridge(host, port, *lone, lone->nick);
  if (changed_) changed_(false);
  return true;
}

bool RelayServer::TryPair() {
  Side* first = nullptr;
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    Side* s = *it;
    if (s->state != Side::State::Waiting) continue;  // a probe's answer is due first
    if (!first) {
      first = s;
      continue;
    }
    MakePair(*first, *s);
    TryPair();
    return true;
  }
  return false;
}

void RelayServer::Close(Side& side) {
  if (side.closed) return;
  side.socket->abort();
  OnClosed(side);
}

void RelayServer::OnClosed(Side& side) {
  if (side.closed) return;
  side.closed = true;
  if (side.state == Side::State::Resuming && resumeWaiting_.value(side.key) == &side) {
    resumeWaiting_.remove(side.key);
    if (directory_.gone) directory_.gone(side.key);
  }
  if (side.queued) {
    waiting_.erase(side.queuePos);
    side.queued = false;
    if (changed_) changed_(false);
  }
  if (Side* other = side.partner; other && side.connecting) {
    side.partner = nullptr;
    BridgeFailed(*other);
  } else if (other) {
    // What the closing side sent last still reaches its partner.
    if (side.socket->bytesAvailable() > 0) Send(*other, side.socket->readAll());
    --pairs_;
    other->partner = nullptr;
    side.partner = nullptr;
    other->state = Side::State::Closing;
    other->deadline = NowMs() + kLingerMs;
    other->socket->disconnectFromHost();
  }
  queuedTotal_ -= side.pending;
  side.pending = 0;
  server_.Forget(side);
}

void RelayServer::Sweep() {
  const long long now = NowMs();
  std::vector<Side*> expired;
  std::vector<Side*> toProbe;
  server_.ForEach([&](TcpConnection& t) {
    auto& s = static_cast<Side&>(t);
    switch (s.state) {
      case Side::State::AwaitingNick:
      case Side::State::Probing:
      case Side::State::Resuming:
      case Side::State::Closing:
        if (s.deadline <= now) expired.push_back(&s);
        break;
      case Side::State::Waiting:
        if (limits_.probeIntervalMs > 0 && s.nextProbeAt <= now) toProbe.push_back(&s);
        break;
      case Side::State::Paired:
        if ((s.connecting && s.deadline <= now) || now - s.lastTraffic > limits_.pairIdleMs ||
            (s.pending > 0 && now - s.lastDrain > limits_.stallMs)) {
          expired.push_back(&s);
        }
        break;
    }
  });
  for (Side* s : toProbe) {
    s->state = Side::State::Probing;
    s->deadline = now + limits_.probeAnswerMs;
    Send(*s, kProbe);
  }
  for (Side* s : expired) Close(*s);
}

}  // namespace tabulim::server
