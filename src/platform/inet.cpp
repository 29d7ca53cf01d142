/*
 * Fetches text over HTTP in three ways: waiting for the answer, reporting it through a callback,
 * or sending without looking at it. Both waiting fetches share one helper that processes events
 * until the reply finishes or its time runs out, and they return the body or throw. A TInet
 * carries one transfer at a time, marked by a busy flag that its waiting and callback fetches
 * share. Cancelling aborts the reply, after first cutting the connections of a callback fetch.
 */
#include "platform/inet.h"

#include "platform/event_wait.h"
#include "platform/tabulim_error.h"
#include "platform/windows1252.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace tabulim {

namespace {

// The desktop's proxy settings, except for this machine, which no proxy can reach.
class SystemProxies final : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    const QString host = query.peerHostName();
    // A name that is no IP address parses to a null QHostAddress, which is not loopback, so
    // localhost needs its own test.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback()) {
      return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }
    return systemProxyForQuery(query);
  }
};

void UseSystemProxies(QNetworkAccessManager& manager) { manager.setProxyFactory(new SystemProxies); }

enum class Outcome { Body, TimedOut, Cancelled, Failed };

struct Fetched {
  Outcome outcome = Outcome::Failed;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QString body;
};

// Only web addresses are fetched: the address is built from settings and server replies.
bool IsWebUrl(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Straight from the server, never from a cache.
QNetworkRequest FreshRequest(const QUrl& url) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
  // The headers ask caches along the way for a fresh copy; the attributes below govern Qt's own
  // cache.
  request.setRawHeader("Cache-Control", "no-cache");
  request.setRawHeader("Pragma", "no-cache");
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  return request;
}

// One GET straight from the server, waiting while events are processed.
Fetched GetWaiting(QNetworkAccessManager& manager, const QUrl& url, int timeoutMs, QPointer<QNetworkReply>* current) {
  QNetworkReply* reply = manager.get(FreshRequest(url));
  // Stored before the wait, so that CancelTransfer, called from an event handled meanwhile, finds
  // the reply to abort.
  if (current) *current = reply;
  bool finished = false;
  {
    // The lambda writes to a local variable, so its connection must not outlive this block; the
    // guard's end cuts it, also on the time-out return.
    QObject guard;
    QObject::connect(reply, &QNetworkReply::finished, &guard, [&finished] { finished = true; });
    if (!WaitProcessingEvents([&finished] { return finished; }, timeoutMs)) {
      reply->abort();
      reply->deleteLater();
      return {Outcome::TimedOut, QNetworkReply::TimeoutError, {}};
    }
  }
  Fetched result;
  result.error = reply->error();
  if (result.error == QNetworkReply::NoError) {
    result.outcome = Outcome::Body;
    result.body = FromWindows1252(reply->readAll());
  } else {
    result.outcome = result.error == QNetworkReply::OperationCanceledError ? Outcome::Cancelled : Outcome::Failed;
  }
  reply->deleteLater();
  return result;
}

QString CannotOpen(const QString& url) { return QStringLiteral("Cannot open URL %1").arg(url); }

}  // namespace

// Members are destroyed in reverse order: `pending` goes first and cuts its connections before the
// manager takes down its replies.
struct TInet::Impl {
  QNetworkAccessManager manager;
  QPointer<QNetworkReply> current;
  bool busy = false;
  // Holds the connections of the request that nobody waits for; its end cuts them, so
  // that an abandoned request answers nothing.
  std::unique_ptr<QObject> pending;
};

TInet::TInet(QObject* parent) : QObject(parent), impl_(new Impl) { UseSystemProxies(impl_->manager); }

TInet::~TInet() { delete impl_; }

bool TInet::StillExecuting() const { return impl_->busy; }

QString TInet::FetchUrl(const QString& url) {
  if (impl_->busy) throw TabulimError(QStringLiteral("Still executing last request"));
  const QUrl target(url.trimmed());
  if (!IsWebUrl(target)) throw TabulimError(CannotOpen(url));
  impl_->busy = true;
  // 60 seconds become 60000 ms; 0 or less becomes -1, which the wait takes as no deadline.
  const int timeoutMs = timeoutSeconds_ > 0 ? timeoutSeconds_ * 1000 : -1;
  const Fetched got = GetWaiting(impl_->manager, target, timeoutMs, &impl_->current);
  impl_->busy = false;
  impl_->current = nullptr;
  switch (got.outcome) {
    case Outcome::Body: return got.body;
    case Outcome::Cancelled: return {};
    case Outcome::TimedOut: throw TabulimError(QLatin1String(kRequestTimedOut));
    case Outcome::Failed: break;
  }
  if (got.error == QNetworkReply::HostNotFoundError) throw TabulimError(QLatin1String(kNameNotResolved));
  if (got.error == QNetworkReply::ConnectionRefusedError) {
    throw TabulimError(QLatin1String(kCannotConnect));
  }
  throw TabulimError(CannotOpen(url));
}

