#pragma once
// A listening TCP socket whose connections are counted and capped: at the cap the
// owner names one to give way to the newcomer, or the newcomer is refused; a sweep runs
// on a timer for the owner's deadlines. The HTTP front and the relay both stand on it.

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>
#include <unordered_map>

class QTcpSocket;

namespace tabulim::server {

// The owner's record of one connection derives from this.
struct TcpConnection {
  virtual ~TcpConnection() = default;
  QTcpSocket* socket = nullptr;
  QHostAddress peer;       // as accepted; the owner names it for one it opened
  bool dropped = false;    // forgotten; the record goes once the socket's signals unwind
  long long deadline = 0;  // the owner's next one for it; at the cap the earliest gives way
};

class BoundedTcpServer : public QObject {
  Q_OBJECT
 public:
  using Log = std::function<void(const QString& line)>;
  struct Settings {
    QString name;  // for the log
    int maxConnections = 1024;
    qsizetype readBufferBytes = 16 * 1024;
    int sweepMs = 250;
  };
  struct Hooks {
    // Makes the record of a new connection.
    std::function<std::unique_ptr<TcpConnection>(QTcpSocket* socket)> adopt;
    // Called once the record is held: reads what may already be there.
    std::function<void(TcpConnection& c)> started;
    // The socket's own events, until the connection is forgotten.
    std::function<void(TcpConnection& c)> readable;
    std::function<void(TcpConnection& c, qint64 bytes)> written;
    std::function<void(TcpConnection& c)> closed;  // by the peer or by an error
    // At the cap: whether this connection may give way to the newcomer (unset: any may).
    // With none that may, the newcomer is refused.
    std::function<bool(const TcpConnection& c)> mayGiveWay;
    // Ends a connection the owner's way; it must come to Forget.
    std::function<void(TcpConnection& c)> evict;
    std::function<void()> sweep;
  };

  BoundedTcpServer(Settings settings, Hooks hooks, Log log, QObject* parent = nullptr);
  ~BoundedTcpServer() override;

  bool Listen(const QHostAddress& address, quint16 port, QString* error);
  quint16 Port() const { return server_.serverPort(); }
  int Live() const { return live_; }

  // Over the connections not yet forgotten; `f` must not forget any.
  template <typename F>
  void ForEach(F&& f) {
    for (auto& [socket, c] : connections_) {
      if (!c->dropped) f(*c);
    }
  }
  // Takes in a connection this side opened, counted and swept as the accepted ones.
  TcpConnection& AdoptOutgoing(QTcpSocket* socket);
  // The record of the socket's connection, unless forgotten.
  TcpConnection* Find(QTcpSocket* socket) const {
    const auto it = connections_.find(socket);
    return it == connections_.end() || it->second->dropped ? nullptr : it->second.get();
  }
  // Takes the connection off the count; its socket and record are deleted once the
  // signals now on the stack have unwound.
  void Forget(TcpConnection& c);

 private:
  void Accept();

  Settings settings_;
  Hooks hooks_;
  Log log_;
  QTcpServer server_;
  QTimer sweep_;
  std::unordered_map<QTcpSocket*, std::unique_ptr<TcpConnection>> connections_;
  int live_ = 0;
};

}  // namespace tabulim::server
