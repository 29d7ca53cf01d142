// tabulim-server: the lobby's HTTP script and the relay in one process.

#include "http_get_server.h"
#include "lobby_service.h"
#include "memory_waiting_list.h"
#include "redis_waiting_list.h"
#include "relay_server.h"
#include "server_log.h"
#include "server_options.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tabulim::server;

namespace {

constexpr int kBadSetup = 2;
const QByteArray kScriptPath = "/html/listarusuarios.php";

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
}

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
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

QString Where(const QHostAddress& address, quint16 port) {
  const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + address.toString() + ']'
                                                                            : address.toString();
  return host + ':' + QString::number(port);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const ParsedOptions parsed = ParseServerOptions(app.arguments().mid(1));
  if (!parsed.options) return Fail(parsed.error + QStringLiteral("\n(see --help)"));
  const ServerOptions& o = *parsed.options;
  if (o.help) {
    std::fputs(ServerUsage().toLocal8Bit().constData(), stdout);
    return 0;
  }

  // Relay connections get most descriptors; HTTP ones are short-lived and fewer.
  const long long descriptors = static_cast<long long>(RaiseDescriptorLimit());
  const long long spare = std::max(64LL, descriptors - 128);
  HttpServerLimits httpLimits;
  httpLimits.maxConnections = static_cast<int>(std::min<long long>(httpLimits.maxConnections, spare / 4));
  httpLimits.requestTimeoutMs = o.requestTimeoutSeconds * 1000;
  RelayLimits relayLimits;
  relayLimits.maxConnections = static_cast<int>(std::min<long long>(relayLimits.maxConnections, spare * 3 / 4));
  relayLimits.nickTimeoutMs = o.requestTimeoutSeconds * 1000;
  relayLimits.probeAnswerMs = o.requestTimeoutSeconds * 1000;
  relayLimits.probeIntervalMs = o.relayProbeSeconds * 1000;
  relayLimits.pairIdleMs = o.relayIdleSeconds * 1000;
  relayLimits.stallMs = o.requestTimeoutSeconds * 3000;

  std::unique_ptr<WaitingList> list;
  const long long lifetimeMs = static_cast<long long>(o.entryTtlSeconds) * 1000;
  if (o.redis) {
    auto redis = std::make_unique<RedisWaitingList>(o.redis->host, o.redis->port, lifetimeMs);
    QString error;
    if (!redis->Connect(&error)) {
      return Fail(QStringLiteral("cannot reach Redis at %1:%2: %3").arg(o.redis->host).arg(o.redis->port).arg(error));
    }
    list = std::move(redis);
  } else {
    list = std::make_unique<MemoryWaitingList>(lifetimeMs);
  }

  std::unique_ptr<RelayServer> relay;
  quint16 relayPort = o.relayPort;
  if (o.relayMode) {
    relay = std::make_unique<RelayServer>(relayLimits, LogLine);
    QString error;
    if (!relay->Listen(o.relayAddress, o.relayPort, &error)) {
      return Fail(QStringLiteral("cannot listen for the relay on %1: %2").arg(Where(o.relayAddress, o.relayPort), error));
    }
    relayPort = relay->Port();
  }

  LobbySettings settings;
  settings.relayMode = o.relayMode;
  settings.relayHost = o.relayPublic ? o.relayPublic->host : AddressText(o.relayAddress);
  settings.relayPort = o.relayPublic ? o.relayPublic->port : relayPort;
  settings.suggestedPort = o.suggestedPort;
  settings.newestVersion = o.newestVersion;
  settings.notice = o.notice;
  settings.noticeBlocking = o.noticeBlocking;
  LobbyService lobby(settings, *list);

  HttpGetServer http(
      httpLimits,
      [&lobby](const HttpRequestHead& head, const QHostAddress& peer) {
        if (head.path != kScriptPath) {
          LogLine(QStringLiteral("http %1 404").arg(AddressText(peer)));
          return HttpReply{404, "Not Found"};
        }
        const LobbyAnswer answer = lobby.Answer(LobbyQuery::Parse(head.query), peer);
        LogLine(QStringLiteral("http %1 %2").arg(AddressText(peer), answer.summary));
        return HttpReply{200, answer.body};
      },
      LogLine);
  QString error;
  if (!http.Listen(o.listenAddress, o.listenPort, &error)) {
    return Fail(QStringLiteral("cannot listen for HTTP on %1: %2").arg(Where(o.listenAddress, o.listenPort), error));
  }

  QTimer housekeeping;
  QObject::connect(&housekeeping, &QTimer::timeout, [&list] { list->Maintain(); });
  housekeeping.start(1000);

  if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return Fail(QStringLiteral("cannot set up signals"));
  QSocketNotifier stopNotifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  LogLine(QStringLiteral("http listening on %1").arg(Where(o.listenAddress, http.Port())));
  if (relay) LogLine(QStringLiteral("relay listening on %1").arg(Where(o.relayAddress, relay->Port())));
  LogLine(QStringLiteral("mode %1, store %2, entries live %3 s")
              .arg(o.relayMode ? QStringLiteral("relay") : QStringLiteral("list"),
                   o.redis ? QStringLiteral("redis://%1:%2").arg(o.redis->host).arg(o.redis->port)
                           : QStringLiteral("memory"))
              .arg(o.entryTtlSeconds));
  const int code = app.exec();
  LogLine(QStringLiteral("stopped"));
  return code;
}
