#pragma once
// The built tabulim-server run as a child process on free loopback ports, a Redis
// server for it, and blocking HTTP and TCP clients for the tests.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace tabulim::server::testing {

// Ports are chosen by the server itself (it is started on port 0 and logs them).
class ServerProcess {
 public:
  explicit ServerProcess(const QStringList& arguments = {});
  // With these variables added to the test's own environment.
  ServerProcess(const QStringList& arguments, const QProcessEnvironment& added);
  ~ServerProcess();

  // Started and listening (on HTTP, the relay, or both, as asked).
  bool Running() const { return ready_; }
  quint16 HttpPort() const { return httpPort_; }
  quint16 RelayPort() const { return relayPort_; }
  quint16 MetricsPort() const { return metricsPort_; }  // with --metrics-listen
  qint64 Pid() const { return process_.processId(); }
  // What the server has written to standard error so far.
  QByteArray Log() const;
  // Resident memory of the server, in kilobytes.
  long ResidentKb() const;
  // Sends the signal and returns the exit code, or -1 if it did not end cleanly in time.
  int Stop(int signal);

 private:
  QTemporaryDir dir_;
  QString logPath_;
  QProcess process_;
  quint16 httpPort_ = 0;
  quint16 relayPort_ = 0;
  quint16 metricsPort_ = 0;
  bool ready_ = false;
};

// Runs tabulim-server with the arguments to its end; returns the exit code and what it
// wrote to standard error.
std::pair<int, QByteArray> RunServerToEnd(const QStringList& arguments, int timeoutMs = 5000);

// A throwaway Redis server on a free loopback port, without persistence.
class RedisProcess {
 public:
  RedisProcess();
  ~RedisProcess();
  // Empty when it could not be started; then Error() says why.
  bool Running() const { return port_ != 0; }
  QString Error() const { return error_; }
  quint16 Port() const { return port_; }
  qint64 Pid() const { return process_.processId(); }
  QString Url() const { return QStringLiteral("redis://127.0.0.1:%1").arg(port_); }

 private:
  QProcess process_;
  quint16 port_ = 0;
  QString error_;
};

quint16 FreePort();

struct HttpResult {
  int status = 0;  // 0: no reply
  QByteArray body;
  QByteArray raw;
};

// One GET on its own connection; the target is sent as given.
HttpResult HttpGet(quint16 port, const QByteArray& target, int timeoutMs = 3000);
// Sends the bytes as they are and reads until the server closes or the time runs out.
QByteArray SendRaw(quint16 port, const QByteArray& bytes, int timeoutMs = 3000);

// The lobby script's query with the game's fixed keys; extra keys follow in order.
QByteArray LobbyTarget(const QByteArray& action, const QByteArray& name, const QByteArray& extra = {});
// A list request as the game sends it.
QByteArray ListTarget(const QByteArray& action, const QByteArray& name, int port, const QByteArray& announced = {});

// A blocking TCP client.
class RawClient {
 public:
  bool Connect(quint16 port, int timeoutMs = 3000);
  bool Send(const QByteArray& bytes);
  // What arrives within the time, after at least one byte; empty if nothing did.
  QByteArray ReadSome(int timeoutMs = 3000);
  // Exactly n bytes, or what came before the time ran out.
  QByteArray ReadExactly(qsizetype n, int timeoutMs = 3000);
  // Whether the peer closed within the time (data arriving meanwhile is collected).
  bool WaitClosed(int timeoutMs = 3000);
  QTcpSocket& Socket() { return socket_; }

 private:
  QTcpSocket socket_;
  QByteArray pending_;
};

}  // namespace tabulim::server::testing
