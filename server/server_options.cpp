/*
 * Turns the command line into a ServerOptions, or into one error text with no options at all. A
 * single table of options feeds both the parser and the usage text. ParseServerOptions lets Qt
 * split the arguments, checks each given value, and then checks the combinations, which need the
 * mode, store and addresses already settled. The first fault ends the work, and an option not
 * given keeps the default from ServerOptions. Nothing is printed and the process is not ended
 * here.
 */
#include "server_options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace tabulim::server {
namespace {

// The defaults quoted in the descriptions are only text. The real ones are the initialisers in
// ServerOptions, so change both together.
struct OptionSpec {
  const char* name;
  const char* valueName;  // nullptr for a flag
  const char* description;
};

constexpr OptionSpec kOptions[] = {
    {"listen", "ADDR:PORT", "HTTP address and port (default 127.0.0.1:8080)."},
    {"relay-listen", "ADDR:PORT", "Relay address and port (default 127.0.0.1:8081)."},
    {"mode", "list|relay", "Answer the mode request with the relay, or keep a waiting list (default relay)."},
    {"relay-public", "HOST:PORT", "Relay address given to players (default: the relay's listening address)."},
    {"suggested-port", "N", "Port suggested to players for listening (default 2001)."},
    {"newest-version", "X.Y.Z", "Newest game version; older games offer the update."},
    {"notice", "TEXT", "Notice shown at check-in; \";\" breaks lines."},
    {"notice-blocking", nullptr, "The notice also ends the player's search."},
    {"no-relay", nullptr, "Only the HTTP part; the mode reply names relays of the pool (needs --store redis://)."},
    {"relay-only", nullptr, "Only the relay, registered in the pool (needs --store redis://)."},
    {"entry-ttl", "SECONDS", "Lifetime of a waiting player's entry without refresh (default 600)."},
    {"store", "memory|redis://HOST:PORT", "Where the waiting list is kept (default memory)."},
    {"request-timeout", "SECONDS", "Time for an HTTP request, a relay nick or a wait answer (default 10)."},
    {"relay-idle", "SECONDS", "A relayed pair silent this long is closed (default 1800)."},
    {"relay-probe", "SECONDS", "Interval of the relay's check of a waiting player, 0 for none (default 30)."},
    {"metrics-listen", "ADDR:PORT",
     "Serve /metrics (Prometheus), /status and /healthz on this address and port (default: not served)."},
    {"relay-resume-wait", "SECONDS",
     "How long a game coming back with its resume token waits for the other side (default 120)."},
};

// The pattern refuses signs, blanks and empty text before any conversion, and five digits cannot
// overflow a uint. 99999 passes the pattern but fails the range test. Zero is for listening, where
// the system then picks a free port.
std::optional<quint16> ParsePort(const QString& text, bool allowZero) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  const uint port = text.toUInt();
  if (port > 65535 || (port == 0 && !allowZero)) return std::nullopt;
  return static_cast<quint16>(port);
}

// "HOST:PORT", an IPv6 host in brackets.
std::optional<HostPort> SplitHostPort(const QString& text, bool allowZeroPort) {
  // The last colon is the separator, so "[::1]:8080" splits into "[::1]" and 8080, and the
  // brackets are then removed. An index of 0 or below means an empty host or no colon. "[]:80" is
  // caught later, when the host is empty without its brackets.
  const qsizetype colon = text.lastIndexOf(':');
  if (colon <= 0) return std::nullopt;
  QString host = text.first(colon);
  if (host.startsWith('[') && host.endsWith(']')) host = host.sliced(1, host.size() - 2);
  const auto port = ParsePort(text.sliced(colon + 1), allowZeroPort);
  if (host.isEmpty() || !port) return std::nullopt;
  return HostPort{host, *port};
}

// Both bounds are inclusive; empty, non-numeric or overflowing text clears ok and is refused.
std::optional<int> ParseSeconds(const QString& text, int min, int max) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < min || value > max) return std::nullopt;
  return value;
}

QCommandLineParser& SetUp(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QStringLiteral("Tabulim matchmaking server: the lobby's HTTP script /html/listarusuarios.php and the relay."));
  // Makes -mode mean --mode instead of a cluster of one-letter options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addHelpOption();
  for (const OptionSpec& o : kOptions) {
    if (o.valueName) {
      parser.addOption(QCommandLineOption(QString::fromLatin1(o.name), QString::fromUtf8(o.description),
                                          QString::fromLatin1(o.valueName)));
    } else {
      parser.addOption(QCommandLineOption(QString::fromLatin1(o.name), QString::fromUtf8(o.description)));
    }
  }
  return parser;
}

}  // namespace

QString ServerUsage() {
  QCommandLineParser parser;
  // Keeps the help from its first newline on, so the replaced first line still ends properly.
  QString text = SetUp(parser).helpText();
  // The first line names the program by the path it was started with.
  return QStringLiteral("Usage: tabulim-server [options]") + text.sliced(text.indexOf('\n'));
}