void TInet::CancelTransfer() {
  // Only a callback fetch has `pending`. It is reset before the abort, because abort() emits
  // finished and would otherwise run `done`; busy is cleared here since `deliver` no longer will.
  // A waiting FetchUrl clears busy itself once the abort ends its wait.
  if (impl_->pending) {
    impl_->pending.reset();
    impl_->busy = false;
  }
  if (impl_->current) impl_->current->abort();
}

void TInet::Get(const QString& url, int timeoutMs, std::function<void(const HttpReply&)> done) {
  CancelTransfer();
  impl_->busy = true;
  impl_->pending = std::make_unique<QObject>();
  QObject* pending = impl_->pending.get();
  // Clears the request before `done` runs, which may start the next one.
  auto deliver = [this, done = std::move(done)](const HttpReply& reply) {
    impl_->busy = false;
    impl_->current = nullptr;
    // Released, so that a Get started by `done` does not find the old request; deleted later,
    // because this code runs in a slot whose context object it is.
    if (impl_->pending) impl_->pending.release()->deleteLater();
    done(reply);
  };
  const QUrl target(url.trimmed());
  if (!IsWebUrl(target)) {
    // Goes through the event loop so that `done` never runs inside Get; with `pending` as context,
    // an abort still drops it. The empty reply means Failed.
    QTimer::singleShot(0, pending, [deliver] { deliver({}); });
    return;
  }
  QNetworkReply* reply = impl_->manager.get(FreshRequest(target));
  impl_->current = reply;
  // Tied to the reply rather than to `pending`, so an abandoned reply is still freed.
  QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
  auto timedOut = std::make_shared<bool>(false);
  if (timeoutMs > 0) {
    // The flag is set before abort(), whose finished signal arrives at once with a cancellation
    // error; the handler below then reports TimedOut.
    QTimer::singleShot(timeoutMs, pending, [reply = QPointer<QNetworkReply>(reply), timedOut] {
      *timedOut = true;
      if (reply) reply->abort();
    });
  }
  QObject::connect(reply, &QNetworkReply::finished, pending, [reply, timedOut, deliver] {
    HttpReply got;
    const QNetworkReply::NetworkError error = reply->error();
    if (*timedOut) got.outcome = HttpReply::Outcome::TimedOut;
    else if (error == QNetworkReply::NoError) {
      got.outcome = HttpReply::Outcome::Body;
      got.body = FromWindows1252(reply->readAll());
    } else if (error == QNetworkReply::HostNotFoundError || error == QNetworkReply::ConnectionRefusedError) {
      got.outcome = HttpReply::Outcome::Unreachable;
    }
    deliver(got);
  });
}

void SendAndForget(const QString& url, int timeoutMs, QObject* owner) {
  const QUrl target(url.trimmed());
  if (!IsWebUrl(target)) return;
  auto* manager = new QNetworkAccessManager(owner);
  UseSystemProxies(*manager);
  QNetworkRequest request(target);
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
  request.setTransferTimeout(timeoutMs);
  QNetworkReply* reply = manager->get(request);
  // The reply is a child of the manager and goes with it, whether the request succeeded or failed.
  QObject::connect(reply, &QNetworkReply::finished, manager, [manager] { manager->deleteLater(); });
}

QString GetUrlContent(const QString& url, int timeoutMs) {
  const QUrl target(url.trimmed());
  if (!IsWebUrl(target)) throw TabulimError(CannotOpen(url));
  // A manager of its own keeps this fetch apart from any TInet's busy flag and CancelTransfer.
  QNetworkAccessManager manager;
  UseSystemProxies(manager);
  const Fetched got = GetWaiting(manager, target, timeoutMs, nullptr);
  if (got.outcome != Outcome::Body) throw TabulimError(CannotOpen(url));
  return got.body;
}

}  // namespace tabulim
