#pragma once
// HTTP GET of one URL with the reply body as 8-bit text: the transfer control used by
// the lobby, play by IP and the main window, and the direct fetch used as a second try.

#include "platform/clock.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace tabulim {

// The agent name sent with every request.
inline constexpr const char* kUserAgent = "Tabulim/5.9.1";

class TInet : public QObject {
  Q_OBJECT
 public:
  explicit TInet(QObject* parent = nullptr);
  ~TInet() override;

  int RequestTimeout() const { return timeoutSeconds_; }
  void SetRequestTimeout(int seconds) { timeoutSeconds_ = seconds; }
  // Waits, processing events, until the transfer ends; returns the body. Time-out,
  // unknown host, refused connection and HTTP errors raise TabulimError. A transfer
  // abandoned by CancelTransfer returns empty text.
  QString FetchUrl(const QString& url);
  // Abandons the transfer in progress, if any.
  void CancelTransfer();

 private:
  int timeoutSeconds_ = 60;
  struct Impl;
  Impl* impl_;
};

// The direct fetch: errors "Cannot open URL <url>" (also after its 30 s time-out, so a
// dead server never freezes the program) and "Unable to initialize Wininet".
QString GetUrlContent(const QString& url);

}  // namespace tabulim
