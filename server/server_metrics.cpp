/*
 * Counts answered requests with their latency, and renders those totals plus a snapshot of other
 * figures as Prometheus text or an HTML page. CountRequest is the one place that changes state;
 * Exposition and StatusPage are const and read the same counters. Figures of the relay, the list
 * and Redis are not kept here but passed in for each rendering. The counters are plain integers
 * without a lock, so calls must not overlap across threads.
 */
#include "server_metrics.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tabulim::server {
namespace {

// Indexed by the numeric value of RequestKind, so the order must match the enum. A kind added to
// the enum and to kRequestKinds but not here would still compile, leaving a null pointer in the
// last slot.
constexpr std::array<const char*, kRequestKinds> kKindNames = {
    "getip", "check-in", "mode", "list", "add", "refresh", "leave", "playing", "unknown", "other", "malformed"};
constexpr std::array<const char*, kRequestStatuses> kStatusNames = {"ok", "refused", "unavailable"};

// What the page calls them.
constexpr std::array<const char*, kRequestKinds> kKindTitles = {"Endereço próprio (getip)",
                                                                "Entrada (check-in)",
                                                                "Modo",
                                                                "Lista",
                                                                "Inclusão na lista",
                                                                "Renovação na lista",
                                                                "Saída da lista",
                                                                "Em jogo",
                                                                "Ação desconhecida",
                                                                "Outro caminho",
                                                                "Pedido malformado"};
constexpr std::array<const char*, kRequestStatuses> kStatusTitles = {"respondidos", "recusados", "indisponíveis"};

// Fifteen significant digits print 0.0025 and 0.1 as written, where 17 would give
// 0.10000000000000001; the default of six would turn 1234567 into 1.23457e+06.
QByteArray Number(double value) { return QByteArray::number(value, 'g', 15); }

// One family: its HELP and TYPE lines, then its samples.
class Writer {
 public:
  void Family(const char* name, const char* type, const char* help) {
    out_ += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
  }
  // Labels arrive already quoted and joined; when empty, the braces are dropped too. Call Family
  // first, since the format wants HELP and TYPE ahead of a family's samples.
  void Sample(const QByteArray& name, const QByteArray& labels, const QByteArray& value) {
    out_ += name + (labels.isEmpty() ? QByteArray() : '{' + labels + '}') + ' ' + value + '\n';
  }
  void Single(const char* name, const char* type, const char* help, const QByteArray& value) {
    Family(name, type, help);
    Sample(name, {}, value);
  }
  QByteArray Take() { return std::move(out_); }

 private:
  QByteArray out_;
};

struct Row {
  const char* metric;
  const char* title;
  long long value;
};

// Follows the same conditions as Exposition: an absent part yields no row, while a present zero is
// shown. A figure added here must be added there too, or the page and the scrape drift apart.
// StatusPage formats the Redis state and the uptime itself.
std::vector<Row> Figures(const MetricsSnapshot& s) {
  std::vector<Row> rows;
  if (s.relay) {
    rows.push_back({metric::kRelayWaiting, "Jogadores esperando no relay", s.relay->waiting});
    rows.push_back({metric::kRelayGames, "Partidas retransmitidas agora", s.relay->games});
    rows.push_back({metric::kRelayPairs, "Pares formados", s.relay->pairsMade});
    rows.push_back({metric::kRelayResumes, "Partidas retomadas", s.relay->resumes});
    rows.push_back({metric::kRelayBridges, "Jogadores passados a outro relay", s.relay->bridges});
    rows.push_back({metric::kRelayConnections, "Conexões no relay", s.relay->connections});
  }
  if (s.listWaiting) rows.push_back({metric::kListWaiting, "Jogadores na lista de espera", *s.listWaiting});
  if (s.httpRunning) rows.push_back({metric::kHttpConnections, "Conexões HTTP", s.httpConnections});
  if (s.redisErrors) rows.push_back({metric::kRedisErrors, "Erros do Redis", *s.redisErrors});
  return rows;
}

}  // namespace

