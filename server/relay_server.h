#pragma once
// The relay: players connect and introduce themselves with their nick message; two at
// a time are paired, the later one's nick message goes to the earlier one, and from
// then on each read of one side is written unchanged to the other. A closed side
// closes the other. A waiting player is asked "Na espera?" now and then, and its reply
// is not passed on.

#include "bounded_tcp_server.h"

#include <QHostAddress>
#include <QObject>

#include <functional>
#include <list>

namespace tabulim::server {

struct RelayLimits {
  // Beyond this the newest connection is refused unless one still owes its nick message.
  int maxConnections = 12000;
  int nickTimeoutMs = 10000;
  int probeIntervalMs = 30000;  // 0: waiting players are not asked
  int probeAnswerMs = 10000;
  int pairIdleMs = 30 * 60 * 1000;  // a game with no message either way for this long ends
  qsizetype maxNickBytes = 512;
  // Output queued for one side; its partner is not read meanwhile, so TCP holds the sender.
  qsizetype maxQueuedPerSide = 64 * 1024;
  // Output queued for all sides together; past it only empty queues take more.
  qint64 maxQueuedTotal = 32 * 1024 * 1024;
  // A side whose queue has not gone down for this long is taken as not reading.
  int stallMs = 30000;
};

class RelayServer : public QObject {
  Q_OBJECT
 public:
  using Log = std::function<void(const QString& line)>;
  // A player arrived (true: its nick message came), paired or left.
  using Changed = std::function<void(bool arrival)>;

  RelayServer(RelayLimits limits, Log log, QObject* parent = nullptr);

  bool Listen(const QHostAddress& address, quint16 port, QString* error) {
    return server_.Listen(address, port, error);
  }
  quint16 Port() const { return server_.Port(); }
  int ConnectionCount() const { return server_.Live(); }
  int PairCount() const { return pairs_; }
  // Players waiting for a partner.
  int WaitingCount() const { return static_cast<int>(waiting_.size()); }
  void OnChange(Changed changed) { changed_ = std::move(changed); }
  // How long the player waiting longest has waited alone, in ms; 0 with none waiting.
  long long LongestWaitMs() const;
  // Pairs the player waiting longest with a connection to another relay, which takes it
  // as a newcomer: that relay's waiting player hears this one's nick message. So players
  // left alone on two relays of a pool still meet. False with no one waiting.
  bool Bridge(const QString& host, quint16 port);

 private:
  struct Side;
  std::unique_ptr<TcpConnection> Adopt(QTcpSocket* socket);
  void OnReadable(Side& side);
  void OnWritten(Side& side, qint64 bytes);
  void Forward(Side& from);
  bool CanQueue(const Side& to) const;
  void Send(Side& to, const QByteArray& data);
  // Whether a pair was made.
  bool TryPair();
  void MakePair(Side& a, Side& b);
  // Ends the side's connection now; its partner, if any, is closed once its queue is sent.
  void Close(Side& side);
  void OnClosed(Side& side);
  void Sweep();

  RelayLimits limits_;
  Log log_;
  Changed changed_;
  BoundedTcpServer server_;
  std::list<Side*> waiting_;  // in order of arrival
  int pairs_ = 0;
  qint64 queuedTotal_ = 0;
};

}  // namespace tabulim::server
