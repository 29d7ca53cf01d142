// TInet and GetUrlContent against a small HTTP server on loopback.

#include "platform/event_wait.h"
#include "platform/inet.h"
#include "platform/tabulim_error.h"
#include "platform_test_support.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tabulim {
namespace {

using testing::App;

// Runs TInet::FetchUrl and GetUrlContent against a scripted HTTP server that lives in the test's
// own thread. That server can reply only while the event loop turns, so each fetch has to process
// events while it waits. A test sets `answer`, fetches an address built by Url, then compares the
// text returned or the error raised, and may also look at the recorded requests. Reply computes
// Content-Length from the body, which tells the client where the text ends.
QByteArray Reply(int status, const QByteArray& body, const QByteArray& headers = {}) {
  return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + headers +
         "\r\n" + body;
}

// Answers each request with what `answer` gives; a null answer keeps the client waiting.
class HttpServer {
 public:
  std::function<QByteArray(const QByteArray& request)> answer;
  QList<QByteArray> requests;

  HttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        // One buffer for each connection, owned by the slot that fills it, so it lasts as long as
        // the socket's connection does.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          // A request can arrive in several pieces, so nothing is answered until the blank line
          // that ends the headers. The 4 removed below is the length of that "\r\n\r\n".
          const qsizetype end = buffer->indexOf("\r\n\r\n");
          if (end < 0) return;
          const QByteArray request = buffer->left(end);
          buffer->remove(0, end + 4);
          requests << request;
          // Null and empty differ here: QByteArray() is null, so nothing is written and the socket
          // stays open. The same happens when no `answer` is set.
          const QByteArray out = answer ? answer(request) : QByteArray();
          if (!out.isNull()) s->write(out);
        });
      }
    });
  }
  QString Url(const QString& pathAndQuery) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(pathAndQuery);
  }

 private:
  QTcpServer server_;
};

class InetTest : public ::testing::Test {
 protected:
  // Before the members: the network objects want the application.
  static void SetUpTestSuite() { App(); }
  // Declared before `inet`, so it is destroyed after it: the server outlives the client that talks
  // to it.
  HttpServer http;
  TInet inet;
};

TEST_F(InetTest, GetsTheFullUrlAsEightBitTextWithOurAgent) {
  // The bytes e1 and e3 are á and ã in Latin-1 too, but 80 is the euro sign only in Windows-1252,
  // so it tells the two encodings apart. Read as UTF-8, these lone bytes would be invalid.
  http.answer = [](const QByteArray&) { return Reply(200, "Ol\xe1|||Jo\xe3o|||\x80"); };
  const QString url = http.Url(QStringLiteral("/html/listarusuarios.php?NomeUsuario=Ana%20Maria&prog=Tabulim"));
  inet.SetRequestTimeout(6);
  EXPECT_EQ(inet.FetchUrl(url), QStringLiteral("Olá|||João|||€"));
  EXPECT_EQ(GetUrlContent(url), QStringLiteral("Olá|||João|||€"));
  ASSERT_EQ(http.requests.size(), 2);
  for (const QByteArray& request : http.requests) {
    EXPECT_TRUE(request.startsWith("GET /html/listarusuarios.php?NomeUsuario=Ana%20Maria&prog=Tabulim HTTP/1.1\r\n"))
        << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nUser-Agent: Tabulim/5.9.1")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nCache-Control: no-cache")) << request.toStdString();
  }
}

TEST_F(InetTest, EveryFetchReachesTheServer) {
  int count = 0;
  // The headers allow caching for an hour, so a fetch served from a cache would repeat an earlier
  // number. The counter runs on through both functions, hence 1 to 4.
  http.answer = [&count](const QByteArray&) {
    ++count;
    return Reply(200, "resposta " + QByteArray::number(count),
                 "Cache-Control: public, max-age=3600\r\nExpires: Thu, 01 Jan 2099 00:00:00 GMT\r\n");
  };
  const QString url = http.Url(QStringLiteral("/html/listarusuarios.php?Acao=Listar"));
  EXPECT_EQ(inet.FetchUrl(url), QStringLiteral("resposta 1"));
  EXPECT_EQ(inet.FetchUrl(url), QStringLiteral("resposta 2"));
  EXPECT_EQ(GetUrlContent(url), QStringLiteral("resposta 3"));
  EXPECT_EQ(GetUrlContent(url), QStringLiteral("resposta 4"));
}

TEST_F(InetTest, FailuresRaiseTheirTexts) {
  http.answer = [](const QByteArray& request) {
    return request.startsWith("GET /mudo") ? QByteArray() : Reply(404, "nada");
  };
  // FreePort has already closed its probe socket, so a connection to this port is refused rather
  // than left waiting.
  const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(testing::FreePort());
  struct Case {
    const char* name;
    QString url;
    QString inetError;  // GetUrlContent always says "Cannot open URL <url>"
  };
  // The top-level name .invalid is reserved and never resolves. The file address must be turned
  // down even where such a file exists.
  const Case cases[] = {
      {"time-out", http.Url(QStringLiteral("/mudo")), QStringLiteral("Request timed out")},
      {"refused", refused, QStringLiteral("Cannot connect to remote host")},
      {"unknown host", QStringLiteral("http://tabulim-test.invalid/x"), QStringLiteral("Name not resolved")},
      {"HTTP error", http.Url(QStringLiteral("/falta")),
       QStringLiteral("Cannot open URL %1").arg(http.Url(QStringLiteral("/falta")))},
      {"not a web address", QStringLiteral("file:///etc/hostname"),
       QStringLiteral("Cannot open URL file:///etc/hostname")},
  };
  inet.SetRequestTimeout(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      inet.FetchUrl(c.url);
      ADD_FAILURE() << "FetchUrl raised nothing";
    } catch (const TabulimError& e) {
      EXPECT_EQ(e.Message(), c.inetError);
    }
    // A failed fetch must leave the control idle, or the next case would get "Still executing last
    // request" instead of its own error.
    EXPECT_FALSE(inet.StillExecuting());
    try {
      GetUrlContent(c.url, 300);
      ADD_FAILURE() << "GetUrlContent raised nothing";
    } catch (const TabulimError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Cannot open URL %1").arg(c.url));
    }
  }
}

TEST_F(InetTest, CancelDuringASlowReplyReturnsEmptyText) {
  http.answer = [](const QByteArray&) { return QByteArray(); };
  inet.SetRequestTimeout(12);
  bool busyDuring = false;
  QString nestedError;
  // Fires inside the wait of the FetchUrl call below, which is still pending because the server
  // stays silent.
  QTimer::singleShot(100, [&] {
    busyDuring = inet.StillExecuting();
    try {
      // The second fetch must be refused without disturbing the first, which goes on until
      // CancelTransfer ends it.
      inet.FetchUrl(http.Url(QStringLiteral("/outra")));
    } catch (const TabulimError& e) {
      nestedError = e.Message();
    }
    inet.CancelTransfer();
  });
  // An empty text, not the time-out's error: the cancel, not the clock, ended the wait.
  EXPECT_EQ(inet.FetchUrl(http.Url(QStringLiteral("/lenta"))), QString());
  EXPECT_TRUE(busyDuring);
  EXPECT_EQ(nestedError, QStringLiteral("Still executing last request"));
  // The control is ready for the next request.
  http.answer = [](const QByteArray&) { return Reply(200, "ok"); };
  EXPECT_EQ(inet.FetchUrl(http.Url(QStringLiteral("/depois"))), QStringLiteral("ok"));
}

}  // namespace
}  // namespace tabulim
