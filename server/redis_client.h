#pragma once
// One asynchronous connection to Redis on the event loop, so that a slow or silent
// Redis never holds up a socket of ours. Every command has a bound: when the oldest
// one has waited past it, the connection is dropped and every command still pending
// fails. After a failure no connection is tried for a short pause, counted from the
// failure, and commands meanwhile fail at once. A host name is looked up beside the
// event loop, at the start and after every failure, and the last address found is
// the one connected to; until one is known, commands fail at once.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct redisAsyncContext;
struct redisReply;
class RedisQtAdapter;

namespace tabulim::server {

// A reply copied out of hiredis: a string, an integer, nil, or an array of them.
struct RedisValue {
  enum class Type { Nil, String, Integer, Array, Status };
  Type type = Type::Nil;
  QByteArray text;  // String and Status
  long long integer = 0;
  std::vector<RedisValue> elements;
};

struct RedisClientLimits {
  int commandMs = 500;  // a command unanswered this long drops the connection
  int reconnectPauseMs = 500;
};

class RedisClient : public QObject {
  Q_OBJECT
 public:
  // nullopt: Redis could not be reached in time, or refused the command.
  using Done = std::function<void(std::optional<RedisValue>)>;

  RedisClient(QString host, quint16 port, RedisClientLimits limits = {}, QObject* parent = nullptr);
  ~RedisClient() override;
  RedisClient(const RedisClient&) = delete;
  RedisClient& operator=(const RedisClient&) = delete;

  // Sends the command (its words as given, binary-safe). `done` is always called later,
  // on the event loop, never from inside this call.
  void Command(const std::vector<QByteArray>& words, Done done = {});

  // Commands that failed, went unanswered in time or were refused, since the start.
  long long Failures() const { return failures_; }

  // A blocking check that Redis answers, for the start of the program only.
  static bool Ping(const QString& host, quint16 port, int timeoutMs, QString* error);

 private:
  struct Pending {
    Done done;
    std::int64_t deadline = 0;
  };
  static void OnReply(redisAsyncContext* c, void* reply, void* privdata);
  static void OnDisconnected(const redisAsyncContext* c, int status);
  static void OnConnected(const redisAsyncContext* c, int status);
  bool EnsureConnection();
  // Forgets the connection; its pending commands fail.
  void Drop();
  void CheckDeadlines();
  void FailLater(Done done);
  void LookUp();

  QString host_;
  QString address_;  // the host's address as last found; the host itself when it is one
  bool lookingUp_ = false;
  quint16 port_;
  RedisClientLimits limits_;
  redisAsyncContext* context_ = nullptr;
  std::unique_ptr<RedisQtAdapter> adapter_;
  std::deque<Pending> pending_;  // in the order sent, which is the order of the replies
  std::int64_t nextConnectAt_ = 0;
  QTimer deadlines_;
  long long failures_ = 0;
};

}  // namespace tabulim::server