const char* KindName(RequestKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }
const char* StatusName(RequestStatus status) { return kStatusNames[static_cast<std::size_t>(status)]; }

ServerMetrics::ServerMetrics(Clock clock) : clock_(std::move(clock)) {}

void ServerMetrics::CountRequest(RequestKind kind, RequestStatus status, std::int64_t startedUs) {
  ++requests_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(status)];
  // Clamped so that a start later than the clock's reading counts as zero and cannot lower the
  // sum.
  const std::int64_t tookUs = std::max<std::int64_t>(0, clock_() - startedUs);
  ++latencyCount_;
  latencySumUs_ += tookUs;
  // Counts the time in the first bucket that can hold it. For 3 ms, 3000 exceeds 1000 and 2500 but
  // not 5000, so only index 2 grows. Over 10 s no bucket matches, and the request shows only in
  // the count and the sum. Rounding gives whole microseconds, as the floating-point product may be
  // slightly off.
  for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
    if (tookUs <= std::llround(kLatencyBuckets[i] * 1e6)) {
      ++latencyBuckets_[i];
      break;
    }
  }
}

QByteArray ServerMetrics::Exposition(const MetricsSnapshot& s) const {
  Writer w;
  w.Family(metric::kRequests, "counter",
           "Requests answered on the public HTTP listener, by what was asked and how it was answered.");
  // Writes all 33 combinations, zeros included, so each series exists before its first request.
  for (int k = 0; k < kRequestKinds; ++k) {
    for (int st = 0; st < kRequestStatuses; ++st) {
      w.Sample(
          metric::kRequests,
          QByteArray("kind=\"") + kKindNames[std::size_t(k)] + "\",status=\"" + kStatusNames[std::size_t(st)] + '"',
          QByteArray::number(requests_[std::size_t(k)][std::size_t(st)]));
    }
  }
  w.Family(metric::kLatency, "histogram", "Time from a whole request to its reply, in seconds.");
  // Prometheus buckets are cumulative, so the stored counts are added up on the way. A single
  // request of 3 ms gives 0 at 0.001 and 0.0025, then 1 from 0.005 up.
  long long cumulative = 0;
  const QByteArray latency = metric::kLatency;
  for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
    cumulative += latencyBuckets_[i];
    w.Sample(latency + "_bucket", "le=\"" + Number(kLatencyBuckets[i]) + '"', QByteArray::number(cumulative));
  }
  // Uses the total count, not the running sum, because requests slower than the last bound are in
  // no bucket; +Inf thus equals _count.
  w.Sample(latency + "_bucket", "le=\"+Inf\"", QByteArray::number(latencyCount_));
  w.Sample(latency + "_sum", {}, Number(static_cast<double>(latencySumUs_) / 1e6));
  w.Sample(latency + "_count", {}, QByteArray::number(latencyCount_));

  if (s.relay) {
    w.Single(metric::kRelayWaiting, "gauge", "Players waiting alone on this relay.",
             QByteArray::number(s.relay->waiting));
    w.Single(metric::kRelayGames, "gauge", "Games relayed now on this relay.", QByteArray::number(s.relay->games));
    w.Single(metric::kRelayPairs, "counter", "Players paired on this relay.", QByteArray::number(s.relay->pairsMade));
    w.Single(metric::kRelayResumes, "counter", "Games taken up again on this relay with their resume token.",
             QByteArray::number(s.relay->resumes));
    w.Single(metric::kRelayBridges, "counter", "Players this relay passed to another relay of the pool.",
             QByteArray::number(s.relay->bridges));
    w.Single(metric::kRelayConnections, "gauge", "Connections held by this relay.",
             QByteArray::number(s.relay->connections));
  }
  if (s.listWaiting) {
    w.Single(metric::kListWaiting, "gauge", "Players in the waiting list (in Redis, the list every instance shares).",
             QByteArray::number(*s.listWaiting));
  }
  if (s.httpRunning) {
    w.Single(metric::kHttpConnections, "gauge", "Connections open on the public HTTP listener.",
             QByteArray::number(s.httpConnections));
  }
  if (s.redisErrors) {
    w.Single(metric::kRedisErrors, "counter", "Redis commands of this process that failed or went unanswered.",
             QByteArray::number(*s.redisErrors));
  }
  // Tests whether the state is known, not whether Redis is up: false still writes a 0, and only an
  // empty optional omits the family.
  if (s.redisReachable) {
    w.Single(metric::kRedisUp, "gauge", "Whether Redis answered this process's last check (1) or not (0).",
             *s.redisReachable ? "1" : "0");
  }
  w.Single(metric::kUptime, "gauge", "Seconds since this process started.", Number(std::floor(s.uptimeSeconds)));
  return w.Take();
}

