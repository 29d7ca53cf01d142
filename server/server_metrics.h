#pragma once
// What an operator watches: request counts by kind and outcome, a latency histogram,
// and the figures of the relay, the waiting list and Redis, written in Prometheus's
// text format (/metrics) and as a small page (/status). Pure: the figures read from the
// running parts come in a snapshot, and time comes from the given clock.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace tabulim::server {

// What a request asked. Lobby actions, then what the HTTP front refused by itself.
enum class RequestKind {
  GetIp,
  CheckIn,
  Mode,
  List,
  Add,
  Refresh,
  Leave,
  Playing,
  Unknown,    // the lobby script without an action it knows
  Other,      // another path
  Malformed,  // refused before a path was read: bad head, method, body or size
};
inline constexpr int kRequestKinds = 11;

// How it was answered. Unavailable: the store or the pool could not be reached in time
// (the player may still have been sent to this process's own relay).
enum class RequestStatus { Ok, Refused, Unavailable };
inline constexpr int kRequestStatuses = 3;

// The label values, as scraped.
const char* KindName(RequestKind kind);
const char* StatusName(RequestStatus status);

// Upper bounds of the latency buckets, in seconds; +Inf follows.
inline constexpr std::array<double, 13> kLatencyBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                           0.25,  0.5,    1,     2.5,  5,     10};

// Figures read from the parts this process runs; a part it does not run is left out.
struct MetricsSnapshot {
  struct Relay {
    long long waiting = 0;    // players alone on this relay
    long long games = 0;      // pairs relayed now
    long long pairsMade = 0;  // players paired here since the start
    long long resumes = 0;    // games taken up again here
    long long bridges = 0;    // players sent across to another relay of the pool
    long long connections = 0;
  };
  std::optional<Relay> relay;
  // Players in the waiting list (list mode); in Redis, the whole pool's list.
  std::optional<long long> listWaiting;
  std::optional<long long> redisErrors;  // commands that failed or went unanswered
  std::optional<bool> redisReachable;    // as last seen by the health check
  long long httpConnections = 0;
  bool httpRunning = false;
  double uptimeSeconds = 0;
};

class ServerMetrics {
 public:
  using Clock = std::function<std::int64_t()>;  // microseconds, never going back
  explicit ServerMetrics(Clock clock);

  std::int64_t Now() const { return clock_(); }
  // A request answered; `startedUs` is Now() when it came whole.
  void CountRequest(RequestKind kind, RequestStatus status, std::int64_t startedUs);

  // The Prometheus text exposition.
  QByteArray Exposition(const MetricsSnapshot& snapshot) const;
  // The status page: plain HTML without scripts, in Portuguese. Each figure carries the
  // metric's name in data-metric, so the page can be checked against the exposition.
  QByteArray StatusPage(const MetricsSnapshot& snapshot, const QString& instance) const;

  long long Requests(RequestKind kind, RequestStatus status) const {
    return requests_[static_cast<int>(kind)][static_cast<int>(status)];
  }
  long long LatencyCount() const { return latencyCount_; }

 private:
  Clock clock_;
  std::array<std::array<long long, kRequestStatuses>, kRequestKinds> requests_{};
  std::array<long long, kLatencyBuckets.size()> latencyBuckets_{};  // not cumulative
  long long latencyCount_ = 0;
  std::int64_t latencySumUs_ = 0;
};

// The metric names, one place for the exposition, the page and the tests.
namespace metric {
inline constexpr const char* kRequests = "tabulim_requests_total";
inline constexpr const char* kLatency = "tabulim_request_duration_seconds";
inline constexpr const char* kRelayWaiting = "tabulim_relay_players_waiting";
inline constexpr const char* kRelayGames = "tabulim_relay_games";
inline constexpr const char* kRelayPairs = "tabulim_relay_pairs_total";
inline constexpr const char* kRelayResumes = "tabulim_relay_resumes_total";
inline constexpr const char* kRelayBridges = "tabulim_relay_bridges_total";
inline constexpr const char* kRelayConnections = "tabulim_relay_connections";
inline constexpr const char* kListWaiting = "tabulim_list_players_waiting";
inline constexpr const char* kRedisErrors = "tabulim_redis_errors_total";
inline constexpr const char* kRedisUp = "tabulim_redis_up";
inline constexpr const char* kHttpConnections = "tabulim_http_connections";
inline constexpr const char* kUptime = "tabulim_uptime_seconds";
}  // namespace metric

}  // namespace tabulim::server
