#pragma once
// The waiting list in this process's memory.

#include "waiting_list.h"

#include <QHash>

#include <cstdint>
#include <functional>

namespace tabulim::server {

class MemoryWaitingList : public WaitingList {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds, never going back
  // The default clock is the monotonic clock.
  explicit MemoryWaitingList(std::int64_t entryLifetimeMs, Clock clock = {});

  // These answer at once, from inside the call.
  void Put(const QString& name, const WaitingPlayer& where, Done done) override;
  void Touch(const QString& name, Done done) override;
  void Remove(const QString& name, Done done = {}) override;
  void Others(const QString& name, int limit, Found found) override;
  void Maintain() override;
  void Count(Counted counted) override { counted(Size()); }

  // Entries held, the expired ones not yet dropped included.
  int Size() const { return static_cast<int>(slots_.size()); }

 private:
  struct Slot {
    QString name;
    WaitingPlayer where;
    std::int64_t expiresAt = 0;
  };
  void RemoveAt(qsizetype index);
  std::vector<WaitingPlayer> Sample(const QString& name, int limit) const;

  std::int64_t lifetimeMs_;
  Clock clock_;
  // Slots packed in a vector so that a list can start anywhere; the hash finds a name.
  std::vector<Slot> slots_;
  QHash<QString, qsizetype> index_;
};

}  // namespace tabulim::server
