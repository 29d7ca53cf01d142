/*
 * Starts the server and Redis as child processes, waits until they can be used, and talks to them
 * over blocking sockets. ServerProcess finds its ports by polling the child's log file, while
 * RedisProcess takes a port from FreePort and polls it with PING. HttpGet goes through SendRaw,
 * which drives one RawClient per call. In RawClient, bytes that WaitClosed collects land in
 * pending_, and the read methods hand those out before they touch the socket. Failure shows as
 * false, 0, -1 or an empty array, so callers check that first.
 */
#include "server_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <csignal>

namespace tabulim::server::testing {
namespace {

quint16 LoggedPort(const QByteArray& log, const char* what) {
  const QRegularExpression re(QStringLiteral("%1 listening on \\S*:(\\d+)\\s").arg(QLatin1String(what)));
  const auto m = re.match(QString::fromUtf8(log));
  return m.hasMatch() ? static_cast<quint16>(m.captured(1).toUInt()) : 0;
}

}  // namespace

ServerProcess::ServerProcess(const QStringList& arguments) : ServerProcess(arguments, {}) {}

ServerProcess::ServerProcess(const QStringList& arguments, const QProcessEnvironment& added) {
  if (!added.isEmpty()) {
    // setProcessEnvironment replaces the whole environment, so the child would lose PATH and the
    // rest without this copy. An added variable wins over an inherited one of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(added);
    process_.setProcessEnvironment(environment);
  }
  logPath_ = dir_.filePath(QStringLiteral("server.log"));
  // A file and not a pipe: nothing here reads while the server logs, and a full pipe
  // would stall it.
  process_.setStandardErrorFile(logPath_);
  process_.setStandardOutputFile(QProcess::nullDevice());
  QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--relay-listen"),
                   QStringLiteral("127.0.0.1:0")};
  process_.start(QStringLiteral(TABULIM_SERVER_BIN), args + arguments);
  if (!process_.waitForStarted(5000)) return;
  const QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
    const QByteArray log = Log();
    // All three ports come from this one snapshot of the log. A listener that is not in it leaves
    // its port 0.
    if (log.contains(" mode ")) {
      httpPort_ = LoggedPort(log, "http");
      relayPort_ = LoggedPort(log, "relay");
      metricsPort_ = LoggedPort(log, "metrics");
      // One of the two is enough, since a test may ask for only one; a metrics port alone does not
      // count.
      ready_ = httpPort_ != 0 || relayPort_ != 0;
      return;
    }
    QThread::msleep(10);
  }
}

// The child is killed and waited for before the members go, because dir_ then removes the folder
// that holds its log.
ServerProcess::~ServerProcess() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

QByteArray ServerProcess::Log() const {
  QFile f(logPath_);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

long ServerProcess::ResidentKb() const {
  QFile f(QStringLiteral("/proc/%1/status").arg(Pid()));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  // "VmRSS:     5120 kB" becomes "5120 kB" after the cut and the trim, and its first word gives
  // 5120.
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return -1;
}

int ServerProcess::Stop(int signal) {
  ::kill(static_cast<pid_t>(process_.processId()), signal);
  // A server that dies of the signal itself counts as crashed and gives -1; only one that handles
  // the signal and exits gives its code.
  if (!process_.waitForFinished(5000) || process_.exitStatus() != QProcess::NormalExit) return -1;
  return process_.exitCode();
}

std::pair<int, QByteArray> RunServerToEnd(const QStringList& arguments, int timeoutMs) {
  QProcess p;
  p.start(QStringLiteral(TABULIM_SERVER_BIN), arguments);
  // Standard error may stay a pipe here, because waitForFinished keeps emptying it into the
  // QProcess buffer.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(1000);
    return {-1, p.readAllStandardError()};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

// Port 0 makes the system pick one. The probe closes on return, so the caller's program can bind
// that port.
quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

RedisProcess::RedisProcess() {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("redis-server"));
  if (program.isEmpty()) {
    error_ = QStringLiteral("redis-server is not installed (scripts/install-deps.sh installs it)");
    return;
  }
  const quint16 port = FreePort();
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.start(
      program, {QStringLiteral("--port"), QString::number(port), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                QStringLiteral("--save"), QString(), QStringLiteral("--appendonly"), QStringLiteral("no")});
  if (!process_.waitForStarted(5000)) {
    error_ = QStringLiteral("redis-server did not start: ") + process_.errorString();
    return;
  }
  const QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
    // Each try needs a new client, as connections are refused until Redis listens. port_ is set
    // only after a PONG, so Running() means that Redis answers commands.
    RawClient c;
    if (c.Connect(port, 200) && c.Send("PING\r\n") && c.ReadSome(500).startsWith("+PONG")) {
      port_ = port;
      return;
    }
    QThread::msleep(20);
  }
  error_ = QStringLiteral("redis-server did not answer on port %1").arg(port);
}

