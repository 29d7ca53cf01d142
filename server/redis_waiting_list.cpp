#include "redis_waiting_list.h"

#include <QDeadlineTimer>

#include <hiredis.h>

#include <memory>

namespace tabulim::server {
namespace {

constexpr const char* kIndexKey = "tabulim:waiting";
constexpr const char* kPlayerPrefix = "tabulim:player:";
constexpr int kTimeoutMs = 1000;
constexpr std::int64_t kReconnectPauseMs = 500;

struct ReplyDeleter {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

QByteArray PlayerKey(const QByteArray& name) { return kPlayerPrefix + name; }

std::int64_t NowMs() { return QDeadlineTimer::current().deadline(); }

timeval ToTimeval(int ms) { return timeval{ms / 1000, (ms % 1000) * 1000}; }

bool IsError(const Reply& r) { return !r || r->type == REDIS_REPLY_ERROR; }

std::optional<WaitingPlayer> ParseValue(const char* data, size_t len) {
  const QString text = QString::fromUtf8(data, static_cast<qsizetype>(len));
  const qsizetype colon = text.lastIndexOf(':');
  if (colon <= 0) return std::nullopt;
  bool ok = false;
  const uint port = text.sliced(colon + 1).toUInt(&ok);
  if (!ok || port == 0 || port > 65535) return std::nullopt;
  return WaitingPlayer{text.first(colon), static_cast<quint16>(port)};
}

}  // namespace

RedisWaitingList::RedisWaitingList(QString host, quint16 port, std::int64_t entryLifetimeMs)
    : host_(std::move(host)), port_(port), lifetimeMs_(entryLifetimeMs) {}

RedisWaitingList::~RedisWaitingList() { Drop(); }

void RedisWaitingList::Drop() {
  if (context_) redisFree(context_);
  context_ = nullptr;
}

bool RedisWaitingList::Connect(QString* error) {
  Drop();
  const timeval tv = ToTimeval(2000);
  context_ = redisConnectWithTimeout(host_.toUtf8().constData(), port_, tv);
  if (!context_ || context_->err) {
    if (error) *error = context_ ? QString::fromUtf8(context_->errstr) : QStringLiteral("sem memória");
    Drop();
    return false;
  }
  const timeval commandTv = ToTimeval(kTimeoutMs);
  redisSetTimeout(context_, commandTv);
  Reply pong(static_cast<redisReply*>(redisCommand(context_, "PING")));
  if (IsError(pong)) {
    if (error) *error = pong ? QString::fromUtf8(pong->str, static_cast<qsizetype>(pong->len))
                             : QString::fromUtf8(context_->errstr);
    Drop();
    return false;
  }
  return true;
}

redisContext* RedisWaitingList::Context() {
  if (context_ && context_->err) Drop();
  if (!context_) {
    const std::int64_t now = NowMs();
    if (now < nextConnectAt_) return nullptr;
    nextConnectAt_ = now + kReconnectPauseMs;
    if (!Connect(nullptr)) return nullptr;
  }
  return context_;
}

// Reads the replies of `count` pipelined commands; a lost connection is dropped.
bool RedisWaitingList::TakeReplies(redisContext* c, int count) {
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    void* raw = nullptr;
    if (redisGetReply(c, &raw) != REDIS_OK) {
      Drop();
      return false;
    }
    ok = ok && !IsError(Reply(static_cast<redisReply*>(raw)));
  }
  return ok;
}

bool RedisWaitingList::Put(const QString& name, const WaitingPlayer& where) {
  redisContext* c = Context();
  if (!c) return false;
  const QByteArray key = PlayerKey(name.toUtf8());
  const QByteArray value = (where.host + ':' + QString::number(where.port)).toUtf8();
  const QByteArray member = name.toUtf8();
  const QByteArray ttl = QByteArray::number(lifetimeMs_);
  redisAppendCommand(c, "SET %b %b PX %b", key.data(), size_t(key.size()), value.data(),
                     size_t(value.size()), ttl.data(), size_t(ttl.size()));
  redisAppendCommand(c, "SADD %s %b", kIndexKey, member.data(), size_t(member.size()));
  return TakeReplies(c, 2);
}

bool RedisWaitingList::Touch(const QString& name) {
  redisContext* c = Context();
  if (!c) return false;
  const QByteArray key = PlayerKey(name.toUtf8());
  const QByteArray ttl = QByteArray::number(lifetimeMs_);
  Reply r(static_cast<redisReply*>(
      redisCommand(c, "PEXPIRE %b %b", key.data(), size_t(key.size()), ttl.data(), size_t(ttl.size()))));
  if (!r) Drop();
  return !IsError(r);
}

bool RedisWaitingList::Remove(const QString& name) {
  redisContext* c = Context();
  if (!c) return false;
  const QByteArray key = PlayerKey(name.toUtf8());
  const QByteArray member = name.toUtf8();
  redisAppendCommand(c, "DEL %b", key.data(), size_t(key.size()));
  redisAppendCommand(c, "SREM %s %b", kIndexKey, member.data(), size_t(member.size()));
  return TakeReplies(c, 2);
}

namespace {

// Reads the entries of `names`; names whose key has expired are gathered in `dead`.
bool ReadEntries(redisContext* c, const std::vector<QByteArray>& names, std::vector<WaitingPlayer>* live,
                 std::vector<QByteArray>* dead) {
  if (names.empty()) return true;
  std::vector<QByteArray> keys;
  std::vector<const char*> argv{"MGET"};
  std::vector<size_t> lens{4};
  keys.reserve(names.size());
  for (const QByteArray& n : names) {
    keys.push_back(PlayerKey(n));
    argv.push_back(keys.back().constData());
    lens.push_back(size_t(keys.back().size()));
  }
  Reply r(static_cast<redisReply*>(redisCommandArgv(c, int(argv.size()), argv.data(), lens.data())));
  if (IsError(r) || r->type != REDIS_REPLY_ARRAY || r->elements != names.size()) return false;
  for (size_t i = 0; i < r->elements; ++i) {
    const redisReply* e = r->element[i];
    if (e->type == REDIS_REPLY_STRING) {
      if (auto where = ParseValue(e->str, e->len)) live->push_back(*where);
    } else {
      dead->push_back(names[i]);
    }
  }
  return true;
}

void ForgetNames(redisContext* c, const std::vector<QByteArray>& dead) {
  if (dead.empty()) return;
  std::vector<const char*> argv{"SREM", kIndexKey};
  std::vector<size_t> lens{4, strlen(kIndexKey)};
  for (const QByteArray& n : dead) {
    argv.push_back(n.constData());
    lens.push_back(size_t(n.size()));
  }
  Reply(static_cast<redisReply*>(redisCommandArgv(c, int(argv.size()), argv.data(), lens.data())));
}

}  // namespace

std::optional<std::vector<WaitingPlayer>> RedisWaitingList::Others(const QString& name, int limit) {
  redisContext* c = Context();
  if (!c) return std::nullopt;
  std::vector<WaitingPlayer> live;
  if (limit <= 0) return live;
  const QByteArray self = name.toUtf8();
  Reply sample(static_cast<redisReply*>(redisCommand(c, "SRANDMEMBER %s %d", kIndexKey, limit + 1)));
  if (IsError(sample) || sample->type != REDIS_REPLY_ARRAY) {
    if (!sample) Drop();
    return std::nullopt;
  }
  std::vector<QByteArray> names;
  for (size_t i = 0; i < sample->elements && int(names.size()) < limit; ++i) {
    QByteArray member(sample->element[i]->str, qsizetype(sample->element[i]->len));
    if (member != self) names.push_back(std::move(member));
  }
  std::vector<QByteArray> dead;
  if (!ReadEntries(c, names, &live, &dead)) {
    if (c->err) Drop();
    return std::nullopt;
  }
  ForgetNames(c, dead);
  if (c->err) Drop();
  return live;
}

void RedisWaitingList::Maintain() {
  // One step of a walk over the names, so that names of players who expired without
  // ever being listed do not pile up.
  redisContext* c = Context();
  if (!c) return;
  Reply page(static_cast<redisReply*>(
      redisCommand(c, "SSCAN %s %b COUNT 500", kIndexKey, sweepCursor_.data(), size_t(sweepCursor_.size()))));
  if (IsError(page) || page->type != REDIS_REPLY_ARRAY || page->elements != 2) {
    if (!page) Drop();
    return;
  }
  sweepCursor_ = QByteArray(page->element[0]->str, qsizetype(page->element[0]->len));
  const redisReply* members = page->element[1];
  std::vector<QByteArray> names;
  for (size_t i = 0; i < members->elements; ++i) {
    names.emplace_back(members->element[i]->str, qsizetype(members->element[i]->len));
  }
  std::vector<WaitingPlayer> live;
  std::vector<QByteArray> dead;
  if (ReadEntries(c, names, &live, &dead)) ForgetNames(c, dead);
  if (c->err) Drop();
}

}  // namespace tabulim::server
