/*
 * Turns each list operation into one or two Redis commands, whose replies RedisClient hands back
 * later on the event loop. A player is held twice: as a key with the address, which expires, and
 * as a name in a set, which does not. The key decides whether the player is waiting; a name
 * without one is stale, and the scripts behind Others and Maintain remove it.
 */
#include "redis_waiting_list.h"

namespace tabulim::server {
namespace {

constexpr const char* kIndexKey = "tabulim:waiting";
constexpr const char* kPlayerPrefix = "tabulim:player:";

// The entries of up to ARGV[2] names drawn from the index, other than ARGV[1]'s, in one
// round trip; names whose key has expired leave the index.
constexpr const char* kOthersScript = R"(
local names = redis.call('SRANDMEMBER', KEYS[1], tonumber(ARGV[2]) + 1)
local live, dead = {}, {}
for _, name in ipairs(names) do
  if name ~= ARGV[1] and #live < tonumber(ARGV[2]) then
    local where = redis.call('GET', ARGV[3] .. name)
    if where then live[#live + 1] = where else dead[#dead + 1] = name end
  end
end
if #dead > 0 then redis.call('SREM', KEYS[1], unpack(dead)) end
return live
)";

// One step of a walk over the index, so that names of players who expired without
// ever being listed do not pile up; returns the next cursor.
constexpr const char* kSweepScript = R"(
local page = redis.call('SSCAN', KEYS[1], ARGV[1], 'COUNT', 500)
local dead = {}
for _, name in ipairs(page[2]) do
  if redis.call('EXISTS', ARGV[2] .. name) == 0 then dead[#dead + 1] = name end
end
if #dead > 0 then redis.call('SREM', KEYS[1], unpack(dead)) end
return page[1]
)";

QByteArray PlayerKey(const QString& name) { return kPlayerPrefix + name.toUtf8(); }

// Splits at the last colon, since an IPv6 host has colons of its own: "::1:4000" gives host "::1"
// and port 4000. An empty host or a port outside 1 to 65535 gives nullopt.
std::optional<WaitingPlayer> ParseValue(const QByteArray& value) {
  const QString text = QString::fromUtf8(value);
  const qsizetype colon = text.lastIndexOf(':');
  if (colon <= 0) return std::nullopt;
  bool ok = false;
  const uint port = text.sliced(colon + 1).toUInt(&ok);
  if (!ok || port == 0 || port > 65535) return std::nullopt;
  return WaitingPlayer{text.first(colon), static_cast<quint16>(port)};
}

// Any reply that is not an error counts as success, so SADD answering 0 for a name already listed
// still reports true.
RedisClient::Done Reporting(WaitingList::Done done) {
  return [done = std::move(done)](std::optional<RedisValue> reply) {
    if (done) done(reply.has_value());
  };
}

}  // namespace

RedisWaitingList::RedisWaitingList(RedisClient& redis, std::int64_t entryLifetimeMs)
    : redis_(redis), lifetimeMs_(entryLifetimeMs) {}

// The key goes first: a script running between the two commands would take a listed name without a
// key for stale and drop it.
void RedisWaitingList::Put(const QString& name, const WaitingPlayer& where, Done done) {
  // Sent together: the second's reply stands for both, replies coming in order.
  redis_.Command({"SET", PlayerKey(name), (where.host + ':' + QString::number(where.port)).toUtf8(), "PX",
                  QByteArray::number(lifetimeMs_)});
  redis_.Command({"SADD", kIndexKey, name.toUtf8()}, Reporting(std::move(done)));
}

void RedisWaitingList::Touch(const QString& name, Done done) {
  // PEXPIRE does not bring back an expired key; that takes another Put.
  redis_.Command({"PEXPIRE", PlayerKey(name), QByteArray::number(lifetimeMs_)}, Reporting(std::move(done)));
}

void RedisWaitingList::Remove(const QString& name, Done done) {
  redis_.Command({"DEL", PlayerKey(name)});
  redis_.Command({"SREM", kIndexKey, name.toUtf8()}, Reporting(std::move(done)));
}

void RedisWaitingList::Others(const QString& name, int limit, Found found) {
  if (limit <= 0) {
    found(std::vector<WaitingPlayer>{});
    return;
  }
  // The script draws one name more than the limit because the asker may be among them: for 3 it
  // draws 4.
  redis_.Command({"EVAL", kOthersScript, "1", kIndexKey, name.toUtf8(), QByteArray::number(limit), kPlayerPrefix},
                 [found = std::move(found)](std::optional<RedisValue> reply) {
                   if (!reply || reply->type != RedisValue::Type::Array) {
                     found(std::nullopt);
                     return;
                   }
                   std::vector<WaitingPlayer> live;
                   for (const RedisValue& e : reply->elements) {
                     if (auto where = ParseValue(e.text)) live.push_back(*where);
                   }
                   // An empty list means that nobody was found, nullopt that Redis gave no usable
                   // answer.
                   found(std::move(live));
                 });
}

void RedisWaitingList::Count(Counted counted) {
  redis_.Command({"SCARD", kIndexKey}, [counted = std::move(counted)](std::optional<RedisValue> reply) {
    if (!reply || reply->type != RedisValue::Type::Integer) return counted(std::nullopt);
    counted(reply->integer);
  });
}

void RedisWaitingList::Maintain() {
  // One step at a time, as a second would start from the same cursor. A failed step leaves the
  // cursor alone and is repeated at the next call; a returned "0" ends the walk and begins a new
  // one.
  if (sweeping_) return;
  sweeping_ = true;
  redis_.Command({"EVAL", kSweepScript, "1", kIndexKey, sweepCursor_, kPlayerPrefix},
                 [this](std::optional<RedisValue> reply) {
                   sweeping_ = false;
                   if (reply && reply->type == RedisValue::Type::String) sweepCursor_ = reply->text;
                 });
}

}  // namespace tabulim::server
