#pragma once
// The command line of tabulim-server.

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace tabulim::server {

struct HostPort {
  QString host;
  quint16 port = 0;
};

struct ServerOptions {
  QHostAddress listenAddress{QHostAddress::LocalHost};
  quint16 listenPort = 8080;
  QHostAddress relayAddress{QHostAddress::LocalHost};
  quint16 relayPort = 8081;
  bool relayMode = true;
  // Which parts run here; with Redis, relays of every process form one pool.
  bool runHttp = true;
  bool runRelay = true;
  std::optional<HostPort> relayPublic;  // what the mode reply names; default: where the relay listens
  quint16 suggestedPort = 2001;
  QString newestVersion;
  QString notice;
  bool noticeBlocking = false;
  int entryTtlSeconds = 600;
  std::optional<HostPort> redis;  // none: the list is kept in memory
  int requestTimeoutSeconds = 10;
  int relayIdleSeconds = 1800;
  int relayProbeSeconds = 30;
  int relayResumeWaitSeconds = 120;
  // Where /metrics and /status are served, on a listener of their own; none: not served.
  std::optional<QHostAddress> metricsAddress;
  quint16 metricsPort = 0;
  bool help = false;
};

struct ParsedOptions {
  std::optional<ServerOptions> options;
  QString error;  // why the arguments were refused, when options is empty
};

// `arguments` without the program name.
ParsedOptions ParseServerOptions(const QStringList& arguments);
QString ServerUsage();

}  // namespace tabulim::server
