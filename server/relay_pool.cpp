#include "relay_pool.h"

#include <QDateTime>

namespace tabulim::server {
namespace {

// ARGV: address, load, waiting, arrived (1 or 0), lifetime in ms, sequence number.
// Commands of a connection dropped during a stall may still run after newer ones: an
// update older than the last one taken is dropped, but its arrival still counts.
constexpr const char* kPublishScript = R"(
local key = 'tabulim:relay:' .. ARGV[1]
if ARGV[4] == '1' then redis.call('ZPOPMIN', key .. ':sent') end
local seen = tonumber(redis.call('HGET', key, 'seq') or '0')
if tonumber(ARGV[6]) > seen then
  redis.call('HSET', key, 'load', ARGV[2], 'waiting', ARGV[3], 'seq', ARGV[6])
  redis.call('PEXPIRE', key, ARGV[5])
  redis.call('SADD', 'tabulim:relays', ARGV[1])
end
return 1
)";

// What both choices below read: the live relays, each with its load and whether one of
// its players is without a partner (an odd number of players wait there or are on their
// way); a relay gone quiet leaves the pool here. And the promise of a player to a relay.
constexpr const char* kPoolFunctions = R"(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local function live()
  local relays = {}
  for _, address in ipairs(redis.call('SMEMBERS', 'tabulim:relays')) do
    local key = 'tabulim:relay:' .. address
    local info = redis.call('HMGET', key, 'load', 'waiting')
    if not info[1] then
      redis.call('SREM', 'tabulim:relays', address)
      redis.call('DEL', key .. ':sent')
    else
      redis.call('ZREMRANGEBYSCORE', key .. ':sent', '-inf', now)
      local sent = redis.call('ZCARD', key .. ':sent')
      relays[#relays + 1] = {address = address, key = key, load = tonumber(info[1]) + sent,
                             open = (tonumber(info[2]) + sent) % 2 == 1}
    end
  end
  return relays
end
local function promise(relay, member, ms)
  local sent = relay.key .. ':sent'
  redis.call('ZADD', sent, now + tonumber(ms), member)
  redis.call('PEXPIRE', sent, ms)
end
)";

// ARGV: how long a promise holds, in ms; the player's name; how many spares at most.
// Returns the chosen address followed by other live relays, least loaded first, or nil.
// A player already on its way somewhere is sent there again; else to a relay with a
// player without a partner; otherwise to the least loaded relay.
const QByteArray kChooseScript = QByteArray(kPoolFunctions) + R"(
local relays = live()
local mine, open, least
for _, r in ipairs(relays) do
  if redis.call('ZSCORE', r.key .. ':sent', ARGV[2]) then mine = r end
  if r.open then
    if not open or r.load < open.load then open = r end
  elseif not least or r.load < least.load then
    least = r
  end
end
local chosen = mine or open or least
if not chosen then return nil end
promise(chosen, ARGV[2], ARGV[1])
table.sort(relays, function(a, b) return a.load < b.load end)
local reply = {chosen.address}
for _, r in ipairs(relays) do
  if #reply > tonumber(ARGV[3]) then break end
  if r.address ~= chosen.address then reply[#reply + 1] = r.address end
end
return reply
)";

// ARGV: the asking relay's address, how long a promise holds. Returns the address of
// another live relay with a player without a partner, or nil; that relay is promised the
// bridge, and the asking one is marked so that the other does not bridge back meanwhile.
const QByteArray kBridgeScript = QByteArray(kPoolFunctions) + R"(
local marked = 'tabulim:relay:' .. ARGV[1] .. ':bridging'
if redis.call('EXISTS', marked) == 1 then return nil end
local target
for _, r in ipairs(live()) do
  if r.address ~= ARGV[1] and r.open and redis.call('EXISTS', r.key .. ':bridging') == 0 and
     (not target or r.load < target.load) then
    target = r
  end
end
if not target then return nil end
promise(target, 'bridge:' .. ARGV[1], ARGV[2])
redis.call('SET', marked, '1', 'PX', ARGV[2])
return target.address
)";

// ARGV: the token's key, the asking relay's address, how long a holder waits in ms.
// Returns the address of the live relay named for the key, which is then forgotten (its
// holder is about to be met there); else names the asking relay, whose holder waits,
// and returns nil. A relay out of the pool is never named: its key is taken over.
constexpr const char* kResumeScript = R"(
local key = 'tabulim:resume:' .. ARGV[1]
local holder = redis.call('GET', key)
if holder and holder ~= ARGV[2] and redis.call('EXISTS', 'tabulim:relay:' .. holder) == 1 then
  redis.call('DEL', key)
  return holder
end
redis.call('SET', key, ARGV[2], 'PX', ARGV[3])
return nil
)";

