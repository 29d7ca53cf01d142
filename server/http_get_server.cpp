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

struct HttpGetServer::Connection : TcpConnection {
  QByteArray buffer;
  bool closing = false;
  bool answering = false;  // a reply is being made
  bool inHandler = false;
  std::uint64_t serial = 0;
};

HttpGetServer::HttpGetServer(HttpServerLimits limits, Handler handler, Log log, QObject* parent)
    : QObject(parent),
      limits_(limits),
      handler_(std::move(handler)),
      log_(log),
      server_({QStringLiteral("http"), limits.maxConnections, kSocketReadBuffer},
              {.adopt = [this](QTcpSocket* socket) { return Adopt(socket); },
               .started = [this](TcpConnection& c) { Serve(static_cast<Connection&>(c)); },
               .readable = [this](TcpConnection& c) { Serve(static_cast<Connection&>(c)); },
               .written = [this](TcpConnection& c, qint64) { Serve(static_cast<Connection&>(c)); },
               .closed = [this](TcpConnection& c) { Drop(static_cast<Connection&>(c)); },
               // Any connection: the one that has waited longest for its next request.
               .mayGiveWay = {},
               .evict =
                   [this](TcpConnection& c) {
                     c.socket->abort();
                     Drop(static_cast<Connection&>(c));
                   },
               .sweep = [this] { Sweep(); }},
              std::move(log)) {}

std::unique_ptr<TcpConnection> HttpGetServer::Adopt(QTcpSocket*) {
  auto c = std::make_unique<Connection>();
  c->deadline = NowMs() + limits_.requestTimeoutMs;
  c->serial = ++nextSerial_;
  return c;
}

void HttpGetServer::Serve(Connection& c) {
  while (!c.closing && !c.dropped && !c.answering) {
    QTcpSocket* s = c.socket;
    if (s->bytesToWrite() > limits_.maxQueuedOutput) return;  // bytesWritten resumes
    const qsizetype room = limits_.head.maxHeadBytes + 1 - c.buffer.size();
    if (room > 0 && s->bytesAvailable() > 0) c.buffer += s->read(room);
    const HeadParse parse = ParseRequestHead(c.buffer, limits_.head);
    switch (parse.status) {
      case HeadStatus::Incomplete: return;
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
      case HeadStatus::Complete: break;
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
    c.answering = true;
    c.inHandler = true;
    const bool keepAlive = head.keepAlive;
    handler_(head, c.peer, [this, socket = c.socket, serial = c.serial, keepAlive, isHead](HttpReply reply) {
      // The connection may have gone while the reply was made.
      auto* found = static_cast<Connection*>(server_.Find(socket));
      if (!found || found->serial != serial || !found->answering) return;
      found->answering = false;
      Reply(*found, reply.status, reply.body, keepAlive, !isHead);
      if (!found->inHandler) Serve(*found);  // a reply made at once: the loop below goes on
    });
    c.inHandler = false;
  }
}

void HttpGetServer::Reply(Connection& c, int status, const QByteArray& body, bool keepAlive, bool withBody) {
  QByteArray out;
  out.reserve(160 + body.size());
  out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) +
         "\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nCache-Control: no-store\r\nContent-Length: " +
         QByteArray::number(body.size()) +
         (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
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

void HttpGetServer::Drop(Connection& c) { server_.Forget(c); }

void HttpGetServer::Sweep() {
  const long long now = NowMs();
  std::vector<Connection*> late;
  server_.ForEach([&](TcpConnection& t) {
    auto& c = static_cast<Connection&>(t);
    // A reply being made is bounded by the store, not by the client.
    if (!c.answering && c.deadline <= now) late.push_back(&c);
  });
  for (Connection* c : late) {
    c->socket->abort();
    Drop(*c);
  }
}

}  // namespace tabulim::server