RedisProcess::~RedisProcess() {
  if (process_.state() != QProcess::NotRunning) {
    // Redis gets 3 s to end by itself before it is killed.
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
      process_.kill();
      process_.waitForFinished(1000);
    }
  }
}

HttpResult HttpGet(quint16 port, const QByteArray& target, int timeoutMs) {
  HttpResult r;
  // "Connection: close" lets SendRaw return as soon as the server is done; on a kept connection it
  // would wait out the whole timeout.
  r.raw = SendRaw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", timeoutMs);
  const qsizetype end = r.raw.indexOf("\r\n\r\n");
  if (!r.raw.startsWith("HTTP/1.1 ") || end < 0) return r;
  // "HTTP/1.1 " is 9 characters long, so the three after it are the status: "HTTP/1.1 404 Not
  // Found" gives 404.
  r.status = r.raw.mid(9, 3).toInt();
  r.body = r.raw.mid(end + 4);
  return r;
}

QByteArray SendRaw(quint16 port, const QByteArray& bytes, int timeoutMs) {
  RawClient c;
  if (!c.Connect(port, timeoutMs) || !c.Send(bytes)) return {};
  QByteArray all;
  const QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    QTcpSocket& s = c.Socket();
    // Both conditions are needed, because bytes received before the close can still be read after
    // it.
    if (s.bytesAvailable() == 0 && s.state() != QAbstractSocket::ConnectedState) break;
    if (s.bytesAvailable() > 0 || s.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
      all += s.readAll();
    }
  }
  return all;
}

QByteArray LobbyTarget(const QByteArray& action, const QByteArray& name, const QByteArray& extra) {
  // Nothing is escaped here: name must already be fit for a URL, and extra must begin with "&".
  return "/html/listarusuarios.php?NomeUsuario=" + name + "&prog=Tabulim&Acao=" + action + extra;
}

QByteArray ListTarget(const QByteArray& action, const QByteArray& name, int port, const QByteArray& announced) {
  QByteArray extra;
  // The announced port goes before versao, so the keys keep a fixed order.
  if (!announced.isEmpty()) extra += "&prt=" + announced;
  extra += "&versao=5.9.1&p=" + QByteArray::number(port) + "&compatibilidade=4";
  return LobbyTarget(action, name, extra);
}

bool RawClient::Connect(quint16 port, int timeoutMs) {
  socket_.connectToHost(QHostAddress::LocalHost, port);
  return socket_.waitForConnected(timeoutMs);
}

bool RawClient::Send(const QByteArray& bytes) {
  if (socket_.write(bytes) != bytes.size()) return false;
  const QDeadlineTimer deadline(3000);
  // write() only fills Qt's buffer, and without an event loop these waits do the sending. True
  // means that the system took the bytes, not that the peer read them.
  while (socket_.bytesToWrite() > 0 && !deadline.hasExpired()) {
    if (!socket_.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))) break;
  }
  return socket_.bytesToWrite() == 0;
}

QByteArray RawClient::ReadSome(int timeoutMs) {
  if (!pending_.isEmpty()) return std::exchange(pending_, {});
  if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(timeoutMs)) return {};
  return socket_.readAll();
}

QByteArray RawClient::ReadExactly(qsizetype n, int timeoutMs) {
  QByteArray got = std::exchange(pending_, {});
  const QDeadlineTimer deadline(timeoutMs);
  while (got.size() < n && !deadline.hasExpired()) {
    if (socket_.bytesAvailable() > 0 || socket_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
      // Takes no more than is missing, so what follows stays in the socket for the next read.
      got += socket_.read(n - got.size());
    } else if (socket_.state() != QAbstractSocket::ConnectedState) {
      break;
    }
  }
  return got;
}

bool RawClient::WaitClosed(int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (socket_.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
    if (socket_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) pending_ += socket_.readAll();
  }
  // Picks up bytes that came together with the close; a later ReadSome returns them.
  pending_ += socket_.readAll();
  return socket_.state() != QAbstractSocket::ConnectedState;
}

}  // namespace tabulim::server::testing
