#pragma once
// A TCP proxy of the tests' own, on the event loop, between a game and what it connects
// to over loopback: it passes each read on as one write, both ways, and can take the
// network away (every connection cut, new ones refused), cut without refusing, hold
// everything back while the connections stay up (a silent network), or delay it.

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <list>
#include <memory>

namespace tabulim::testing {

class CutProxy {
 public:
  // Listens on a free loopback port and forwards to `targetPort` there.
  explicit CutProxy(quint16 targetPort) : targetPort_(targetPort) {
    context_ = std::make_unique<QObject>();
    QObject::connect(&server_, &QTcpServer::newConnection, context_.get(), [this] { Accept(); });
    server_.listen(QHostAddress::LocalHost, 0);
    port_ = server_.serverPort();
  }
  ~CutProxy() {
    context_.reset();  // no handler of ours runs from here on
    for (auto& link : links_) {
      for (QTcpSocket* s : {link->near.get(), link->far.get()}) {
        s->disconnect();
        s->abort();
      }
    }
  }
  CutProxy(const CutProxy&) = delete;
  CutProxy& operator=(const CutProxy&) = delete;

  quint16 Port() const { return port_; }
  void SetTarget(quint16 targetPort) { targetPort_ = targetPort; }
  bool Listening() const { return server_.isListening(); }
  // Connections taken since the start.
  int Accepted() const { return accepted_; }
  // Connections carried now.
  int Carried() const { return static_cast<int>(links_.size()); }

  // The network goes: every connection is cut and new ones are refused until Up.
  void Down() {
    server_.close();
    Cut();
  }
  // The network comes back, on the same port.
  bool Up() {
    if (!server_.isListening()) server_.listen(QHostAddress::LocalHost, port_);
    return server_.isListening();
  }
  // Both ends of every connection see it end at once (a reset).
  void Cut() {
    while (!links_.empty()) Drop(*links_.front(), true);
  }
  // While held, nothing passes; what was held then passes in order.
  void Stall(bool held) {
    stalled_ = held;
    if (held) return;
    for (auto& link : links_) {
      Release(*link, true);
      Release(*link, false);
    }
  }
  void SetDelayMs(int ms) { delayMs_ = ms; }

 private:
  struct Link {
    std::unique_ptr<QTcpSocket> near;  // the game's connection to us
    std::unique_ptr<QTcpSocket> far;   // ours to the target
    std::deque<QByteArray> held[2];    // [0]: toward the target; [1]: toward the game
  };

  void Accept() {
    while (QTcpSocket* accepted = server_.nextPendingConnection()) {
      accepted->setParent(nullptr);
      ++accepted_;
      auto link = std::make_unique<Link>();
      link->near.reset(accepted);
      link->far = std::make_unique<QTcpSocket>();
      Link& l = *link;
      links_.push_back(std::move(link));
      QObject::connect(l.near.get(), &QTcpSocket::readyRead, context_.get(), [this, &l] { Take(l, true); });
      QObject::connect(l.far.get(), &QTcpSocket::readyRead, context_.get(), [this, &l] { Take(l, false); });
      for (QTcpSocket* s : {l.near.get(), l.far.get()}) {
        QObject::connect(s, &QTcpSocket::disconnected, context_.get(), [this, &l] { Drop(l, false); });
        QObject::connect(s, &QTcpSocket::errorOccurred, context_.get(), [this, &l] { Drop(l, false); });
      }
      l.far->connectToHost(QHostAddress::LocalHost, targetPort_);  // writes meanwhile wait for it
      Take(l, true);
    }
  }

  void Take(Link& l, bool towardTarget) {
    QTcpSocket* from = towardTarget ? l.near.get() : l.far.get();
    if (from->bytesAvailable() == 0) return;
    l.held[towardTarget ? 0 : 1].push_back(from->readAll());
    if (stalled_) return;
    if (delayMs_ <= 0) return Release(l, towardTarget);
    QTimer::singleShot(delayMs_, context_.get(), [this, &l, towardTarget] {
      if (Holds(l) && !stalled_) Release(l, towardTarget);
    });
  }

  // Sends what is held one way, each read as one write.
  void Release(Link& l, bool towardTarget) {
    QTcpSocket* to = towardTarget ? l.far.get() : l.near.get();
    auto& queue = l.held[towardTarget ? 0 : 1];
    while (!queue.empty()) {
      to->write(queue.front());
      queue.pop_front();
      if (to->state() == QAbstractSocket::ConnectedState) to->flush();
    }
  }

  bool Holds(const Link& l) const {
    for (const auto& link : links_)
      if (link.get() == &l) return true;
    return false;
  }

  // One end closed (or `reset`: the network went): the other end goes too, after what
  // was already on its way when the close was orderly.
  void Drop(Link& l, bool reset) {
    for (auto it = links_.begin(); it != links_.end(); ++it) {
      if (it->get() != &l) continue;
      std::unique_ptr<Link> gone = std::move(*it);
      links_.erase(it);
      if (!reset) {
        for (bool towardTarget : {true, false}) {
          QTcpSocket* from = towardTarget ? gone->near.get() : gone->far.get();
          if (from->bytesAvailable() > 0) gone->held[towardTarget ? 0 : 1].push_back(from->readAll());
          Release(*gone, towardTarget);
        }
      }
      for (auto* socket : {gone->near.release(), gone->far.release()}) {
        socket->disconnect(context_.get());
        // Kept until its last bytes are out; it may be inside its own signal now.
        socket->setParent(&lingering_);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (reset) socket->abort();
        else socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
      }
      return;
    }
  }

  QObject lingering_;                 // connections on their way out
  std::unique_ptr<QObject> context_;  // owns the connections' handlers
  QTcpServer server_;
  quint16 port_ = 0;
  quint16 targetPort_;
  std::list<std::unique_ptr<Link>> links_;
  int accepted_ = 0;
  bool stalled_ = false;
  int delayMs_ = 0;
};

}  // namespace tabulim::testing
