#pragma once
// The relay: players connect and introduce themselves with their nick message; two at
// a time are paired, the later one's nick message goes to the earlier one, and from
// then on each read of one side is written unchanged to the other. A closed side
// closes the other. A waiting player is asked "Na espera?" now and then, and its reply
// is not passed on.
//
// A game whose connection was lost comes back with a resume token instead of a nick
// message: the two connections that present the same token, and only those, are
// paired, each is told so, and the game goes on as any pair's. The token is kept only
// while its holder waits, and never logged; it is known by its SHA-256. A holder that
// also says which side of the game it is replaces a waiting holder of the same side:
// that one is its own connection from before, dead without the relay knowing.

#include "bounded_tcp_server.h"

#include <QHostAddress>
#include <QObject>

#include <QHash>

#include <functional>
#include <list>
#include <optional>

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
  // How long the holder of a resume token waits for the other holder.
  int resumeWaitMs = 120 * 1000;
};

// Where the two holders of a resume token meet when several relays share a pool. Both
// take the token's key (its SHA-256 in hex), never the token.
struct ResumeDirectory {
  struct Elsewhere {
    QString host;
    quint16 port = 0;
  };
  // nullopt: wait here (this relay is now the one named for the key).
  using Located = std::function<void(std::optional<Elsewhere>)>;
  // Where the holder who came first waits, if on another relay; answers later, on the
  // event loop.
  std::function<void(const QByteArray& key, Located located)> locate;
  // No holder of the key waits here any more (they met, or the one waiting left).
  std::function<void(const QByteArray& key)> gone;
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
  // Since the start: players paired here, games taken up again here, players passed to
  // another relay.
  struct Totals {
    long long pairsMade = 0;
    long long resumes = 0;
    long long bridges = 0;
  };
  const Totals& Counted() const { return totals_; }
  // Players waiting for a partner.
  int WaitingCount() const { return static_cast<int>(waiting_.size()); }
  void OnChange(Changed changed) { changed_ = std::move(changed); }
  // Without one, the holders of a token meet only when both come here.
  void SetResumeDirectory(ResumeDirectory directory) { directory_ = std::move(directory); }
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
  void BeginResume(Side& side);
  // Pairs the holder with the other holder of its token, or lets it wait for one.
  void AwaitResumePartner(Side& side);
  void OnLocated(const QByteArray& key, quint64 serial, std::optional<ResumeDirectory::Elsewhere> elsewhere);
  // Connects to another relay, which takes the connection as a newcomer introducing
  // itself with `introduction`, and pairs `local` with it.
  void OpenBridge(const QString& host, quint16 port, Side& local, const QByteArray& introduction);
  void BridgeFailed(Side& local);
  void OnWritten(Side& side, qint64 bytes);
  void Forward(Side& from);
  bool CanQueue(const Side& to) const;
  void Send(Side& to, const QByteArray& data);
  // Whether a pair was made.
  bool TryPair();
  void MakePair(Side& a, Side& b);
  void Link(Side& a, Side& b, const char* what);
  // Ends the side's connection now; its partner, if any, is closed once its queue is sent.
  void Close(Side& side);
  void OnClosed(Side& side);
  void Sweep();

  RelayLimits limits_;
  Log log_;
  Changed changed_;
  ResumeDirectory directory_;
  BoundedTcpServer server_;
  std::list<Side*> waiting_;                // in order of arrival
  QHash<QByteArray, Side*> resumeWaiting_;  // by key; at most one waits per key
  quint64 serials_ = 0;
  int pairs_ = 0;
  Totals totals_;
  qint64 queuedTotal_ = 0;
};

}  // namespace tabulim::server