QByteArray ServerMetrics::StatusPage(const MetricsSnapshot& s, const QString& instance) const {
  // Attributes go into the tag unescaped, so callers must pass them complete and quoted.
  const auto cell = [](const QByteArray& attributes, long long value) {
    const QByteArray n = QByteArray::number(value);
    return "<td " + attributes + " data-value=\"" + n + "\">" + n + "</td>";
  };
  // The instance name is the one text that comes from the caller, so it is escaped. The policy
  // allows nothing but inline style, so a script or image added to the page would not load.
  QByteArray page =
      "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta http-equiv=\"refresh\" content=\"10\">\n<title>Tabulim: estado do servidor</title>\n"
      "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse;margin-bottom:1.5em}"
      "td,th{border:1px solid #999;padding:.3em .8em;text-align:left}td[data-value]{text-align:right}</style>\n"
      "</head>\n<body>\n<h1>Estado do servidor</h1>\n<p id=\"instance\">" +
      instance.toHtmlEscaped().toUtf8() + "</p>\n<table id=\"figures\">\n";
  for (const Row& r : Figures(s)) {
    page += "<tr><th>" + QByteArray(r.title) + "</th>" + cell("data-metric=\"" + QByteArray(r.metric) + '"', r.value) +
            "</tr>\n";
  }
  if (s.redisReachable) {
    page += QByteArray("<tr><th>Redis acessível</th><td data-metric=\"") + metric::kRedisUp + "\" data-value=\"" +
            (*s.redisReachable ? "1\">sim" : "0\">não") + "</td></tr>\n";
  }
  // The cast drops the fraction as floor does in Exposition, so 12.9 reads 12 in both.
  page += QByteArray("<tr><th>Tempo no ar (segundos)</th><td data-metric=\"") + metric::kUptime + "\">" +
          QByteArray::number(static_cast<long long>(s.uptimeSeconds)) + "</td></tr>\n</table>\n";

  page += "<h2>Pedidos</h2>\n<table id=\"requests\">\n<tr><th>Pedido</th>";
  for (const char* title : kStatusTitles) page += "<th>" + QByteArray(title) + "</th>";
  page += "</tr>\n";
  for (int k = 0; k < kRequestKinds; ++k) {
    page += "<tr><th>" + QByteArray(kKindTitles[std::size_t(k)]) + "</th>";
    for (int st = 0; st < kRequestStatuses; ++st) {
      page += cell(QByteArray("data-metric=\"") + metric::kRequests + "\" data-kind=\"" + kKindNames[std::size_t(k)] +
                       "\" data-status=\"" + kStatusNames[std::size_t(st)] + '"',
                   requests_[std::size_t(k)][std::size_t(st)]);
    }
    page += "</tr>\n";
  }
  page += "</table>\n<h2>Tempo de resposta</h2>\n<table id=\"latency\">\n<tr><th>Pedidos medidos</th>" +
          cell(QByteArray("data-metric=\"") + metric::kLatency + "_count\"", latencyCount_) + "</tr>\n";
  // A sum of 3000 microseconds over 2 requests gives 1.50 ms; with no requests the test avoids
  // dividing by zero.
  const double meanMs = latencyCount_ ? static_cast<double>(latencySumUs_) / 1000.0 / double(latencyCount_) : 0.0;
  page += "<tr><th>Média (ms)</th><td>" + QByteArray::number(meanMs, 'f', 2) + "</td></tr>\n</table>\n";
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace tabulim::server
