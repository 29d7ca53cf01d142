#pragma once
// The list of players waiting to be called, keyed by their name. Entries live for a
// fixed time from their last Put or Touch. Implementations: in this process's memory,
// or in Redis shared by several server instances.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tabulim::server {

// Where a waiting player listens.
struct WaitingPlayer {
  QString host;
  quint16 port = 0;
  bool operator==(const WaitingPlayer&) const = default;
};

// Each operation reports through its callback, at once or later on the event loop; a
// store kept elsewhere answers within a bound. false, or nullopt, only when the store
// could not be reached in time.
class WaitingList {
 public:
  using Done = std::function<void(bool ok)>;
  using Found = std::function<void(std::optional<std::vector<WaitingPlayer>>)>;

  virtual ~WaitingList() = default;

  // Adds the player or replaces its entry, with a fresh lifetime.
  virtual void Put(const QString& name, const WaitingPlayer& where, Done done) = 0;
  // Gives a listed player a fresh lifetime; nothing for an unlisted one.
  virtual void Touch(const QString& name, Done done) = 0;
  virtual void Remove(const QString& name, Done done = {}) = 0;
  // Up to `limit` live entries other than `name`'s, from a varying place in the list so
  // that callers spread over the waiting players.
  virtual void Others(const QString& name, int limit, Found found) = 0;
  // How many players the list holds (expired ones not yet dropped may be counted), or
  // nullopt when the store could not be reached in time.
  using Counted = std::function<void(std::optional<long long>)>;
  virtual void Count(Counted counted) = 0;
  // Housekeeping, called every MaintainIntervalMs: drops what has expired.
  virtual void Maintain() {}
  virtual int MaintainIntervalMs() const { return 1000; }
};

}  // namespace tabulim::server
