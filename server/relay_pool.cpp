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

// ARGV: how long a promise holds, in ms. Returns the chosen address, or nil.
// A relay where an odd number of players wait or are on their way has one without a
// partner: the player goes there. Otherwise the least loaded relay.
constexpr const char* kChooseScript = R"(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local open, openLoad, least, leastLoad
for _, address in ipairs(redis.call('SMEMBERS', 'tabulim:relays')) do
  local key = 'tabulim:relay:' .. address
  local info = redis.call('HMGET', key, 'load', 'waiting')
  if not info[1] then
    redis.call('SREM', 'tabulim:relays', address)
    redis.call('DEL', key .. ':sent')
  else
    redis.call('ZREMRANGEBYSCORE', key .. ':sent', '-inf', now)
    local sent = redis.call('ZCARD', key .. ':sent')
    local load = tonumber(info[1]) + sent
    if (tonumber(info[2]) + sent) % 2 == 1 then
      if not open or load < openLoad then open, openLoad = address, load end
    elseif not least or load < leastLoad then
      least, leastLoad = address, load
    end
  end
end
local chosen = open or least
if chosen then
  local sent = 'tabulim:relay:' .. chosen .. ':sent'
  redis.call('ZADD', sent, now + tonumber(ARGV[1]), redis.call('INCR', 'tabulim:relay-promise'))
  redis.call('PEXPIRE', sent, ARGV[1])
end
return chosen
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

void RedisRelayPool::Choose(Chosen chosen) {
  redis_.Command({"EVAL", kChooseScript, "0", QByteArray::number(timing_.promiseMs)},
                 [chosen = std::move(chosen)](std::optional<RedisValue> reply) {
                   if (!reply || reply->type != RedisValue::Type::String) return chosen(std::nullopt);
                   chosen(ParseAddress(reply->text));
                 });
}

RelayPoolMember::RelayPoolMember(RedisClient& redis, RelayAddress address, Read read, RelayPoolTiming timing,
                                 QObject* parent)
    : QObject(parent),
      redis_(redis),
      address_((address.host + ':' + QString::number(address.port)).toUtf8()),
      read_(std::move(read)),
      timing_(timing),
      // Past any number an earlier run of this relay can have reached.
      sequence_(QDateTime::currentMSecsSinceEpoch() * 1000) {
  heartbeat_.setInterval(timing_.heartbeatMs);
  connect(&heartbeat_, &QTimer::timeout, this, [this] { Publish(false); });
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

void RelayPoolMember::Leave(std::function<void()> done) {
  heartbeat_.stop();
  const QByteArray key = "tabulim:relay:" + address_;
  redis_.Command({"SREM", "tabulim:relays", address_});
  redis_.Command({"DEL", key, key + ":sent"}, [done = std::move(done)](std::optional<RedisValue>) { done(); });
}

}  // namespace tabulim::server
