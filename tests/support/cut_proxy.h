#pragma once
// A TCP proxy of the tests' own between two programs on loopback: it passes bytes on
// until told to cut (both connections reset, new ones refused), stall (bytes held,
// connections kept, as a dead route looks), or delay them; `Restore` opens the way again
// on the same port.

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

namespace tabulim::testing {

class CutProxy {
 public:
  // Forwards every connection made to Port() to `targetPort` on loopback.
  explicit CutProxy(quint16 targetPort) : target_(targetPort) {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Take(); });
    server_.listen(QHostAddress::LocalHost, 0);
    port_ = server_.serverPort();
  }
  ~CutProxy() { Cut(); }
  CutProxy(const CutProxy&) = delete;
  CutProxy& operator=(const CutProxy&) = delete;

  quint16 Port() const { return port_; }
  // Connections made through the proxy so far.
  int Connections() const { return connections_; }

  // Both sides' connections reset, and nothing gets through until Restore.
  void Cut() {
    server_.close();
    for (const auto& pair : pairs_)
      for (QTcpSocket* s : {pair->near.data(), pair->far.data()})
        if (s) s->abort();
    pairs_.clear();
  }
  // The connections stay open but carry nothing: what is sent is lost.
  void Stall() { stalled_ = true; }
  // Each read waits this long before it is passed on.
  void Delay(int ms) { delayMs_ = ms; }
  // New connections are taken again, on the same port.
  void Restore() {
    stalled_ = false;
    if (!server_.isListening()) server_.listen(QHostAddress::LocalHost, port_);
  }

 private:
  struct Pair {
    QPointer<QTcpSocket> near;  // from the caller
    QPointer<QTcpSocket> far;   // to the target
  };

  void Take() {
    while (QTcpSocket* near = server_.nextPendingConnection()) {
      ++connections_;
      auto pair = std::make_shared<Pair>();
      pair->near = near;
      pair->far = new QTcpSocket(near);
      Pipe(pair->near, pair->far);
      Pipe(pair->far, pair->near);
      // A side's close (or reset) closes the other: the proxy adds no half-open lines.
      for (QTcpSocket* s : {near, pair->far.data()})
        QObject::connect(s, &QAbstractSocket::disconnected, near, [pair] {
          for (QTcpSocket* t : {pair->near.data(), pair->far.data()})
            if (t) t->disconnectFromHost();
        });
      pair->far->connectToHost(QHostAddress::LocalHost, target_);
      pairs_.push_back(pair);
    }
  }

  void Pipe(QTcpSocket* from, QPointer<QTcpSocket> to) {
    QObject::connect(from, &QIODevice::readyRead, from, [this, from, to] {
      const QByteArray bytes = from->readAll();
      if (stalled_) return;
      auto pass = [to, bytes] {
        if (!to) return;
        // The target may still be connecting: its buffer holds the bytes until then.
        to->write(bytes);
      };
      if (delayMs_ > 0) QTimer::singleShot(delayMs_, from, pass);
      else pass();
    });
  }

  QTcpServer server_;
  quint16 target_;
  quint16 port_ = 0;
  std::vector<std::shared_ptr<Pair>> pairs_;
  int connections_ = 0;
  bool stalled_ = false;
  int delayMs_ = 0;
};

}  // namespace tabulim::testing
