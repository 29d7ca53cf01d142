#pragma once
// A small HTTP/1.1 server for GET requests over QTcpServer. Every bound is ours: head
// size, connection count, time to send a request, output queued for a client that does
// not read. Kept connections serve one request after another.

#include "bounded_tcp_server.h"
#include "http_request_head.h"

#include <QHostAddress>
#include <QObject>

#include <cstdint>
#include <functional>

namespace tabulim::server {

struct HttpReply {
  int status = 200;
  QByteArray body;
  // The lobby's replies are 8-bit text as the game reads them.
  QByteArray contentType = "text/plain; charset=ISO-8859-1";
};

struct HttpServerLimits {
  HttpHeadLimits head;
  // Beyond this the connection that has waited longest for its next request is dropped
  // to make room, so that a flood of idle connections cannot lock others out.
  int maxConnections = 2048;
  // A request must arrive whole within this time of the connection or of the last reply.
  int requestTimeoutMs = 10000;
  // Requests are not read while this much of earlier replies is still queued.
  qsizetype maxQueuedOutput = 64 * 1024;
};

class HttpGetServer : public QObject {
  Q_OBJECT
 public:
  using Respond = std::function<void(HttpReply reply)>;
  // Answers through `respond`, at once or later; the connection reads no further
  // request meanwhile, so replies keep the order of pipelined requests.
  using Handler = std::function<void(const HttpRequestHead& head, const QHostAddress& peer, Respond respond)>;
  using Log = std::function<void(const QString& line)>;
  // A request refused before it reached the handler, with the status sent.
  using Refused = std::function<void(int status)>;

  HttpGetServer(HttpServerLimits limits, Handler handler, Log log, QObject* parent = nullptr);

  bool Listen(const QHostAddress& address, quint16 port, QString* error) {
    return server_.Listen(address, port, error);
  }
  quint16 Port() const { return server_.Port(); }
  int ConnectionCount() const { return server_.Live(); }
  void OnRefused(Refused refused) { refused_ = std::move(refused); }

 private:
  struct Connection;
  std::unique_ptr<TcpConnection> Adopt(QTcpSocket* socket);
  void Serve(Connection& c);
  // Queues the reply; with close, ends the connection once it is sent.
  void Reply(Connection& c, const HttpReply& reply, bool keepAlive, bool withBody);
  void Refuse(Connection& c, int status, const char* body, const QString& why);
  void Drop(Connection& c);
  void Sweep();

  HttpServerLimits limits_;
  Handler handler_;
  Log log_;
  Refused refused_;
  BoundedTcpServer server_;
  std::uint64_t nextSerial_ = 0;
};

}  // namespace tabulim::server
