// tabulim-server: the lobby's HTTP script and the relay, in one process or, over one
// Redis, in as many as wanted.

#include "epoll_event_dispatcher.h"
#include "http_get_server.h"
#include "lobby_service.h"
#include "memory_waiting_list.h"
#include "redis_client.h"
#include "redis_waiting_list.h"
#include "relay_pool.h"
#include "relay_server.h"
#include "server_log.h"
#include "server_metrics.h"
#include "server_options.h"
#include "service_notifier.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tabulim::server;

namespace {

// Exit status for a start that failed: bad options, a port that cannot be opened or Redis out of
// reach.
constexpr int kBadSetup = 2;
const QByteArray kScriptPath = tabulim::lobby::kScript;
const QByteArray kHealthPath = "/healthz";
const QByteArray kMetricsPath = "/metrics";
const QByteArray kStatusPath = "/status";
const QByteArray kMetricsType = "text/plain; version=0.0.4; charset=utf-8";
const QByteArray kPageType = "text/html; charset=utf-8";

// The signal handler writes to [1] and the event loop watches [0].
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  // Only write() is called, as it is among the few functions allowed in a signal handler; quitting
  // the application from here is not. The result is dropped because nothing could be done about it
  // in this place.
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
}

// Returns the exit status, so that main can report and leave in a single statement.
int Fail(const QString& message) {
  std::fprintf(stderr, "tabulim-server: %s\n", message.toLocal8Bit().constData());
  return kBadSetup;
}

// Descriptors are the bound on connections: take all the system allows.
rlim_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  // Read again, because raising the limit may have failed: the result is the limit in force, not
  // the one wished for.
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

QString Where(const QHostAddress& address, quint16 port) {
  // IPv6 text is full of colons, so brackets are needed to set the port apart.
  const QString host =
      address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + address.toString() + ']' : address.toString();
  return host + ':' + QString::number(port);
}

