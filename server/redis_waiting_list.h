#pragma once
// The waiting list in Redis, so that several server instances share one list. Each
// player is a key that Redis itself expires; a set names the players for listing and
// is cleared of expired names as they are met.

#include "redis_client.h"
#include "waiting_list.h"

#include <QByteArray>

#include <cstdint>

namespace tabulim::server {

class RedisWaitingList : public WaitingList {
 public:
  RedisWaitingList(RedisClient& redis, std::int64_t entryLifetimeMs);

  void Put(const QString& name, const WaitingPlayer& where, Done done) override;
  void Touch(const QString& name, Done done) override;
  void Remove(const QString& name, Done done = {}) override;
  void Others(const QString& name, int limit, Found found) override;
  void Maintain() override;
  void Count(Counted counted) override;
  // Redis expires the entries itself; only the index is walked, slowly.
  int MaintainIntervalMs() const override { return 5000; }

 private:
  RedisClient& redis_;
  std::int64_t lifetimeMs_;
  QByteArray sweepCursor_ = "0";
  bool sweeping_ = false;
};

}  // namespace tabulim::server
