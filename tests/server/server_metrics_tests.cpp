// The running server's figures for operators: /metrics exact after a scripted set of
// lobby requests and relayed games on a real Redis, the health check as Redis comes and
// goes, and the service manager's datagrams on a fake NOTIFY_SOCKET.

#include "server_process.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tabulim::server::testing {
namespace {

// Sample ("name{labels}") to value.
std::map<QByteArray, QByteArray> Samples(const QByteArray& exposition) {
  // Values stay as text, so the tests compare exactly what was written: "2" would not match "2.0".
  // A name that appears twice keeps its last value.
  std::map<QByteArray, QByteArray> samples;
  for (const QByteArray& line : exposition.split('\n')) {
    if (line.isEmpty() || line.startsWith('#')) continue;
    // The split is at the last space, so a space inside a label value stays in the name: `x{a="b
    // c"} 7` gives `x{a="b c"}` and "7".
    const qsizetype space = line.lastIndexOf(' ');
    samples[line.left(space)] = line.mid(space + 1);
  }
  return samples;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void; after a failed check
// the caller still gets whatever the body parsed to.
std::map<QByteArray, QByteArray> Scrape(const ServerProcess& s) {
  const HttpResult r = HttpGet(s.MetricsPort(), "/metrics");
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.raw.contains("Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));
  return Samples(r.body);
}

// Builds the same text that Samples() uses as a key, so the label order, kind before status, and
// the quoting must match the exposition exactly.
QByteArray Requests(const char* kind, const char* status) {
  return QByteArray("tabulim_requests_total{kind=\"") + kind + "\",status=\"" + status + "\"}";
}

// Waits until the relay's figure reads so; the relay takes its players on its own time.
bool WaitForFigure(const ServerProcess& s, const QByteArray& name, const QByteArray& value) {
  const QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired()) {
    // A sample that is absent reads as an empty string here, which counts as not there yet and is
    // asked for again.
    if (Samples(HttpGet(s.MetricsPort(), "/metrics").body)[name] == value) return true;
    QThread::msleep(20);
  }
  return false;
}

QByteArray Token(char c) { return QByteArray(32, c); }

TEST(ServerMetrics, ExactAfterScriptedLobbyRequestsAndRelayedGames) {
  RedisProcess redis;
  ASSERT_TRUE(redis.Running()) << redis.Error().toStdString();
  // Port 0 lets the system pick a free port, which is why the test reads the real one back through
  // MetricsPort().
  ServerProcess s({"--store", redis.Url(), "--metrics-listen", "127.0.0.1:0", "--relay-probe", "0"});
  ASSERT_TRUE(s.Running() && s.MetricsPort() != 0) << s.Log().constData();

  const QByteArray id = "&versao=5.9.1&compatibilidade=4";
  struct Request {
    QByteArray target;
    int status;
  };
  // The order matters: both players are added before Bia is deleted, which leaves Ana alone on the
  // list. The status is HTTP's own, so a refused check-in still answers 200 and only the metrics
  // tell it apart.
  const Request script[] = {
      {LobbyTarget("ValidarX", "Ana", id), 200},
      {LobbyTarget("ValidarX", "Ana"), 200},  // refused: no version
      {LobbyTarget("Server", "Ana", id), 200},
      {LobbyTarget("Server", "Bia", id), 200},
      {ListTarget("Adicionar", "Ana", 2001), 200},
      {ListTarget("Adicionar", "Bia", 2002), 200},
      {ListTarget("Atualizar", "Ana", 2001), 200},
      {ListTarget("", "Ana", 2001), 200},
      {ListTarget("Deletar", "Bia", 2002), 200},
      {"/html/listarusuarios.php?getip=getip", 200},
      {"/outro", 404},
  };
  for (const Request& r : script) ASSERT_EQ(HttpGet(s.HttpPort(), r.target).status, r.status) << r.target.constData();
  // The twelfth counted request, after the eleven of the script; it is expected under "malformed",
  // not "other".
  ASSERT_TRUE(SendRaw(s.HttpPort(), "POST / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 405"));
  // Not counted: the figures' own requests and the health check.
  ASSERT_EQ(HttpGet(s.HttpPort(), "/healthz").body, "ok\n");

  // Two games: one ends, one goes on; one player waits alone; one game comes back.
  RawClient a, b, c, d, alone, r1, r2;
  for (auto [first, second] : {std::pair{&a, &b}, std::pair{&c, &d}}) {
    ASSERT_TRUE(first->Connect(s.RelayPort()) && first->Send("Nick:X|||5"));
    ASSERT_TRUE(second->Connect(s.RelayPort()) && second->Send("Nick:Y|||5"));
    // Reading the partner's nick here proves the pair is made before the next player connects;
    // otherwise a could meet c and the figures below would no longer be fixed.
    ASSERT_EQ(first->ReadSome(), "Nick:Y|||5") << "paired";
  }
  // Comes after both pairs are complete, so nobody is left to meet this player. The two token
  // holders that follow must meet each other and leave it waiting.
  ASSERT_TRUE(alone.Connect(s.RelayPort()) && alone.Send("Nick:E|||5"));
  ASSERT_TRUE(r1.Connect(s.RelayPort()) && r1.Send("Retomar:" + Token('a')));
  ASSERT_TRUE(r2.Connect(s.RelayPort()) && r2.Send("Retomar:" + Token('a')));
  ASSERT_EQ(r1.ReadExactly(10), "Retomar:OK");
  // Ends the first game from one side. Seven sockets were connected; without a and b five remain,
  // and the games in progress are c with d and the resumed pair, while the pairs total stays at 2.
  a.Socket().abort();
  ASSERT_TRUE(b.WaitClosed());
  ASSERT_TRUE(WaitForFigure(s, "tabulim_relay_connections", "5")) << "c, d, the one alone and the resumed pair";

  const auto samples = Scrape(s);
  // Totals keep what has ended, while the other figures show the present: two pairs were made in
  // all, and the two games now are one of those pairs plus the resumed one.
  const std::map<QByteArray, QByteArray> expected = {
      {Requests("check-in", "ok"), "1"},
      {Requests("check-in", "refused"), "1"},
      {Requests("mode", "ok"), "2"},
      {Requests("add", "ok"), "2"},
      {Requests("refresh", "ok"), "1"},
      {Requests("list", "ok"), "1"},
      {Requests("leave", "ok"), "1"},
      {Requests("getip", "ok"), "1"},
      {Requests("other", "refused"), "1"},
      {Requests("malformed", "refused"), "1"},
      {"tabulim_request_duration_seconds_count", "12"},
      {"tabulim_request_duration_seconds_bucket{le=\"+Inf\"}", "12"},
      {"tabulim_relay_players_waiting", "1"},
      {"tabulim_relay_games", "2"},
      {"tabulim_relay_pairs_total", "2"},
      {"tabulim_relay_resumes_total", "1"},
      {"tabulim_relay_bridges_total", "0"},
      {"tabulim_relay_connections", "5"},
      {"tabulim_list_players_waiting", "1"},
      {"tabulim_http_connections", "0"},
      {"tabulim_redis_errors_total", "0"},
      {"tabulim_redis_up", "1"},
  };
  int requestSamples = 0;
  for (const auto& [name, value] : samples) {
    if (name.startsWith("tabulim_requests_total{")) {
      ++requestSamples;
      // A request sample the script did not cause must be present and read 0, so a request counted
      // under a wrong kind or status fails here.
      EXPECT_EQ(value, expected.contains(name) ? expected.at(name) : "0") << name.constData();
    }
  }
  // Ten of these are named in the expected map, so the other 23 must be exposed at zero before any
  // such request has come.
  EXPECT_EQ(requestSamples, 33);
  for (const auto& [name, value] : expected) {
    // ASSERT guards the lookup below, since at() throws on a missing name.
    ASSERT_TRUE(samples.contains(name)) << name.constData();
    EXPECT_EQ(samples.at(name), value) << name.constData();
  }
  auto again = Scrape(s);
  auto first = samples;
  // Uptime moves by itself between the two scrapes, so it is taken out of both copies before they
  // are compared.
  for (auto* m : {&first, &again}) m->erase("tabulim_uptime_seconds");
  EXPECT_EQ(again, first) << "a scrape moves no figure but the uptime";
}

TEST(ServerMetrics, HealthFollowsRedisAndFiguresStayOffThePublicListener) {
  RedisProcess redis;
  ASSERT_TRUE(redis.Running()) << redis.Error().toStdString();
  ServerProcess s({"--store", redis.Url(), "--metrics-listen", "127.0.0.1:0"});
  ASSERT_TRUE(s.Running() && s.MetricsPort() != 0) << s.Log().constData();
  ServerProcess plain({"--store", redis.Url()});
  ASSERT_TRUE(plain.Running());
  // Without --metrics-listen there is no metrics listener, and the port reads 0.
  ASSERT_EQ(plain.MetricsPort(), 0);

  for (quint16 port : {s.HttpPort(), s.MetricsPort(), plain.HttpPort()}) {
    const HttpResult health = HttpGet(port, "/healthz");
    EXPECT_EQ(health.status, 200) << port;
    EXPECT_EQ(health.body, "ok\n") << port;
  }
  for (quint16 port : {s.HttpPort(), plain.HttpPort()}) {
    for (const QByteArray path : {"/metrics", "/status"})
      EXPECT_EQ(HttpGet(port, path).status, 404) << path.constData();
  }
  // Two paths were asked on this server's public port. Those asked of the other server count in
  // its own process, and the health checks are not counted.
  EXPECT_EQ(Scrape(s)[Requests("other", "refused")], "2") << "asked on the public listener, they are other paths";

  // A stalled Redis: the check fails within the client's bound, and says why.
  ::kill(static_cast<pid_t>(redis.Pid()), SIGSTOP);
  // A stopped process keeps its sockets open, so the server meets silence rather than a closed
  // connection and has to give up by itself.
  const HttpResult down = HttpGet(s.HttpPort(), "/healthz");
  EXPECT_EQ(down.status, 503);
  EXPECT_EQ(down.body, "redis unreachable\n");
  auto samples = Scrape(s);
  EXPECT_EQ(samples["tabulim_redis_up"], "0");
  EXPECT_NE(samples["tabulim_redis_errors_total"], "0");
  EXPECT_FALSE(samples.contains("tabulim_list_players_waiting")) << "a figure Redis did not give is left out";
  ::kill(static_cast<pid_t>(redis.Pid()), SIGCONT);
  // The server process is never restarted, so a 200 here means it found Redis again on its own.
  const QDeadlineTimer deadline(5000);
  int status = 0;
  while (!deadline.hasExpired() && (status = HttpGet(s.HttpPort(), "/healthz").status) != 200) QThread::msleep(50);
  EXPECT_EQ(status, 200) << "healthy again within 5 s of Redis coming back";
}

// A datagram socket where the service manager's would be.
class FakeNotifySocket {
 public:
  FakeNotifySocket() : path_(dir_.filePath(QStringLiteral("notify")).toLocal8Bit()) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    qstrncpy(a.sun_path, path_.constData(), sizeof a.sun_path);
    // The result is kept for Bound(), because a constructor cannot use gtest's ASSERT macros.
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~FakeNotifySocket() { close(fd_); }
  bool Bound() const { return bound_; }
  QString Path() const { return QString::fromLocal8Bit(path_); }
  // The next datagram, or empty when none came within the time.
  QByteArray Next(int timeoutMs = 5000) {
    pollfd p{fd_, POLLIN, 0};
    // Both a timeout (0) and an error (-1) give an empty result. With a timeout of 0 this only
    // takes what is already queued.
    if (poll(&p, 1, timeoutMs) != 1) return {};
    char buffer[512];
    // One recv takes one whole datagram, so messages are never joined; anything past 512 bytes
    // would be cut off.
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    return n <= 0 ? QByteArray() : QByteArray(buffer, n);
  }

 private:
  // Must stay declared before path_, whose initializer uses it. It also removes the directory,
  // with the socket file in it, after the destructor has closed the socket.
  QTemporaryDir dir_;
  QByteArray path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST(ServiceNotify, ReadyOnceListeningThenWatchdogPingsFromTheLoopThenStopping) {
  // Bound before the server starts, so that the first datagram has somewhere to go and waits in
  // the queue until it is read.
  FakeNotifySocket manager;
  ASSERT_TRUE(manager.Bound());
  QProcessEnvironment env;
  env.insert(QStringLiteral("NOTIFY_SOCKET"), manager.Path());
  env.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("200000"));  // a ping every 100 ms
  ServerProcess s({}, env);
  ASSERT_TRUE(s.Running());
  EXPECT_EQ(manager.Next(), "READY=1");
  // Answered while pinging: the pings come from the same loop as the replies.
  EXPECT_EQ(HttpGet(s.HttpPort(), "/healthz").status, 200);
  // Datagrams are read in the order sent, so this also shows that nothing else came between
  // READY=1 and the pings.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(manager.Next(), "WATCHDOG=1") << "ping " << i;

  // A loop held still sends no ping: the manager would restart it.
  ::kill(static_cast<pid_t>(s.Pid()), SIGSTOP);
  // Empties the queue of pings sent before the stop; one left over would look like a ping from the
  // stopped loop.
  while (!manager.Next(0).isEmpty()) {
  }
  EXPECT_EQ(manager.Next(300), QByteArray()) << "no ping while the loop is stopped (3 intervals)";
  ::kill(static_cast<pid_t>(s.Pid()), SIGCONT);
  EXPECT_EQ(manager.Next(), "WATCHDOG=1");

  ::kill(static_cast<pid_t>(s.Pid()), SIGTERM);
  QByteArray last;
  // Pings sent before the signal took effect may still be queued ahead of STOPPING=1, so up to 50
  // datagrams are read, giving up once one wait brings nothing.
  for (int i = 0; i < 50 && last != "STOPPING=1"; ++i) {
    last = manager.Next();
    if (last.isEmpty()) break;
  }
  EXPECT_EQ(last, "STOPPING=1");
  EXPECT_EQ(s.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace tabulim::server::testing
