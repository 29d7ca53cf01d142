#pragma once
// HTTP GET of one URL with the reply body as 8-bit text: the transfer control used by
// the lobby, play by IP and the main window, and the direct fetch used as a second try.

#include "platform/clock.h"
#include "platform/http_fetch.h"
#include "tabulim_version.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace tabulim {

// The agent name sent with every request.
inline constexpr const char* kUserAgent = "Tabulim/" TABULIM_VERSION_TEXT;

// The error texts of FetchUrl, which callers tell apart.
inline constexpr const char* kRequestTimedOut = "Request timed out";
inline constexpr const char* kNameNotResolved = "Name not resolved";
inline constexpr const char* kCannotConnect = "Cannot connect to remote host";

class TInet : public QObject, public HttpFetch {
  Q_OBJECT
 public:
  explicit TInet(QObject* parent = nullptr);
  ~TInet() override;

  int RequestTimeout() const { return timeoutSeconds_; }
  void SetRequestTimeout(int seconds) { timeoutSeconds_ = seconds; }
  // Waits, processing events, until the transfer ends; returns the body. Time-out
  // ("Request timed out"), unknown host ("Name not resolved"), refused connection
  // ("Cannot connect to remote host"), HTTP errors and anything but an http or https
  // address ("Cannot open URL <url>") raise TabulimError. A time-out of 0 waits for
  // good. A transfer abandoned by CancelTransfer returns empty text.
  QString FetchUrl(const QString& url);
  // Abandons the transfer in progress, if any, waited for or not.
  void CancelTransfer();
  // The same fetch without waiting (the failures as outcomes); busy until `done` runs.
  void Get(const QString& url, int timeoutMs, std::function<void(const HttpReply&)> done) override;
  void Abort() override { CancelTransfer(); }
  // True while FetchUrl waits for its reply; a second FetchUrl then raises an error.
  bool StillExecuting() const;

 private:
  int timeoutSeconds_ = 60;
  struct Impl;
  Impl* impl_;
};

// A request whose answer nobody waits for (a notice to the server): sent at once and
// given up after `timeoutMs`; `owner`'s end abandons it.
void SendAndForget(const QString& url, int timeoutMs, QObject* owner);

inline constexpr int kUrlContentTimeoutMs = 30000;

// The direct fetch, waiting while events are processed: every failure, also the end
// of its time-out (so that a dead server never freezes the program), raises
// "Cannot open URL <url>".
QString GetUrlContent(const QString& url, int timeoutMs = kUrlContentTimeoutMs);

}  // namespace tabulim
