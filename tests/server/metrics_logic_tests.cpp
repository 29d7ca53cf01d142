// The operator's figures without sockets: the exposition on a driven clock, the status
// page, the lobby's answers counted by kind and outcome, and the service manager's
// datagrams.

#include "lobby_service.h"
#include "memory_waiting_list.h"
#include "server_metrics.h"
#include "service_notifier.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tabulim::server {
namespace {

// Sample ("name{labels}") to value; fails the test on a sample of a family without its
// HELP and TYPE lines before it, a counter not named _total, or buckets that go down.
std::map<QByteArray, QByteArray> ReadExposition(const QByteArray& text) {
  std::map<QByteArray, QByteArray> samples;
  std::map<QByteArray, QByteArray> types;
  std::set<QByteArray> helped;
  // Starts below zero so that a first bucket of 0 passes. It goes back to -1 at each TYPE line, as
  // the counts of a new family start afresh.
  double lastBucket = -1;
  for (const QByteArray& line : text.split('\n')) {
    if (line.isEmpty()) continue;
    // Splitting at spaces gives # HELP name text, so the name is word 2 and a TYPE line's type is
    // word 3.
    const QList<QByteArray> words = line.split(' ');
    if (line.startsWith("# HELP ")) {
      EXPECT_GE(words.size(), 4) << "a HELP without text: " << line.constData();
      helped.insert(words[2]);
      continue;
    }
    if (line.startsWith("# TYPE ")) {
      EXPECT_TRUE(helped.contains(words[2])) << "TYPE before HELP: " << line.constData();
      types[words[2]] = words[3];
      if (words[3] == "counter") {
        EXPECT_TRUE(words[2].endsWith("_total")) << line.constData();
      }
      lastBucket = -1;
      continue;
    }
    // A sample is exactly a name and a value, which holds only while label values contain no
    // spaces.
    EXPECT_EQ(words.size(), 2) << line.constData();
    const QByteArray sample = words[0];
    QByteArray family = sample.left(sample.indexOf('{') < 0 ? sample.size() : sample.indexOf('{'));
    // A histogram declares its TYPE once, for the bare name, but writes samples with these
    // suffixes. The suffix is cut only if the full name has no TYPE of its own, so a family whose
    // real name ends in _count stays whole.
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
      if (!types.contains(family) && family.endsWith(suffix)) family.chop(qsizetype(qstrlen(suffix)));
    }
    EXPECT_TRUE(types.contains(family)) << "a sample without its TYPE: " << line.constData();
    if (sample.contains("_bucket{")) {
      const double count = words[1].toDouble();
      EXPECT_GE(count, lastBucket) << "buckets must be cumulative: " << line.constData();
      lastBucket = count;
    }
    // A map would silently keep just the last of two equal samples, so a repeat is caught before
    // it is stored.
    EXPECT_FALSE(samples.contains(sample)) << "twice: " << sample.constData();
    samples[sample] = words.value(1);
  }
  return samples;
}

// Gives the key under which ReadExposition stores a request counter; the label order has to match
// the exposition's, because keys are compared as plain text.
QByteArray Requests(const char* kind, const char* status) {
  return QByteArray(metric::kRequests) + "{kind=\"" + kind + "\",status=\"" + status + "\"}";
}

