#pragma once
// The list of players waiting to be called, keyed by their name. Entries live for a
// fixed time from their last Put or Touch. Implementations: in this process's memory,
// or in Redis shared by several server instances.

#include <QString>

#include <optional>
#include <vector>

namespace tabulim::server {

// Where a waiting player listens.
struct WaitingPlayer {
  QString host;
  quint16 port = 0;
  bool operator==(const WaitingPlayer&) const = default;
};

class WaitingList {
 public:
  virtual ~WaitingList() = default;

  // Each returns false, or nullopt, only when the store could not be reached.
  // Adds the player or replaces its entry, with a fresh lifetime.
  virtual bool Put(const QString& name, const WaitingPlayer& where) = 0;
  // Gives a listed player a fresh lifetime; nothing for an unlisted one.
  virtual bool Touch(const QString& name) = 0;
  virtual bool Remove(const QString& name) = 0;
  // Up to `limit` live entries other than `name`'s, from a varying place in the list so
  // that callers spread over the waiting players.
  virtual std::optional<std::vector<WaitingPlayer>> Others(const QString& name, int limit) = 0;
  // Housekeeping, called about once a second: drops what has expired.
  virtual void Maintain() {}
};

}  // namespace tabulim::server
