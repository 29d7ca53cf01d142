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

  bool Put(const QString& name, const WaitingPlayer& where) override;
  bool Touch(const QString& name) override;
  bool Remove(const QString& name) override;
  std::optional<std::vector<WaitingPlayer>> Others(const QString& name, int limit) override;
  void Maintain() override;

  // Entries held, the expired ones not yet dropped included.
  int Size() const { return static_cast<int>(slots_.size()); }

 private:
  struct Slot {
    QString name;
    WaitingPlayer where;
    std::int64_t expiresAt = 0;
  };
  void RemoveAt(qsizetype index);

  std::int64_t lifetimeMs_;
  Clock clock_;
  // Slots packed in a vector so that a list can start anywhere; the hash finds a name.
  std::vector<Slot> slots_;
  QHash<QString, qsizetype> index_;
};

}  // namespace tabulim::server
