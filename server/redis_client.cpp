#include "redis_client.h"

#include "socket_tuning.h"

#include <QHostAddress>
#include <QHostInfo>

#include <hiredis/adapters/qt.h>
#include <hiredis/hiredis.h>

#include <algorithm>

namespace tabulim::server {
namespace {

constexpr int kDeadlineCheckMs = 50;

RedisValue Copy(const redisReply& r) {
  RedisValue v;
  switch (r.type) {
    case REDIS_REPLY_STRING:
      v.type = RedisValue::Type::String;
      v.text = QByteArray(r.str, qsizetype(r.len));
      break;
    case REDIS_REPLY_STATUS:
      v.type = RedisValue::Type::Status;
      v.text = QByteArray(r.str, qsizetype(r.len));
      break;
    case REDIS_REPLY_INTEGER:
      v.type = RedisValue::Type::Integer;
      v.integer = r.integer;
      break;
    case REDIS_REPLY_ARRAY:
      v.type = RedisValue::Type::Array;
      v.elements.reserve(r.elements);
      for (size_t i = 0; i < r.elements; ++i) v.elements.push_back(Copy(*r.element[i]));
      break;
    default: break;
  }
  return v;
}

// The Qt adapter forgets neither its context nor its notifiers by itself: it is taken
// off the context while the context is still valid, and destroyed then.
void Detach(redisAsyncContext* c, std::unique_ptr<RedisQtAdapter>& adapter) {
  if (!adapter) return;
  RedisQtCleanup(adapter.get());
  c->ev.addRead = nullptr;
  c->ev.delRead = nullptr;
  c->ev.addWrite = nullptr;
  c->ev.delWrite = nullptr;
  c->ev.cleanup = nullptr;
  adapter.reset();
  c->ev.data = nullptr;
}

}  // namespace

RedisClient::RedisClient(QString host, quint16 port, RedisClientLimits limits, QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port), limits_(limits) {
  deadlines_.setInterval(kDeadlineCheckMs);
  connect(&deadlines_, &QTimer::timeout, this, &RedisClient::CheckDeadlines);
  if (QHostAddress(host_).isNull()) LookUp();
  else address_ = host_;
}

void RedisClient::LookUp() {
  if (lookingUp_ || !QHostAddress(host_).isNull()) return;
  lookingUp_ = true;
  QHostInfo::lookupHost(host_, this, [this](const QHostInfo& info) {
    lookingUp_ = false;
    const QList<QHostAddress> found = info.addresses();
    if (found.isEmpty()) return;  // the address found before, if any, is kept
    // Redis is most often bound to IPv4 only, while names like localhost list ::1 first.
    const auto v4 = std::find_if(found.begin(), found.end(),
                                 [](const QHostAddress& a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
    address_ = (v4 != found.end() ? *v4 : found.front()).toString();
  });
}

RedisClient::~RedisClient() {
  if (context_) {
    redisAsyncContext* c = context_;
    context_ = nullptr;
    Detach(c, adapter_);
    c->data = nullptr;
    redisAsyncFree(c);
  }
}

bool RedisClient::Ping(const QString& host, quint16 port, int timeoutMs, QString* error) {
  const timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  redisContext* c = redisConnectWithTimeout(host.toUtf8().constData(), port, tv);
  if (!c || c->err) {
    if (error) *error = c ? QString::fromUtf8(c->errstr) : QStringLiteral("out of memory");
    if (c) redisFree(c);
    return false;
  }
  redisSetTimeout(c, tv);
  auto* pong = static_cast<redisReply*>(redisCommand(c, "PING"));
  const bool ok = pong && pong->type != REDIS_REPLY_ERROR;
  if (!ok && error) {
    *error = pong ? QString::fromUtf8(pong->str, qsizetype(pong->len)) : QString::fromUtf8(c->errstr);
  }
  if (pong) freeReplyObject(pong);
  redisFree(c);
  return ok;
}

bool RedisClient::EnsureConnection() {
  if (context_) return true;
  const std::int64_t now = NowMs();
  if (now < nextConnectAt_) return false;
  if (address_.isEmpty()) {
    LookUp();
    return false;
  }
  // An address, never a name: hiredis would look a name up here, blocking.
  redisAsyncContext* c = redisAsyncConnect(address_.toUtf8().constData(), port_);
  if (!c) return false;
  if (c->err) {
    redisAsyncFree(c);
    nextConnectAt_ = now + limits_.reconnectPauseMs;
    LookUp();
    return false;
  }
  c->data = this;
  adapter_ = std::make_unique<RedisQtAdapter>();
  adapter_->setContext(c);
  redisAsyncSetConnectCallback(c, &RedisClient::OnConnected);
  redisAsyncSetDisconnectCallback(c, &RedisClient::OnDisconnected);
  context_ = c;
  return true;
}

void RedisClient::Command(const std::vector<QByteArray>& words, Done done) {
  if (!EnsureConnection()) {
    FailLater(std::move(done));
    return;
  }
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  argv.reserve(words.size());
  lengths.reserve(words.size());
  for (const QByteArray& w : words) {
    argv.push_back(w.constData());
    lengths.push_back(size_t(w.size()));
  }
  if (redisAsyncCommandArgv(context_, &RedisClient::OnReply, nullptr, int(argv.size()), argv.data(), lengths.data()) !=
      REDIS_OK) {
    FailLater(std::move(done));
    return;
  }
  pending_.push_back(Pending{std::move(done), NowMs() + limits_.commandMs});
  if (!deadlines_.isActive()) deadlines_.start();
}

void RedisClient::OnReply(redisAsyncContext* c, void* reply, void*) {
  auto* self = static_cast<RedisClient*>(c->data);
  // A context already dropped still reports its commands, without a reply: they were
  // failed when it was dropped.
  if (!self || self->context_ != c || self->pending_.empty()) return;
  Pending p = std::move(self->pending_.front());
  self->pending_.pop_front();
  if (self->pending_.empty()) self->deadlines_.stop();
  const auto* r = static_cast<redisReply*>(reply);
  std::optional<RedisValue> value;
  if (r && r->type != REDIS_REPLY_ERROR) value = Copy(*r);
  else ++self->failures_;
  if (!p.done) return;
  // Not from inside hiredis: the caller may well send its next command.
  QMetaObject::invokeMethod(
      self, [done = std::move(p.done), value = std::move(value)]() mutable { done(std::move(value)); },
      Qt::QueuedConnection);
}

void RedisClient::OnConnected(const redisAsyncContext* c, int status) {
  auto* self = static_cast<RedisClient*>(c->data);
  if (status == REDIS_OK || !self || self->context_ != c) return;
  // hiredis frees the context after this returns.
  self->context_ = nullptr;
  Detach(const_cast<redisAsyncContext*>(c), self->adapter_);
  self->nextConnectAt_ = NowMs() + self->limits_.reconnectPauseMs;
  self->Drop();
}

void RedisClient::OnDisconnected(const redisAsyncContext* c, int) {
  auto* self = static_cast<RedisClient*>(c->data);
  if (!self || self->context_ != c) return;
  self->context_ = nullptr;
  Detach(const_cast<redisAsyncContext*>(c), self->adapter_);
  self->nextConnectAt_ = NowMs() + self->limits_.reconnectPauseMs;
  self->Drop();
}

void RedisClient::Drop() {
  LookUp();  // the name may have moved to another address since
  if (redisAsyncContext* c = context_) {
    context_ = nullptr;
    Detach(c, adapter_);
    redisAsyncFree(c);  // reports its commands to OnReply, which now ignores them
  }
  deadlines_.stop();
  std::deque<Pending> failed;
  failed.swap(pending_);
  for (Pending& p : failed) FailLater(std::move(p.done));
}

void RedisClient::CheckDeadlines() {
  if (pending_.empty()) {
    deadlines_.stop();
    return;
  }
  const std::int64_t now = NowMs();
  if (pending_.front().deadline > now) return;
  // Silent past the bound: stalled, or its packets are lost. Wait before trying again.
  nextConnectAt_ = now + limits_.reconnectPauseMs;
  Drop();
}

void RedisClient::FailLater(Done done) {
  ++failures_;
  if (!done) return;
  QMetaObject::invokeMethod(
      this, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
}

}  // namespace tabulim::server