TEST(ServerMetrics, ExpositionCountsEachRequestOnceAndItsTimeInItsBucket) {
  // Microseconds, moved by hand. ServerMetrics reads it through the reference, so each request
  // takes exactly the time the table gives.
  std::int64_t nowUs = 1'000'000;
  ServerMetrics m([&] { return nowUs; });
  // A bucket's bound is its own: a reply at exactly 1 ms is within 0.001.
  struct Case {
    RequestKind kind;
    RequestStatus status;
    std::int64_t tookUs;
  };
  // The times sit on or just past a bound: 1000 and 1001 µs around 0.001 s, and 10'000'000 and
  // 10'000'001 µs around 10 s.
  const Case cases[] = {
      {RequestKind::Mode, RequestStatus::Ok, 0},
      {RequestKind::Mode, RequestStatus::Ok, 1000},
      {RequestKind::Add, RequestStatus::Unavailable, 1001},
      {RequestKind::CheckIn, RequestStatus::Refused, 250'000},
      {RequestKind::Malformed, RequestStatus::Refused, 10'000'000},
      {RequestKind::Other, RequestStatus::Refused, 10'000'001},
  };
  for (const Case& c : cases) {
    // The start is taken from the metrics' own clock before time moves on, and CountRequest works
    // out the duration from it.
    const std::int64_t started = m.Now();
    nowUs += c.tookUs;
    m.CountRequest(c.kind, c.status, started);
  }
  MetricsSnapshot s;
  // The six numbers differ from each other, so two relay figures swapped in the exposition would
  // show up below.
  s.relay = MetricsSnapshot::Relay{3, 2, 7, 1, 4, 9};
  s.listWaiting = 12;
  s.redisErrors = 5;
  s.redisReachable = false;
  s.httpRunning = true;
  s.httpConnections = 6;
  // The fraction is dropped, not rounded: 42.9 is written as 42.
  s.uptimeSeconds = 42.9;
  const auto samples = ReadExposition(m.Exposition(s));

  EXPECT_EQ(samples.at(Requests("mode", "ok")), "2");
  EXPECT_EQ(samples.at(Requests("add", "unavailable")), "1");
  EXPECT_EQ(samples.at(Requests("check-in", "refused")), "1");
  EXPECT_EQ(samples.at(Requests("malformed", "refused")), "1");
  EXPECT_EQ(samples.at(Requests("other", "refused")), "1");
  int zeros = 0;
  for (const auto& [name, value] : samples) zeros += name.startsWith(metric::kRequests) && value == "0";
  // Six requests fall on five pairs, as Mode and Ok came twice. Writing the untouched pairs as 0
  // lets a reader see a counter rise from its first event.
  EXPECT_EQ(zeros, kRequestKinds * kRequestStatuses - 5) << "every kind and outcome is written, from 0";

  const QByteArray bucket = QByteArray(metric::kLatency) + "_bucket{le=\"";
  // Buckets are cumulative. 0 and 1000 µs give 2 at 0.001, 1001 µs makes it 3 at 0.0025, exactly
  // 250 ms makes it 4 at 0.25, and exactly 10 s makes it 5 at 10. The request one microsecond
  // longer is found only in +Inf, which must equal the count of 6.
  const std::pair<const char*, const char*> buckets[] = {{"0.001", "2"}, {"0.0025", "3"}, {"0.1", "3"}, {"0.25", "4"},
                                                         {"5", "4"},     {"10", "5"},     {"+Inf", "6"}};
  for (const auto& [le, count] : buckets) EXPECT_EQ(samples.at(bucket + le + "\"}"), count) << le;
  EXPECT_EQ(samples.at(QByteArray(metric::kLatency) + "_count"), "6");
  // 0 + 1000 + 1001 + 250000 + 10000000 + 10000001 = 20252002 µs. The value is compared as text,
  // so the sum must keep whole microseconds.
  EXPECT_EQ(samples.at(QByteArray(metric::kLatency) + "_sum"), "20.252002");

  const std::pair<const char*, const char*> figures[] = {
      {metric::kRelayWaiting, "3"}, {metric::kRelayGames, "2"},      {metric::kRelayPairs, "7"},
      {metric::kRelayResumes, "1"}, {metric::kRelayBridges, "4"},    {metric::kRelayConnections, "9"},
      {metric::kListWaiting, "12"}, {metric::kHttpConnections, "6"}, {metric::kRedisErrors, "5"},
      {metric::kRedisUp, "0"},      {metric::kUptime, "42"}};
  // A missing sample makes at() throw, which fails the test just as a wrong value does.
  for (const auto& [name, value] : figures) EXPECT_EQ(samples.at(name), value) << name;
}

// A default snapshot stands for a process with no relay, list, store or HTTP server. Their
// families must be absent altogether, since a 0 would read as a part that runs and is idle.
TEST(ServerMetrics, LeavesOutWhatTheProcessDoesNotRun) {
  ServerMetrics m([] { return std::int64_t{0}; });
  const QByteArray text = m.Exposition(MetricsSnapshot{});
  // Called only for the checks it makes on the way.
  ReadExposition(text);
  for (const char* absent : {metric::kRelayWaiting, metric::kListWaiting, metric::kRedisErrors, metric::kRedisUp,
                             metric::kHttpConnections}) {
    EXPECT_FALSE(text.contains(absent)) << absent;
  }
  // The latency histogram belongs to the metrics object itself, so it is written even before the
  // first request.
  EXPECT_TRUE(text.contains(QByteArray(metric::kLatency) + "_count 0"));
}

// The page's figures, as "name{kind,status}" to value, read from its data attributes.
std::map<QByteArray, QByteArray> PageFigures(const QByteArray& page) {
  std::map<QByteArray, QByteArray> figures;
  // The groups are the metric, its optional kind and status, and the digits of data-value. The
  // visible text must follow but isn't kept, so its formatting may change freely.
  static const QRegularExpression cell(QStringLiteral(
      R"re(data-metric="([a-z_]+)"(?: data-kind="([a-z-]+)" data-status="([a-z]+)")? data-value="(\d+)">([^<]*)<)re"));
  for (auto it = cell.globalMatch(QString::fromUtf8(page)); it.hasNext();) {
    const auto m = it.next();
    QByteArray name = m.captured(1).toUtf8();
    // Rebuilds the label form used by the exposition, so that figures from both sources share
    // their keys.
    if (!m.captured(2).isEmpty())
      name += "{kind=\"" + m.captured(2).toUtf8() + "\",status=\"" + m.captured(3).toUtf8() + "\"}";
    figures[name] = m.captured(4).toUtf8();
  }
  return figures;
}

TEST(ServerMetrics, StatusPageShowsTheExpositionsFiguresAndEscapesWhatCameFromOutside) {
  ServerMetrics m([] { return std::int64_t{0}; });
  m.CountRequest(RequestKind::List, RequestStatus::Ok, 0);
  m.CountRequest(RequestKind::Leave, RequestStatus::Refused, 0);
  // No uptime or HTTP state is set here; the page and the exposition are given this same snapshot.
  MetricsSnapshot s;
  s.relay = MetricsSnapshot::Relay{1, 2, 3, 4, 5, 6};
  s.listWaiting = 7;
  s.redisErrors = 8;
  s.redisReachable = true;
  const QByteArray page = m.StatusPage(s, QStringLiteral("relay em <script>alert(\"x\")</script> & co"));
  // Looks for the opening tag anywhere on the page, so it covers the text passed in as well as the
  // page's own markup.
  EXPECT_FALSE(page.contains("<script")) << "no script, ours or another's";
  EXPECT_TRUE(page.contains("relay em &lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; co"));
  EXPECT_TRUE(page.contains("<html lang=\"pt-BR\">"));
  EXPECT_TRUE(page.contains("default-src 'none'"));

  const auto samples = ReadExposition(m.Exposition(s));
  const auto figures = PageFigures(page);
  // The sum comes to one figure for each kind and outcome plus 10. Figures are keyed by name, so
  // one shown twice on the page counts once.
  EXPECT_EQ(figures.size(), 7 + 1 + 1 + 1 + std::size_t(kRequestKinds * kRequestStatuses) - 1 + 1)
      << "every figure is on the page";
  // The page and the exposition are built separately from the same state; a name known only to the
  // page makes at() throw.
  for (const auto& [name, value] : figures) EXPECT_EQ(samples.at(name), value) << name.constData();
}

// A store that cannot be reached.
class UnreachableList : public WaitingList {
 public:
  void Put(const QString&, const WaitingPlayer&, Done done) override { done(false); }
  void Touch(const QString&, Done done) override { done(false); }
  // Remove can be called without a callback, so it is tested before use.
  void Remove(const QString&, Done done) override {
    if (done) done(false);
  }
  // nullopt says the store could not answer, which the service must tell apart from an empty list,
  // where nobody is waiting.
  void Others(const QString&, int, Found found) override { found(std::nullopt); }
  void Count(Counted counted) override { counted(std::nullopt); }
};

class NoRelay : public RelayChooser {
 public:
  // Answers at once that there is no relay to give, so the service has to finish the request
  // itself.
  void Choose(const QString&, Chosen chosen) override { chosen(std::nullopt); }
};

TEST(LobbyService, TellsWhatEachAnswerWasAskedAndHowItWent) {
  MemoryWaitingList memory(60'000, [] { return std::int64_t{0}; });
  UnreachableList unreachable;
  NoRelay noRelay;
  LobbySettings alone;  // a pool without relays, and none here
  // With no relay of its own to fall back on, a mode request has to end as Unavailable once the
  // pool has none either.
  alone.relayPort = 0;
  const QByteArray id = "NomeUsuario=Ana&prog=Tabulim&versao=5.9.1&compatibilidade=4";
  struct Case {
    QByteArray query;
    WaitingList* list;
    bool pool;
    RequestKind kind;
    RequestStatus status;
  };
  // The kind follows from what was asked even when the request fails: Atualizar with port 0 is a
  // refused Refresh, and an add on the dead store is an unavailable Add. An empty Acao counts as
  // List, but a missing or unknown one as Unknown.
  const Case cases[] = {
      {"getip=getip", &memory, false, RequestKind::GetIp, RequestStatus::Ok},
      {"getip=other", &memory, false, RequestKind::GetIp, RequestStatus::Refused},
      {"Acao=ValidarX&" + id, &memory, false, RequestKind::CheckIn, RequestStatus::Ok},
      {"Acao=ValidarX&NomeUsuario=Ana", &memory, false, RequestKind::CheckIn, RequestStatus::Refused},
      {"Acao=Server&" + id, &memory, false, RequestKind::Mode, RequestStatus::Ok},
      {"Acao=Server&" + id, &memory, true, RequestKind::Mode, RequestStatus::Unavailable},
      {"Acao=&p=2001&" + id, &memory, false, RequestKind::List, RequestStatus::Ok},
      {"Acao=Adicionar&p=2001&" + id, &memory, false, RequestKind::Add, RequestStatus::Ok},
      {"Acao=Adicionar&p=2001&" + id, &unreachable, false, RequestKind::Add, RequestStatus::Unavailable},
      {"Acao=Atualizar&p=0&" + id, &memory, false, RequestKind::Refresh, RequestStatus::Refused},
      {"Acao=Deletar&" + id, &memory, false, RequestKind::Leave, RequestStatus::Ok},
      {"Acao=Deletar_Conectado&wPlayer=Bia&" + id, &memory, false, RequestKind::Playing, RequestStatus::Ok},
      {"Acao=Outra&" + id, &memory, false, RequestKind::Unknown, RequestStatus::Refused},
      {id, &memory, false, RequestKind::Unknown, RequestStatus::Refused},
  };
  for (const Case& c : cases) {
    // Each row gets its own service, while the memory list is shared and keeps what earlier rows
    // added. That does no harm, as only kind and status are compared.
    LobbyService service(c.pool ? alone : LobbySettings{}, *c.list, c.pool ? &noRelay : nullptr);
    std::optional<LobbyAnswer> answer;
    service.Answer(LobbyQuery::Parse(c.query), QHostAddress(QStringLiteral("10.0.0.1")),
                   [&](LobbyAnswer a) { answer = std::move(a); });
    ASSERT_TRUE(answer) << c.query.constData();
    // Names are compared as strings so that a failure prints words instead of enum numbers.
    EXPECT_EQ(KindName(answer->kind), std::string(KindName(c.kind))) << c.query.constData();
    EXPECT_EQ(StatusName(answer->status), std::string(StatusName(c.status))) << c.query.constData();
  }
}

TEST(ServiceNotifier, TakesTheSocketAndWatchdogFromTheEnvironment) {
  struct Case {
    const char* socket;
    const char* usec;
    const char* pid;  // nullptr: not set
    bool active;
    std::int64_t watchdogUs;
  };
  // The watchdog time counts only with a usable socket, a numeric value and a WATCHDOG_PID that is
  // either unset or our own, here 77. A usable socket is an absolute path or a name starting with
  // @; without one the notifier is inactive and its time is 0.
  const Case cases[] = {
      {"", "30000000", nullptr, false, 0},
      {"/run/systemd/notify", nullptr, nullptr, true, 0},
      {"/run/systemd/notify", "30000000", nullptr, true, 30'000'000},
      {"/run/systemd/notify", "30000000", "77", true, 30'000'000},
      {"/run/systemd/notify", "30000000", "78", true, 0},  // another process's watchdog
      {"/run/systemd/notify", "soon", nullptr, true, 0},
      {"@/org/example/notify", "1000000", nullptr, true, 1'000'000},
      {"relative/path", "1000000", nullptr, false, 0},
  };
  for (const Case& c : cases) {
    QProcessEnvironment e;
    e.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromLatin1(c.socket));
    // A null entry leaves the variable out altogether, which is not the same as setting it to an
    // empty text.
    if (c.usec) e.insert(QStringLiteral("WATCHDOG_USEC"), QString::fromLatin1(c.usec));
    if (c.pid) e.insert(QStringLiteral("WATCHDOG_PID"), QString::fromLatin1(c.pid));
    const ServiceNotifier n = ServiceNotifier::FromEnvironment(e, 77);
    EXPECT_EQ(n.Active(), c.active) << c.socket;
    EXPECT_EQ(n.WatchdogUs(), c.watchdogUs) << c.socket << ' ' << (c.usec ? c.usec : "-");
  }
}

// A datagram socket bound where the manager's would be.
class FakeManager {
 public:
  explicit FakeManager(const QByteArray& name) {
    // Datagrams keep their boundaries, so each Receive returns exactly one Send.
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // No terminator is copied; the zeroed struct supplies it. The name must therefore be shorter
    // than sun_path.
    memcpy(a.sun_path, name.constData(), std::size_t(name.size()));
    // Linux marks an abstract address by a leading zero byte; @ is only the way to write it.
    if (a.sun_path[0] == '@') a.sun_path[0] = '\0';
    // The length counts just the name's bytes. In an abstract address every byte counts, so
    // passing the full struct size would bind a different name, padded with zeros.
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), socklen_t(offsetof(sockaddr_un, sun_path) + name.size())) == 0;
  }
  ~FakeManager() { close(fd_); }
  bool Bound() const { return bound_; }
  QByteArray Receive() {
    pollfd p{fd_, POLLIN, 0};
    // A lost datagram ends in a readable mismatch after 3 s instead of blocking the test run in
    // recv.
    if (poll(&p, 1, 3000) != 1) return "(nothing within 3 s)";
    char buffer[512];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    // The buffer has no terminator, so the array is built from the received length.
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

TEST(ServiceNotifier, SendsEachStateAsOneDatagramToAPathOrAnAbstractName) {
  // Removes the directory at the end, and with it the socket file, which closing the descriptor
  // would leave behind.
  QTemporaryDir dir;
  const QByteArray path = dir.filePath(QStringLiteral("notify")).toLocal8Bit();
  // Abstract names are not files but are shared by processes in the same network namespace; the
  // process id keeps parallel test runs apart.
  const QByteArray abstract = "@tabulim-test-notify-" + QByteArray::number(getpid());
  for (const QByteArray& name : {path, abstract}) {
    FakeManager manager(name);
    ASSERT_TRUE(manager.Bound()) << name.constData();
    const ServiceNotifier n(name, 0);
    // Both sends come before the first read: the kernel queues them on the bound socket, so no
    // second thread is needed and the order is checked too.
    EXPECT_TRUE(n.Send("READY=1"));
    EXPECT_TRUE(n.Send("WATCHDOG=1"));
    EXPECT_EQ(manager.Receive(), "READY=1") << name.constData();
    EXPECT_EQ(manager.Receive(), "WATCHDOG=1") << name.constData();
  }
  EXPECT_FALSE(ServiceNotifier().Send("READY=1")) << "without a manager nothing is sent";
}

}  // namespace
}  // namespace tabulim::server
