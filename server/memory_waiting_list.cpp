/*
 * Keeps waiting players in a packed vector, with a hash from name to position. Each slot carries
 * its own expiry time: Sample passes over a slot once that time is reached, but the slot stays
 * until Maintain or Remove takes it out. Both do so through RemoveAt, which keeps hash and vector
 * in step.
 */
#include "memory_waiting_list.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>

namespace tabulim::server {

MemoryWaitingList::MemoryWaitingList(std::int64_t entryLifetimeMs, Clock clock)
    : lifetimeMs_(entryLifetimeMs), clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] { return QDeadlineTimer::current().deadline(); };
  }
}

void MemoryWaitingList::Put(const QString& name, const WaitingPlayer& where, Done done) {
  const std::int64_t expiresAt = clock_() + lifetimeMs_;
  if (auto it = index_.constFind(name); it != index_.cend()) {
    Slot& slot = slots_[*it];
    slot.where = where;
    slot.expiresAt = expiresAt;
  } else {
    index_.insert(name, static_cast<qsizetype>(slots_.size()));
    slots_.push_back({name, where, expiresAt});
  }
  if (done) done(true);
}

void MemoryWaitingList::Touch(const QString& name, Done done) {
  if (auto it = index_.constFind(name); it != index_.cend()) {
    Slot& slot = slots_[*it];
    const std::int64_t now = clock_();
    // An expired entry stays expired even while its slot is still held; only Put revives it.
    if (slot.expiresAt > now) slot.expiresAt = now + lifetimeMs_;
  }
  if (done) done(true);
}

void MemoryWaitingList::Remove(const QString& name, Done done) {
  if (auto it = index_.constFind(name); it != index_.cend()) RemoveAt(*it);
  if (done) done(true);
}

void MemoryWaitingList::RemoveAt(qsizetype index) {
  index_.remove(slots_[index].name);
  // The last slot fills the hole: removing 1 of 4 moves slot 3 to 1 and rewrites its position.
  // When the last slot itself goes, operator[] would put its name back in the hash.
  if (index + 1 != static_cast<qsizetype>(slots_.size())) {
    slots_[index] = std::move(slots_.back());
    index_[slots_[index].name] = index;
  }
  slots_.pop_back();
}

void MemoryWaitingList::Others(const QString& name, int limit, Found found) { found(Sample(name, limit)); }

std::vector<WaitingPlayer> MemoryWaitingList::Sample(const QString& name, int limit) const {
  std::vector<WaitingPlayer> found;
  const auto n = static_cast<qsizetype>(slots_.size());
  if (n == 0 || limit <= 0) return found;
  const std::int64_t now = clock_();
  const qsizetype start = QRandomGenerator::global()->bounded(n);
  // One lap from a random start, so no slot comes twice: n = 5, start = 3 visits 3, 4, 0, 1, 2.
  for (qsizetype i = 0; i < n && static_cast<int>(found.size()) < limit; ++i) {
    const Slot& slot = slots_[(start + i) % n];
    if (slot.expiresAt > now && slot.name != name) found.push_back(slot.where);
  }
  return found;
}

void MemoryWaitingList::Maintain() {
  const std::int64_t now = clock_();
  // Backwards, because RemoveAt(i) brings the last slot to i, and that one has already been
  // checked.
  for (qsizetype i = static_cast<qsizetype>(slots_.size()) - 1; i >= 0; --i) {
    if (slots_[i].expiresAt <= now) RemoveAt(i);
  }
}

}  // namespace tabulim::server