ParsedOptions ParseServerOptions(const QStringList& arguments) {
  QCommandLineParser parser;
  SetUp(parser);
  // parse() reports errors to the caller, where process() would print them and exit. It skips the
  // first argument as the program name, so one is put in front.
  if (!parser.parse(QStringList{QStringLiteral("tabulim-server")} + arguments)) return {{}, parser.errorText()};
  if (!parser.positionalArguments().isEmpty()) {
    return {{}, QStringLiteral("unexpected argument: ") + parser.positionalArguments().first()};
  }
  ServerOptions o;
  o.help = parser.isSet(QStringLiteral("help"));
  // For an option given more than once, Qt returns the last value.
  const auto value = [&](const char* name) { return parser.value(QString::fromLatin1(name)); };
  const auto isSet = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
  // The empty braces leave options unset, which marks the failure. Both texts go into one arg
  // call, so a %2 typed by the user is not taken as a placeholder.
  const auto bad = [](const char* name, const QString& text) {
    return ParsedOptions{{}, QStringLiteral("bad value for --%1: %2").arg(QLatin1String(name), text)};
  };

  for (const char* name : {"listen", "relay-listen", "metrics-listen"}) {
    if (!isSet(name)) continue;
    // setAddress takes only literal IP addresses and looks up no names, so "localhost:8080" is
    // refused.
    const auto hp = SplitHostPort(value(name), true);
    QHostAddress address;
    if (!hp || !address.setAddress(hp->host)) return bad(name, value(name));
    if (QLatin1String(name) == QLatin1String("listen")) {
      o.listenAddress = address;
      o.listenPort = hp->port;
    } else if (QLatin1String(name) == QLatin1String("metrics-listen")) {
      o.metricsAddress = address;
      o.metricsPort = hp->port;
    } else {
      o.relayAddress = address;
      o.relayPort = hp->port;
    }
  }
  if (isSet("mode")) {
    if (value("mode") == u"relay") o.relayMode = true;
    else if (value("mode") == u"list") o.relayMode = false;
    else return bad("mode", value("mode"));
  }
  if (isSet("relay-public")) {
    // Unlike a listening address this may be a host name, but port 0 is refused because players
    // must dial it. The pattern admits colons for IPv6, whose brackets are already gone.
    const auto hp = SplitHostPort(value("relay-public"), false);
    static const QRegularExpression hostChars(QStringLiteral("^[A-Za-z0-9.:-]+$"));
    if (!hp || !hostChars.match(hp->host).hasMatch()) return bad("relay-public", value("relay-public"));
    o.relayPublic = hp;
  }
  if (isSet("suggested-port")) {
    const auto port = ParsePort(value("suggested-port"), false);
    if (!port) return bad("suggested-port", value("suggested-port"));
    o.suggestedPort = *port;
  }
  if (isSet("newest-version")) {
    static const QRegularExpression version(QStringLiteral("^[0-9]{1,4}\\.[0-9]{1,4}\\.[0-9]{1,4}$"));
    if (!version.match(value("newest-version")).hasMatch()) return bad("newest-version", value("newest-version"));
    o.newestVersion = value("newest-version");
  }
  if (isSet("notice")) {
    // "**" would cut the reply's fields; line breaks are written as ";" there.
    QString notice = value("notice");
    // CRLF goes first, so "a\r\nb" becomes "a;b"; the other order would leave a stray \r. Refusing
    // an empty notice lets the check below read an empty o.notice as not given.
    notice.replace(QStringLiteral("\r\n"), QStringLiteral(";")).replace('\n', ';');
    if (notice.contains(QStringLiteral("**")) || notice.isEmpty()) return bad("notice", value("notice"));
    o.notice = notice;
  }
  o.noticeBlocking = isSet("notice-blocking");
  if (o.noticeBlocking && o.notice.isEmpty()) {
    return {{}, QStringLiteral("--notice-blocking needs --notice")};
  }
  // Ties each option to its field in o and its inclusive range. Only relay-probe may be 0, which
  // turns the check off.
  struct Seconds {
    const char* name;
    int* target;
    int min;
    int max;
  };
  for (const Seconds& s :
       {Seconds{"entry-ttl", &o.entryTtlSeconds, 1, 86400},
        Seconds{"request-timeout", &o.requestTimeoutSeconds, 1, 3600},
        Seconds{"relay-idle", &o.relayIdleSeconds, 1, 86400}, Seconds{"relay-probe", &o.relayProbeSeconds, 0, 86400},
        Seconds{"relay-resume-wait", &o.relayResumeWaitSeconds, 1, 3600}}) {
    if (!isSet(s.name)) continue;
    const auto seconds = ParseSeconds(value(s.name), s.min, s.max);
    if (!seconds) return bad(s.name, value(s.name));
    *s.target = *seconds;
  }
  if (isSet("store")) {
    const QString store = value("store");
    if (store != u"memory") {
      if (!store.startsWith(QStringLiteral("redis://"))) return bad("store", store);
      const auto hp = SplitHostPort(store.sliced(8), false);
      if (!hp) return bad("store", store);
      o.redis = hp;
    }
  }
  // List mode never runs a relay, whatever the other flags say.
  o.runRelay = o.relayMode && !isSet("no-relay");
  o.runHttp = !isSet("relay-only");
  if (isSet("no-relay") && isSet("relay-only"))
    return {{}, QStringLiteral("--no-relay and --relay-only exclude each other")};
  if (isSet("relay-only") && !o.relayMode) return {{}, QStringLiteral("--relay-only needs --mode relay")};
  // Without Redis there is no pool: the relay must be in this process.
  if ((isSet("no-relay") && o.relayMode) || isSet("relay-only")) {
    // With --mode list, --no-relay gets here without needing Redis, as no relay would run anyway.
    if (!o.redis) return {{}, QStringLiteral("--no-relay and --relay-only need --store redis://HOST:PORT")};
  }
  const bool relayOnAll = o.relayAddress == QHostAddress(QHostAddress::AnyIPv4) ||
                          o.relayAddress == QHostAddress(QHostAddress::AnyIPv6) ||
                          o.relayAddress == QHostAddress(QHostAddress::Any);
  // A wildcard address is good for listening but cannot be dialled. A process that runs no relay
  // skips this check.
  if (o.runRelay && relayOnAll && !o.relayPublic) {
    return {{}, QStringLiteral("--relay-listen on every address needs --relay-public, the address players dial")};
  }
  return {o, {}};
}

}  // namespace tabulim::server
