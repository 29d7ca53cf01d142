/*
 * Takes connections from a listening socket, keeps a record of each and passes its events to the
 * owner's hooks. Accept makes room at the cap, then AdoptOutgoing files the record, wires the
 * signals and raises live_. Forget lowers live_ at once but erases the record later, so
 * connections_ can hold more entries than live_ counts.
 */
#include "bounded_tcp_server.h"

#include <QTcpSocket>

namespace tabulim::server {

BoundedTcpServer::BoundedTcpServer(Settings settings, Hooks hooks, Log log, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), hooks_(std::move(hooks)), log_(std::move(log)) {
  server_.setListenBacklogSize(1024);
  connect(&server_, &QTcpServer::newConnection, this, &BoundedTcpServer::Accept);
  connect(&server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
    // Out of descriptors, most likely: Qt stops accepting; try again shortly.
    log_(settings_.name + QStringLiteral(" accept failed: ") + server_.errorString());
    QTimer::singleShot(200, this, [this] { server_.resumeAccepting(); });
  });
  sweep_.setInterval(settings_.sweepMs);
  connect(&sweep_, &QTimer::timeout, this, [this] {
    if (hooks_.sweep) hooks_.sweep();
  });
}

BoundedTcpServer::~BoundedTcpServer() {
  server_.close();
  for (auto& [socket, c] : connections_) {
    socket->disconnect();  // the owner, whose lambdas these are, is already gone
    socket->abort();
    delete socket;
  }
}

bool BoundedTcpServer::Listen(const QHostAddress& address, quint16 port, QString* error) {
  if (!server_.listen(address, port)) {
    if (error) *error = server_.errorString();
    return false;
  }
  sweep_.start();
  return true;
}

void BoundedTcpServer::Accept() {
  while (server_.hasPendingConnections()) {
    QTcpSocket* socket = server_.nextPendingConnection();
    if (live_ >= settings_.maxConnections) {
      // The earliest deadline among those that may go is chosen: of 900 and 700, the one at 700
      // ends.
      TcpConnection* victim = nullptr;
      ForEach([&](TcpConnection& c) {
        if ((!victim || c.deadline < victim->deadline) && (!hooks_.mayGiveWay || hooks_.mayGiveWay(c))) victim = &c;
      });
      if (!victim) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      hooks_.evict(*victim);
    }
    if (hooks_.started) hooks_.started(AdoptOutgoing(socket));
  }
}

TcpConnection& BoundedTcpServer::AdoptOutgoing(QTcpSocket* socket) {
  // An accepted socket starts as a child of server_; unparented, its deletion is left to Forget
  // and the destructor.
  socket->setParent(nullptr);
  socket->setReadBufferSize(settings_.readBufferBytes);
  std::unique_ptr<TcpConnection> c = hooks_.adopt(socket);
  c->socket = socket;
  c->peer = socket->peerAddress();
  TcpConnection& ref = *c;
  // The lambdas can hold a reference because the record is on the heap: moving its unique_ptr into
  // the map, or a rehash, leaves it in place.
  connect(socket, &QTcpSocket::readyRead, this, [this, &ref] { hooks_.readable(ref); });
  connect(socket, &QTcpSocket::bytesWritten, this, [this, &ref](qint64 bytes) { hooks_.written(ref, bytes); });
  connect(socket, &QTcpSocket::disconnected, this, [this, &ref] { hooks_.closed(ref); });
  connect(socket, &QTcpSocket::errorOccurred, this, [this, &ref] { hooks_.closed(ref); });
  connections_.emplace(socket, std::move(c));
  ++live_;
  return ref;
}

void BoundedTcpServer::Forget(TcpConnection& c) {
  // One failure can raise both errorOccurred and disconnected, so a second call must not lower the
  // count again.
  if (c.dropped) return;
  c.dropped = true;
  --live_;
  QTcpSocket* socket = c.socket;
  QTimer::singleShot(0, this, [this, socket] {
    // Cut off before abort, whose own signals would otherwise reach the closed hook again.
    socket->disconnect();
    socket->abort();
    connections_.erase(socket);
    socket->deleteLater();
  });
}

}  // namespace tabulim::server
