#pragma once
// The waiting list in Redis, so that several server instances share one list. Each
// player is a key that Redis itself expires; a set names the players for listing and
// is cleared of expired names as they are met.

#include "waiting_list.h"

#include <QString>

#include <cstdint>

struct redisContext;

namespace tabulim::server {

class RedisWaitingList : public WaitingList {
 public:
  RedisWaitingList(QString host, quint16 port, std::int64_t entryLifetimeMs);
  ~RedisWaitingList() override;
  RedisWaitingList(const RedisWaitingList&) = delete;
  RedisWaitingList& operator=(const RedisWaitingList&) = delete;

  // Connects and checks that a Redis server answers; on failure gives the reason.
  bool Connect(QString* error);

  bool Put(const QString& name, const WaitingPlayer& where) override;
  bool Touch(const QString& name) override;
  bool Remove(const QString& name) override;
  std::optional<std::vector<WaitingPlayer>> Others(const QString& name, int limit) override;
  void Maintain() override;

 private:
  // A live connection, reconnecting at most every half second after a failure.
  redisContext* Context();
  void Drop();
  bool TakeReplies(redisContext* c, int count);

  QString host_;
  quint16 port_;
  std::int64_t lifetimeMs_;
  redisContext* context_ = nullptr;
  std::int64_t nextConnectAt_ = 0;
  QByteArray sweepCursor_ = "0";
};

}  // namespace tabulim::server
