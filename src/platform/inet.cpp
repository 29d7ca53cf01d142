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
#include <QUrl>

namespace tabulim {

namespace {

// The desktop's proxy settings, except for this machine, which no proxy can reach.
class SystemProxies final : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    const QString host = query.peerHostName();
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

// One GET straight from the server, waiting while events are processed.
Fetched Get(QNetworkAccessManager& manager, const QUrl& url, int timeoutMs, QPointer<QNetworkReply>* current) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
  request.setRawHeader("Cache-Control", "no-cache");
  request.setRawHeader("Pragma", "no-cache");
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

  QNetworkReply* reply = manager.get(request);
  if (current) *current = reply;
  bool finished = false;
  {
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

struct TInet::Impl {
  QNetworkAccessManager manager;
  QPointer<QNetworkReply> current;
  bool busy = false;
};

TInet::TInet(QObject* parent) : QObject(parent), impl_(new Impl) { UseSystemProxies(impl_->manager); }

TInet::~TInet() { delete impl_; }

bool TInet::StillExecuting() const { return impl_->busy; }

QString TInet::FetchUrl(const QString& url) {
  if (impl_->busy) throw TabulimError(QStringLiteral("Still executing last request"));
  const QUrl target(url.trimmed());
  if (!IsWebUrl(target)) throw TabulimError(CannotOpen(url));
  impl_->busy = true;
  const int timeoutMs = timeoutSeconds_ > 0 ? timeoutSeconds_ * 1000 : -1;
  const Fetched got = Get(impl_->manager, target, timeoutMs, &impl_->current);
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
  if (impl_->current) impl_->current->abort();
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
  QObject::connect(reply, &QNetworkReply::finished, manager, [manager] { manager->deleteLater(); });
}

QString GetUrlContent(const QString& url, int timeoutMs) {
  const QUrl target(url.trimmed());
  if (!IsWebUrl(target)) throw TabulimError(CannotOpen(url));
  QNetworkAccessManager manager;
  UseSystemProxies(manager);
  const Fetched got = Get(manager, target, timeoutMs, nullptr);
  if (got.outcome != Outcome::Body) throw TabulimError(CannotOpen(url));
  return got.body;
}

}  // namespace tabulim