// ARGV: the token's key, the asking relay's address. Forgets the key if it names that relay.
constexpr const char* kResumeGoneScript = R"(
local key = 'tabulim:resume:' .. ARGV[1]
if redis.call('GET', key) == ARGV[2] then redis.call('DEL', key) end
return 1
)";

std::optional<RelayAddress> ParseAddress(const QByteArray& text) {
  const qsizetype colon = text.lastIndexOf(':');
  if (colon <= 0) return std::nullopt;
  bool ok = false;
  const uint port = text.mid(colon + 1).toUInt(&ok);
  if (!ok || port == 0 || port > 65535) return std::nullopt;
  return RelayAddress{QString::fromUtf8(text.first(colon)), static_cast<quint16>(port)};
}

}  // namespace

RedisRelayPool::RedisRelayPool(RedisClient& redis, RelayPoolTiming timing) : redis_(redis), timing_(timing) {}

void RedisRelayPool::Choose(const QString& player, Chosen chosen) {
  redis_.Command({"EVAL", kChooseScript, "0", QByteArray::number(timing_.promiseMs), player.toUtf8(),
                  QByteArray::number(kMostSpares)},
                 [chosen = std::move(chosen)](std::optional<RedisValue> reply) {
                   if (!reply || reply->type != RedisValue::Type::Array || reply->elements.empty())
                     return chosen(std::nullopt);
                   const auto address = [](const RedisValue& v) {
                     return v.type == RedisValue::Type::String ? ParseAddress(v.text) : std::nullopt;
                   };
                   const auto first = address(reply->elements.front());
                   if (!first) return chosen(std::nullopt);
                   RelayChoice choice{*first, {}};
                   for (std::size_t i = 1; i < reply->elements.size(); ++i)
                     if (const auto spare = address(reply->elements[i])) choice.spares.push_back(*spare);
                   chosen(std::move(choice));
                 });
}

RelayPoolMember::RelayPoolMember(RedisClient& redis, RelayAddress address, Read read, Bridge bridge,
                                 RelayPoolTiming timing, QObject* parent)
    : QObject(parent),
      redis_(redis),
      address_((address.host + ':' + QString::number(address.port)).toUtf8()),
      read_(std::move(read)),
      bridge_(std::move(bridge)),
      timing_(timing),
      // Past any number an earlier run of this relay can have reached.
      sequence_(QDateTime::currentMSecsSinceEpoch() * 1000) {
  heartbeat_.setInterval(timing_.heartbeatMs);
  connect(&heartbeat_, &QTimer::timeout, this, [this] {
    Publish(false);
    if (read_().longestWaitMs >= timing_.bridgeAfterMs) SeekPartnerRelay();
  });
  heartbeat_.start();
  Publish(false);
}

void RelayPoolMember::Publish(bool arrival) {
  // Fire and forget: a lost update is mended by the next heartbeat, and a relay that
  // cannot reach Redis goes on relaying.
  const State s = read_();
  redis_.Command({"EVAL", kPublishScript, "0", address_, QByteArray::number(s.load), QByteArray::number(s.waiting),
                  arrival ? "1" : "0", QByteArray::number(timing_.entryLifetimeMs), QByteArray::number(++sequence_)});
}

void RelayPoolMember::SeekPartnerRelay() {
  redis_.Command({"EVAL", kBridgeScript, "0", address_, QByteArray::number(timing_.promiseMs)},
                 [this](std::optional<RedisValue> reply) {
                   if (!reply || reply->type != RedisValue::Type::String || !bridge_) return;
                   if (const auto to = ParseAddress(reply->text)) bridge_(*to);
                 });
}

void RelayPoolMember::Leave(std::function<void()> done) {
  heartbeat_.stop();
  bridge_ = nullptr;
  const QByteArray key = "tabulim:relay:" + address_;
  redis_.Command({"SREM", "tabulim:relays", address_});
  redis_.Command({"DEL", key, key + ":sent"}, [done = std::move(done)](std::optional<RedisValue>) { done(); });
}

void RelayPoolMember::LocateResume(const QByteArray& key, Located located) {
  // Nothing of this object is touched on the answer: the relay may stop meanwhile.
  redis_.Command({"EVAL", kResumeScript, "0", key, address_, QByteArray::number(timing_.resumeWaitMs)},
                 [located = std::move(located)](std::optional<RedisValue> reply) {
                   if (!reply || reply->type != RedisValue::Type::String) return located(std::nullopt);
                   located(ParseAddress(reply->text));
                 });
}

void RelayPoolMember::ResumeGone(const QByteArray& key) {
  redis_.Command({"EVAL", kResumeGoneScript, "0", key, address_});
}

}  // namespace tabulim::server