std::int64_t MonotonicUs() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set, so differences between two
  // readings can be trusted as durations.
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before the application: the main thread's loop is set once.
  if (auto dispatcher = std::make_unique<EpollEventDispatcher>(); dispatcher->Valid()) {
    // The application takes ownership of the dispatcher. One that is not valid is destroyed at the
    // end of the statement instead, and Qt uses its default.
    QCoreApplication::setEventDispatcher(dispatcher.release());
  }
  QCoreApplication app(argc, argv);
  const ParsedOptions parsed = ParseServerOptions(app.arguments().mid(1));
  if (!parsed.options) return Fail(parsed.error + QStringLiteral("\n(see --help)"));
  // A reference into `parsed`, which lives until main returns; the lambdas below may rely on it.
  const ServerOptions& o = *parsed.options;
  if (o.help) {
    std::fputs(ServerUsage().toLocal8Bit().constData(), stdout);
    return 0;
  }

  // Relay connections get most descriptors; HTTP ones are short-lived and fewer.
  const long long descriptors = static_cast<long long>(RaiseDescriptorLimit());
  // 128 descriptors are held back, but the result never falls below 64. A limit of 1024 leaves
  // 896, of which HTTP may use up to 224 and the relay up to 672.
  const long long spare = std::max(64LL, descriptors - 128);
  HttpServerLimits httpLimits;
  // The default stays the upper bound; a small descriptor limit can only lower it.
  httpLimits.maxConnections = static_cast<int>(std::min<long long>(httpLimits.maxConnections, spare / 4));
  httpLimits.requestTimeoutMs = o.requestTimeoutSeconds * 1000;
  RelayLimits relayLimits;
  relayLimits.maxConnections = static_cast<int>(std::min<long long>(relayLimits.maxConnections, spare * 3 / 4));
  relayLimits.nickTimeoutMs = o.requestTimeoutSeconds * 1000;
  relayLimits.probeAnswerMs = o.requestTimeoutSeconds * 1000;
  relayLimits.probeIntervalMs = o.relayProbeSeconds * 1000;
  relayLimits.pairIdleMs = o.relayIdleSeconds * 1000;
  // The option is in seconds, so the factor of 3000 gives three request timeouts in milliseconds.
  relayLimits.stallMs = o.requestTimeoutSeconds * 3000;
  relayLimits.resumeWaitMs = o.relayResumeWaitSeconds * 1000;

  // Declared before the list, the pool member and the pool, which are all built on it: locals are
  // destroyed in reverse order, so the client goes after them.
  std::unique_ptr<RedisClient> redis;
  std::unique_ptr<WaitingList> list;
  // Widened before multiplying, so that a long lifetime cannot overflow an int.
  const long long lifetimeMs = static_cast<long long>(o.entryTtlSeconds) * 1000;
  if (o.redis) {
    QString error;
    // Tried before any port is opened, so a wrong address fails the start instead of every later
    // request.
    if (!RedisClient::Ping(o.redis->host, o.redis->port, 2000, &error)) {
      return Fail(QStringLiteral("cannot reach Redis at %1:%2: %3").arg(o.redis->host).arg(o.redis->port).arg(error));
    }
    redis = std::make_unique<RedisClient>(o.redis->host, o.redis->port);
    list = std::make_unique<RedisWaitingList>(*redis, lifetimeMs);
  } else {
    list = std::make_unique<MemoryWaitingList>(lifetimeMs);
  }

  std::unique_ptr<RelayServer> relay;
  std::unique_ptr<RelayPoolMember> member;
  // Without a relay of its own the process leaves the port at 0, which LobbyService takes to mean
  // that there is none to fall back on.
  RelayAddress relayPublic;
  if (o.runRelay) {
    relay = std::make_unique<RelayServer>(relayLimits, LogLine);
    QString error;
    if (!relay->Listen(o.relayAddress, o.relayPort, &error)) {
      return Fail(
          QStringLiteral("cannot listen for the relay on %1: %2").arg(Where(o.relayAddress, o.relayPort), error));
    }
    // Has to follow Listen, because Port() gives the port actually in use. The configured public
    // address takes precedence, for a relay that players reach under another address than the one
    // it listens on.
    relayPublic = o.relayPublic ? RelayAddress{o.relayPublic->host, o.relayPublic->port}
                                : RelayAddress{AddressText(o.relayAddress), relay->Port()};
    if (redis) {
      RelayServer* r = relay.get();
      RelayPoolTiming timing;
      // The pool member is given the same wait for resuming players as the relay itself.
      timing.resumeWaitMs = relayLimits.resumeWaitMs;
      // The relay and its pool member call each other. The member reads the relay's counts through
      // the first callback and has it bridge to another relay through the second; the relay
      // reports its changes and looks up resume keys through the hooks set below.
      member = std::make_unique<RelayPoolMember>(
          *redis, relayPublic,
          [r] {
            return RelayPoolMember::State{r->ConnectionCount(), r->WaitingCount(), r->LongestWaitMs()};
          },
          [r](const RelayAddress& to) { r->Bridge(to.host, to.port); }, timing);
      RelayPoolMember* m = member.get();
      relay->OnChange([m](bool arrival) { arrival ? m->Arrived() : m->Changed(); });
      relay->SetResumeDirectory({.locate =
                                     [m](const QByteArray& key, ResumeDirectory::Located located) {
                                       m->LocateResume(
                                           key, [located = std::move(located)](std::optional<RelayAddress> elsewhere) {
                                             // An empty result is passed on as it is; an address
                                             // is converted to the type the relay expects.
                                             if (!elsewhere) return located(std::nullopt);
                                             located(ResumeDirectory::Elsewhere{elsewhere->host, elsewhere->port});
                                           });
                                     },
                                 .gone = [m](const QByteArray& key) { m->ResumeGone(key); }});
    }
  }

  std::unique_ptr<RedisRelayPool> pool;
  // Stays null in list mode or without Redis. In relay mode a null pool makes the lobby name this
  // process's own relay.
  if (redis && o.relayMode) pool = std::make_unique<RedisRelayPool>(*redis);
  LobbySettings settings;
  settings.relayMode = o.relayMode;
  settings.relayHost = relayPublic.host;
  settings.relayPort = relayPublic.port;
  settings.suggestedPort = o.suggestedPort;
  settings.newestVersion = o.newestVersion;
  settings.notice = o.notice;
  settings.noticeBlocking = o.noticeBlocking;
  // The lobby works on the list and the pool without owning them, so both are declared earlier and
  // outlive it.
  LobbyService lobby(settings, *list, pool.get());

  ServerMetrics metrics(MonotonicUs);
  const std::int64_t startedUs = metrics.Now();
  bool redisAnswered = true;  // at the start it did

  // The health check: the loop answers, and Redis does when there is one. Not counted
  // among the requests, nor are the figures' own: watching must not move what is watched.
  const auto health = [&redis, &redisAnswered](const HttpGetServer::Respond& respond) {
    // Without Redis, the fact that this code runs already shows that the event loop is alive.
    if (!redis) return respond(HttpReply{200, "ok\n"});
    // `respond` is captured by value, since the PING is answered after this function has returned.
    redis->Command({"PING"}, [&redisAnswered, respond](std::optional<RedisValue> pong) {
      redisAnswered = pong.has_value();
      respond(redisAnswered ? HttpReply{200, "ok\n"} : HttpReply{503, "redis unreachable\n"});
    });
  };

  std::unique_ptr<HttpGetServer> http;
  if (o.runHttp) {
    http = std::make_unique<HttpGetServer>(
        httpLimits,
        [&lobby, &metrics, &health](const HttpRequestHead& head, const QHostAddress& peer,
                                    const HttpGetServer::Respond& respond) {
          // Taken before the request is handed on, so that the measured time includes waiting for
          // the store or the pool.
          const std::int64_t started = metrics.Now();
          if (head.path == kHealthPath) return health(respond);
          if (head.path != kScriptPath) {
            // The log line leaves out the path that was asked for.
            LogLine(QStringLiteral("http %1 404").arg(AddressText(peer)));
            metrics.CountRequest(RequestKind::Other, RequestStatus::Refused, started);
            return respond(HttpReply{404, "Not Found"});
          }
          // The parsed query is a temporary that ends with this statement, although the answer may
          // come much later. The callback therefore keeps its own copies of the peer and of
          // `respond`.
          lobby.Answer(LobbyQuery::Parse(head.query), peer,
                       [peer, respond, &metrics, started](const LobbyAnswer& answer) {
                         LogLine(QStringLiteral("http %1 %2").arg(AddressText(peer), answer.summary));
                         metrics.CountRequest(answer.kind, answer.status, started);
                         // Lobby refusals are sent with status 200 too: the game reads the body,
                         // and only the counts carry the refusal.
                         respond(HttpReply{200, answer.body});
                       });
        },
        LogLine);
    // These requests never reached the handler and have no start time; passing the current time
    // gives them a duration near zero.
    http->OnRefused(
        [&metrics](int) { metrics.CountRequest(RequestKind::Malformed, RequestStatus::Refused, metrics.Now()); });
    QString error;
    if (!http->Listen(o.listenAddress, o.listenPort, &error)) {
      return Fail(QStringLiteral("cannot listen for HTTP on %1: %2").arg(Where(o.listenAddress, o.listenPort), error));
    }
  }

  // The figures: what this process's own parts hold, and from Redis the shared list's
  // size and whether it answers. Read at the end, so a failed check counts in them.
  const auto gather = [&](std::function<void(MetricsSnapshot)> then) {
    // Steps run in the order PING, list count, finish, and any of them may end after gather has
    // returned. They therefore share the snapshot through a pointer.
    auto snapshot = std::make_shared<MetricsSnapshot>();
    // `snapshot` and `then` are copied in; what is captured by reference belongs to main and is
    // still there when the callbacks run.
    const auto finish = [&, snapshot, then] {
      MetricsSnapshot& s = *snapshot;
      if (relay) {
        const RelayServer::Totals& t = relay->Counted();
        s.relay = MetricsSnapshot::Relay{relay->WaitingCount(),   relay->PairCount(), t.pairsMade, t.resumes, t.bridges,
                                         relay->ConnectionCount()};
      }
      if (http) {
        s.httpRunning = true;
        s.httpConnections = http->ConnectionCount();
      }
      if (redis) s.redisErrors = redis->Failures();
      // Microseconds to seconds.
      s.uptimeSeconds = static_cast<double>(metrics.Now() - startedUs) / 1e6;
      then(s);
    };
    const auto count = [&, snapshot, finish] {
      // Without the HTTP part this process does not serve the list, so its size stays unset
      // instead of being shown as zero.
      if (!http) return finish();
      list->Count([snapshot, finish](std::optional<long long> n) {
        snapshot->listWaiting = n;
        finish();
      });
    };
    // Reachability also stays unset here, which keeps "no Redis" apart from "Redis does not
    // answer".
    if (!redis) return count();
    redis->Command({"PING"}, [&redisAnswered, snapshot, count](std::optional<RedisValue> pong) {
      redisAnswered = pong.has_value();
      snapshot->redisReachable = redisAnswered;
      count();
    });
  };

  // Text for the status page, built once after the listeners are up, because the ports in use are
  // known only then. Each later part adds "; " only when something stands before it.
  QString instance;
  if (http) instance += QStringLiteral("HTTP em %1").arg(Where(o.listenAddress, http->Port()));
  if (relay) {
    instance += (instance.isEmpty() ? QString() : QStringLiteral("; ")) +
                QStringLiteral("relay em %1:%2").arg(relayPublic.host).arg(relayPublic.port);
  }
  if (o.redis) {
    instance += (instance.isEmpty() ? QString() : QStringLiteral("; ")) +
                QStringLiteral("Redis em %1:%2").arg(o.redis->host).arg(o.redis->port);
  }

  std::unique_ptr<HttpGetServer> figures;
  if (o.metricsAddress) {
    // A server of its own, so the figures can be kept on another address than the lobby. OnRefused
    // is not set on it, so its refused requests do not enter the counts.
    figures = std::make_unique<HttpGetServer>(
        httpLimits,
        [&metrics, &health, &gather, &instance](const HttpRequestHead& head, const QHostAddress& peer,
                                                const HttpGetServer::Respond& respond) {
          // Offered here as well, so that a process without the lobby's HTTP part can be checked
          // too.
          if (head.path == kHealthPath) return health(respond);
          if (head.path == kMetricsPath) {
            return gather([&metrics, respond](const MetricsSnapshot& s) {
              respond(HttpReply{200, metrics.Exposition(s), kMetricsType});
            });
          }
          if (head.path == kStatusPath) {
            return gather([&metrics, &instance, respond](const MetricsSnapshot& s) {
              respond(HttpReply{200, metrics.StatusPage(s, instance), kPageType});
            });
          }
          // Logged but not counted, unlike an unknown path on the lobby's server.
          LogLine(QStringLiteral("metrics %1 404").arg(AddressText(peer)));
          respond(HttpReply{404, "Not Found"});
        },
        LogLine);
    QString error;
    if (!figures->Listen(*o.metricsAddress, o.metricsPort, &error)) {
      return Fail(
          QStringLiteral("cannot listen for metrics on %1: %2").arg(Where(*o.metricsAddress, o.metricsPort), error));
    }
  }

  QTimer housekeeping;
  QObject::connect(&housekeeping, &QTimer::timeout, [&list] { list->Maintain(); });
  // Only the lobby's HTTP part uses the list, so a process running just the relay leaves the
  // upkeep alone.
  if (http) housekeeping.start(list->MaintainIntervalMs());

  // Has to come before the handlers are installed: a signal arriving earlier would make OnSignal
  // write to descriptor -1.
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return Fail(QStringLiteral("cannot set up signals"));
  QSocketNotifier stopNotifier(signalPipe[0], QSocketNotifier::Read);
  // Runs on the event loop, where quitting is allowed, unlike in the signal handler itself.
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // System calls interrupted by the signal are resumed instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Writing to a connection the peer has closed then returns an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  if (http) LogLine(QStringLiteral("http listening on %1").arg(Where(o.listenAddress, http->Port())));
  if (relay) LogLine(QStringLiteral("relay listening on %1").arg(Where(o.relayAddress, relay->Port())));
  if (figures) LogLine(QStringLiteral("metrics listening on %1").arg(Where(*o.metricsAddress, figures->Port())));
  if (member) {
    LogLine(QStringLiteral("relay in the pool as %1:%2").arg(relayPublic.host).arg(relayPublic.port));
  }
  // The last line of the start: tests and scripts wait for it.
  LogLine(QStringLiteral("mode %1, store %2, entries live %3 s")
              .arg(o.relayMode ? (o.runRelay ? QStringLiteral("relay") : QStringLiteral("relay (pool only)"))
                               : QStringLiteral("list"),
                   o.redis ? QStringLiteral("redis://%1:%2").arg(o.redis->host).arg(o.redis->port)
                           : QStringLiteral("memory"))
              .arg(o.entryTtlSeconds));

  // The service manager learns that the start is done, and, with a watchdog, hears from
  // the event loop itself: a loop that hangs stops the pings and gets the service restarted.
  const ServiceNotifier notifier = ServiceNotifier::FromEnvironment(QProcessEnvironment::systemEnvironment(), getpid());
  QTimer watchdog;
  if (notifier.WatchdogUs() > 0) {
    QObject::connect(&watchdog, &QTimer::timeout, [&notifier] { notifier.Send("WATCHDOG=1"); });
    // At least 1 ms, since a timer with interval 0 would fire on every turn of the loop.
    watchdog.start(std::max(1, notifier.PingIntervalMs()));
  }
  // Sent only now that every listener is open and the signals are set up; each failure above
  // returned earlier.
  notifier.Send("READY=1");
  const int code = app.exec();
  notifier.Send("STOPPING=1");

  if (member) {
    // New players should not be sent here meanwhile; the wait is bounded by the client's.
    relay.reset();
    // The main loop has already ended, so a local one delivers the events that Leave waits for.
    QEventLoop leaving;
    member->Leave([&leaving] { leaving.quit(); });
    leaving.exec();
  }
  LogLine(QStringLiteral("stopped"));
  // quit() ends the main loop with 0, so a stop by signal counts as a success.
  return code;
}
