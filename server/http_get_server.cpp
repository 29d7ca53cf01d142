/*
 * Accepts GET and HEAD requests over TCP and answers them strictly one at a time per connection.
 * Start, readable and written events all lead into Serve, which tops up the connection's buffer,
 * parses one head and passes it to the handler, then pauses until the reply callback clears
 * `answering`. Reply either renews the deadline for the next request or begins closing the
 * connection. Sweep ends connections whose deadline has passed, except while a reply is being
 * made.
 */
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
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

}  // namespace

struct HttpGetServer::Connection : TcpConnection {
  // Bytes read but not yet parsed. With pipelining it may already hold later requests, so it is
  // cut by the parsed head and not cleared.
  QByteArray buffer;
  bool closing = false;
  bool answering = false;  // a reply is being made
  // True while handler_ is on the stack, so that a reply made within the call leaves the next
  // request to Serve's loop instead of calling Serve again.
  bool inHandler = false;
  // Tells this connection from a later one whose socket happens to be allocated at the same
  // address.
  std::uint64_t serial = 0;
};

// `log` is copied into log_ first and moved into server_ last. That holds because members are
// initialised in declaration order, and server_ is declared after log_.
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
  // The clock starts at the connection, so a client that sends nothing is swept as well.
  c->deadline = NowMs() + limits_.requestTimeoutMs;
  c->serial = ++nextSerial_;
  return c;
}

void HttpGetServer::Serve(Connection& c) {
  while (!c.closing && !c.dropped && !c.answering) {
    QTcpSocket* s = c.socket;
    if (s->bytesToWrite() > limits_.maxQueuedOutput) return;  // bytesWritten resumes
    // One byte above the limit is let in, so that the parser can tell a head that is too large
    // from one still arriving. With 8192 the buffer stops at 8193, and a head without its end by
    // then is refused.
    const qsizetype room = limits_.head.maxHeadBytes + 1 - c.buffer.size();
    if (room > 0 && s->bytesAvailable() > 0) c.buffer += s->read(room);
    const HeadParse parse = ParseRequestHead(c.buffer, limits_.head);
    switch (parse.status) {
      case HeadStatus::Incomplete: return;
      case HeadStatus::Malformed: return Refuse(c, 400, "Bad Request", QStringLiteral("malformed request"));
      case HeadStatus::TargetTooLong: return Refuse(c, 414, "URI Too Long", QStringLiteral("target too long"));
      case HeadStatus::HeadTooLarge:
        return Refuse(c, 431, "Request Header Fields Too Large", QStringLiteral("head too large"));
      case HeadStatus::Complete: break;
    }
    // The parsed head holds its own copies, so the buffer can be cut before the handler runs. What
    // stays is the start of the next request.
    c.buffer.remove(0, parse.consumed);
    const HttpRequestHead& head = parse.head;
    const bool isHead = head.method == "HEAD";
    if (head.method != "GET" && !isHead) {
      return Refuse(c, 405, "Method Not Allowed", QString::fromLatin1(head.method.left(16)));
    }
    if (head.hasBody) {
      // Nothing here takes a body, and skipping one unread would desynchronise the stream.
      return Refuse(c, 400, "Bad Request", QStringLiteral("request with a body"));
    }
    // Both flags are set before the call, since the handler may reply before it returns.
    c.answering = true;
    c.inHandler = true;
    const bool keepAlive = head.keepAlive;
    handler_(head, c.peer, [this, socket = c.socket, serial = c.serial, keepAlive, isHead](HttpReply reply) {
      // The connection may have gone while the reply was made.
      auto* found = static_cast<Connection*>(server_.Find(socket));
      if (!found || found->serial != serial || !found->answering) return;
      found->answering = false;
      Reply(*found, reply, keepAlive, !isHead);
      // A later reply has to restart Serve itself: the next request may already be complete in the
      // buffer, and no socket event would announce it.
      if (!found->inHandler) Serve(*found);  // a reply made at once: the loop below goes on
    });
    c.inHandler = false;
  }
}

// A refusal always closes the connection.
void HttpGetServer::Refuse(Connection& c, int status, const char* body, const QString& why) {
  log_(QStringLiteral("http %1 %2 %3").arg(c.peer.toString()).arg(status).arg(why));
  Reply(c, HttpReply{status, body}, false, true);
  if (refused_) refused_(status);
}

void HttpGetServer::Reply(Connection& c, const HttpReply& reply, bool keepAlive, bool withBody) {
  QByteArray out;
  out.reserve(160 + reply.body.size());
  out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + ReasonPhrase(reply.status) +
         "\r\nContent-Type: " + reply.contentType +
         "\r\nCache-Control: no-store\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
         (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
  // A HEAD reply still carries the Content-Length of the body left out here.
  if (withBody) out += reply.body;
  c.socket->write(out);
  c.socket->flush();
  if (keepAlive) {
    c.deadline = NowMs() + limits_.requestTimeoutMs;
    return;
  }
  // Set before disconnecting, so that events raised by it find Serve's loop shut. The new deadline
  // lets Sweep cut off a client that does not take its last reply.
  c.closing = true;
  c.deadline = NowMs() + kLingerMs;
  c.socket->disconnectFromHost();  // may drop the connection at once; c is not used after
}

void HttpGetServer::Drop(Connection& c) { server_.Forget(c); }

void HttpGetServer::Sweep() {
  const long long now = NowMs();
  // Collected first and dropped afterwards, so that the walk over the connections is not disturbed
  // by removals.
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
