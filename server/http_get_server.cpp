#include "http_get_server.h"

#include "socket_tuning.h"

#include <QTcpSocket>

namespace tabulim::server {
namespace {

constexpr int kLingerMs = 5000;  // for a closing connection to take its last reply
constexpr qsizetype kSocketReadBuffer = 16 * 1024;

QByteArray ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

}  // namespace

struct HttpGetServer::Connection {
  QTcpSocket* socket = nullptr;
  QHostAddress peer;
  QByteArray buffer;
  long long deadline = 0;
  bool closing = false;
  bool dropped = false;
};

HttpGetServer::HttpGetServer(HttpServerLimits limits, Handler handler, Log log, QObject* parent)
    : QObject(parent), limits_(limits), handler_(std::move(handler)), log_(std::move(log)) {
  server_.setListenBacklogSize(1024);
  connect(&server_, &QTcpServer::newConnection, this, &HttpGetServer::Accept);
  connect(&server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
    // Out of descriptors, most likely: Qt stops accepting; try again shortly.
    log_(QStringLiteral("http accept failed: ") + server_.errorString());
    QTimer::singleShot(200, this, [this] { server_.resumeAccepting(); });
  });
  sweep_.setInterval(250);
  connect(&sweep_, &QTimer::timeout, this, &HttpGetServer::Sweep);
}

HttpGetServer::~HttpGetServer() {
  server_.close();
  for (auto& [socket, c] : connections_) {
    socket->disconnect(this);
    socket->abort();
    delete socket;
  }
}

bool HttpGetServer::Listen(const QHostAddress& address, quint16 port, QString* error) {
  if (!server_.listen(address, port)) {
    if (error) *error = server_.errorString();
    return false;
  }
  sweep_.start();
  return true;
}

void HttpGetServer::Accept() {
  while (server_.hasPendingConnections()) {
    QTcpSocket* socket = server_.nextPendingConnection();
    if (live_ >= limits_.maxConnections) {
      Connection* oldest = nullptr;
      for (auto& [s, c] : connections_) {
        if (!c->dropped && (!oldest || c->deadline < oldest->deadline)) oldest = c.get();
      }
      if (!oldest) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      oldest->socket->abort();
      Drop(oldest->socket);
    }
    auto c = std::make_unique<Connection>();
    c->socket = socket;
    c->peer = socket->peerAddress();
    c->deadline = NowMs() + limits_.requestTimeoutMs;
    socket->setParent(nullptr);
    socket->setReadBufferSize(kSocketReadBuffer);
    Connection& ref = *c;
    connections_.emplace(socket, std::move(c));
    ++live_;
    connect(socket, &QTcpSocket::readyRead, this, [this, &ref] { Serve(ref); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, &ref] { Serve(ref); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { Drop(socket); });
    Serve(ref);
  }
}

void HttpGetServer::Serve(Connection& c) {
  while (!c.closing && !c.dropped) {
    QTcpSocket* s = c.socket;
    if (s->bytesToWrite() > limits_.maxQueuedOutput) return;  // bytesWritten resumes
    const qsizetype room = limits_.head.maxHeadBytes + 1 - c.buffer.size();
    if (room > 0 && s->bytesAvailable() > 0) c.buffer += s->read(room);
    const HeadParse parse = ParseRequestHead(c.buffer, limits_.head);
    switch (parse.status) {
      case HeadStatus::Incomplete:
        return;
      case HeadStatus::Malformed:
        log_(QStringLiteral("http %1 400 malformed request").arg(c.peer.toString()));
        Reply(c, 400, "Bad Request", false, true);
        return;
      case HeadStatus::TargetTooLong:
        log_(QStringLiteral("http %1 414 target too long").arg(c.peer.toString()));
        Reply(c, 414, "URI Too Long", false, true);
        return;
      case HeadStatus::HeadTooLarge:
        log_(QStringLiteral("http %1 431 head too large").arg(c.peer.toString()));
        Reply(c, 431, "Request Header Fields Too Large", false, true);
        return;
      case HeadStatus::Complete:
        break;
    }
    c.buffer.remove(0, parse.consumed);
    const HttpRequestHead& head = parse.head;
    const bool isHead = head.method == "HEAD";
    if (head.method != "GET" && !isHead) {
      log_(QStringLiteral("http %1 405 %2").arg(c.peer.toString(), QString::fromLatin1(head.method.left(16))));
      Reply(c, 405, "Method Not Allowed", false, true);
      return;
    }
    if (head.hasBody) {
      // Nothing here takes a body, and skipping one unread would desynchronise the stream.
      log_(QStringLiteral("http %1 400 request with a body").arg(c.peer.toString()));
      Reply(c, 400, "Bad Request", false, true);
      return;
    }
    const HttpReply reply = handler_(head, c.peer);
    Reply(c, reply.status, reply.body, head.keepAlive, !isHead);
  }
}

void HttpGetServer::Reply(Connection& c, int status, const QByteArray& body, bool keepAlive, bool withBody) {
  QByteArray out;
  out.reserve(160 + body.size());
  out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) +
         "\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nCache-Control: no-store\r\nContent-Length: " +
         QByteArray::number(body.size()) + (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
  if (withBody) out += body;
  c.socket->write(out);
  c.socket->flush();
  if (keepAlive) {
    c.deadline = NowMs() + limits_.requestTimeoutMs;
    return;
  }
  c.closing = true;
  c.deadline = NowMs() + kLingerMs;
  c.socket->disconnectFromHost();  // may drop the connection at once; c is not used after
}

void HttpGetServer::Drop(QTcpSocket* socket) {
  auto it = connections_.find(socket);
  if (it == connections_.end() || it->second->dropped) return;
  it->second->dropped = true;
  --live_;
  // Signals of this socket may still be on the stack: forget it once they have unwound.
  QTimer::singleShot(0, this, [this, socket] {
    socket->disconnect(this);
    socket->abort();
    connections_.erase(socket);
    socket->deleteLater();
  });
}

void HttpGetServer::Sweep() {
  const long long now = NowMs();
  std::vector<QTcpSocket*> late;
  for (auto& [socket, c] : connections_) {
    if (!c->dropped && c->deadline <= now) late.push_back(socket);
  }
  for (QTcpSocket* socket : late) {
    socket->abort();
    Drop(socket);
  }
}

}  // namespace tabulim::server
