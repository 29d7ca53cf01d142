// Load on a running tabulim-server over loopback, run by bench/server_load.sh: fills
// the waiting list, holds relayed pairs, and measures relayed messages per second with
// their latency, and the server's memory per waiting player and per pair.
//
//   bench_server_load --http PORT --relay PORT --pid PID [--players N] [--pairs N] [--seconds S]
//   bench_server_load --arrivals N --rate PER_SECOND --http PORT [--http PORT ...]
//
// The second form plays players who arrive at random HTTP instances of a pool: each asks
// the mode, goes to the relay named and sends its nick message; a player who hears its
// partner's nick answers with its own, as the game's handshake does. It reports the time
// from arrival to the partner's nick and the players still alone after five seconds.

#include "epoll_event_dispatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

long ResidentKb(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return -1;
}

// One keep-alive GET; returns the body.
QByteArray Get(QTcpSocket& s, const QByteArray& target) {
  s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  QByteArray in;
  while (true) {
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (end >= 0) {
      const qsizetype at = in.indexOf("Content-Length: ");
      const qsizetype length = in.mid(at + 16, in.indexOf('\r', at) - at - 16).toLongLong();
      if (in.size() >= end + 4 + length) return in.mid(end + 4, length);
    }
    if (!s.waitForReadyRead(5000)) return {};
    in += s.readAll();
  }
}

struct Pair {
  QTcpSocket a;
  QTcpSocket b;
};

double Percentile(std::vector<qint64>& v, double p) {
  if (v.empty()) return 0;
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
  return static_cast<double>(v[i]) / 1000.0;  // microseconds to milliseconds
}

// One arriving player: the mode request, then the relay.
struct Arrival {
  QByteArray nick;
  QTcpSocket http;
  QByteArray reply;
  QTcpSocket relay;
  QByteArray heard;
  qint64 arrivedUs = 0;
  qint64 modeUs = -1;  // when the mode reply came
  qint64 metUs = -1;   // when the partner's nick came
};

// Players are spread over worker threads, each with its own event loop on epoll: one
// of Qt's own loops holding every player's sockets would itself be the slowest part, its
// every turn polling all of them, and would be measured instead of the server.
class ArrivalWorker {
 public:
  ArrivalWorker() {
    // The server's own loop on epoll: each turn costs what is ready, not what is open.
    thread_.setEventDispatcher(new tabulim::server::EpollEventDispatcher);
    context_.moveToThread(&thread_);
    thread_.start();
  }
  ~ArrivalWorker() {
    thread_.quit();
    thread_.wait();
  }
  // Runs `f` on the worker's thread, later.
  template <typename F>
  void Post(F&& f) {
    QMetaObject::invokeMethod(&context_, std::forward<F>(f), Qt::QueuedConnection);
  }
  // Runs `f` on the worker's thread and waits for it.
  template <typename F>
  void Run(F&& f) {
    QMetaObject::invokeMethod(&context_, std::forward<F>(f), Qt::BlockingQueuedConnection);
  }
  std::vector<std::unique_ptr<Arrival>> players;  // touched on the worker's thread only

 private:
  QThread thread_;
  QObject context_;
};

int RunArrivals(QCoreApplication& app, const std::vector<quint16>& httpPorts, int count, double rate) {
  constexpr qint64 kStrandedUs = 5'000'000;
  constexpr int kWorkers = 4;
  QElapsedTimer clock;
  clock.start();
  const auto now = [&clock] { return clock.nsecsElapsed() / 1000; };
  std::atomic<int> failures = 0;
  std::atomic<int> met = 0;
  QRandomGenerator random(20);
  std::vector<std::unique_ptr<ArrivalWorker>> workers;
  for (int i = 0; i < kWorkers; ++i) workers.push_back(std::make_unique<ArrivalWorker>());

  // On the worker's thread.
  const auto arrive = [&](Arrival& p, quint16 httpPort) {
    p.arrivedUs = now();
    QObject::connect(&p.relay, &QTcpSocket::connected, [&p] { p.relay.write(p.nick); });
    QObject::connect(&p.relay, &QTcpSocket::readyRead, [&, pp = &p] {
      Arrival& q = *pp;
      q.heard += q.relay.readAll();
      if (q.metUs < 0 && q.heard.startsWith("Nick:")) {
        q.metUs = now();
        ++met;
        // The earlier player answers with its own nick, as the handshake does; the
        // answer is marked so that the later one does not answer it in turn.
        if (!q.heard.contains("|R")) q.relay.write(q.nick + "|R");
      }
    });
    QObject::connect(&p.http, &QTcpSocket::connected, [&p] {
      p.http.write("GET /html/listarusuarios.php?NomeUsuario=" + p.nick.mid(5, p.nick.indexOf('|') - 5) +
                   "&prog=Tabulim&Acao=Server&versao=5.9.1&compatibilidade=4 HTTP/1.1\r\nHost: x\r\n"
                   "Connection: close\r\n\r\n");
    });
    QObject::connect(&p.http, &QTcpSocket::readyRead, [&p] { p.reply += p.http.readAll(); });
    QObject::connect(&p.http, &QTcpSocket::disconnected, [&, pp = &p] {
      Arrival& q = *pp;
      q.modeUs = now();
      const QList<QByteArray> fields = q.reply.mid(q.reply.indexOf("\r\n\r\n") + 4).split('#');
      if (fields.size() < 3 || fields[0] != "IPSERVER") {
        ++failures;
        return;
      }
      q.relay.connectToHost(QString::fromLatin1(fields[1]), quint16(fields[2].toUInt()));
    });
    p.http.connectToHost(QHostAddress::LocalHost, httpPort);
  };

  // Arrivals at random times at the given mean rate.
  qint64 nextUs = 0;
  std::vector<qint64> schedule;
  for (int i = 0; i < count; ++i) {
    nextUs += qint64(-std::log(1.0 - random.generateDouble()) / rate * 1e6);
    schedule.push_back(nextUs);
  }
  size_t started = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    while (started < schedule.size() && schedule[started] <= now()) {
      ArrivalWorker& w = *workers[started % workers.size()];
      const QByteArray nick = "Nick:P" + QByteArray::number(qulonglong(started)) + "|||5";
      const quint16 port = httpPorts[random.bounded(int(httpPorts.size()))];
      w.Post([&w, &arrive, nick, port] {
        w.players.push_back(std::make_unique<Arrival>());
        w.players.back()->nick = nick;
        arrive(*w.players.back(), port);
      });
      ++started;
    }
    const bool allMet = met == count;
    if (allMet || (started == schedule.size() && now() > schedule.back() + kStrandedUs + 1'000'000)) app.quit();
  });
  ticker.start(1);
  app.exec();

  std::vector<qint64> latencies;
  std::vector<qint64> modeLatencies;
  int stranded = 0;
  int arrived = 0;
  for (const auto& w : workers) {
    // A player's sockets go on their own thread, cut from their handlers first: none
    // may report to another already destroyed.
    w->Run([&] {
      for (const auto& p : w->players) {
        p->http.disconnect();
        p->relay.disconnect();
        ++arrived;
        if (p->modeUs >= 0) modeLatencies.push_back(p->modeUs - p->arrivedUs);
        if (p->metUs >= 0) latencies.push_back(p->metUs - p->arrivedUs);
        if (p->metUs < 0 || p->metUs - p->arrivedUs > kStrandedUs) ++stranded;
      }
      w->players.clear();
    });
  }
  stranded += count - arrived;
  std::printf(
      "arrivals: %d at %.0f per second over %d HTTP instances (client: %d threads); paired %d, mode "
      "failures %d\n",
      count, rate, int(httpPorts.size()), kWorkers, met.load(), failures.load());
  std::printf("pairing latency ms (arrival to the partner's nick) p50 %.1f p90 %.1f p99 %.1f max %.1f\n",
              Percentile(latencies, 0.5), Percentile(latencies, 0.9), Percentile(latencies, 0.99),
              Percentile(latencies, 1.0));
  std::printf("of which the mode reply ms p50 %.1f p90 %.1f p99 %.1f max %.1f\n", Percentile(modeLatencies, 0.5),
              Percentile(modeLatencies, 0.9), Percentile(modeLatencies, 0.99), Percentile(modeLatencies, 1.0));
  std::printf("players alone after 5 s: %d\n", stranded);
  std::fflush(stdout);
  return stranded == 0 && failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  rlimit limit{};  // two descriptors per pair
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  QCoreApplication app(argc, argv);
  quint16 httpPort = 0, relayPort = 0;
  qint64 pid = 0;
  int players = 10000, pairs = 1000, seconds = 5, arrivals = 0;
  double rate = 200;
  std::vector<quint16> httpPorts;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    const QString& k = args[i];
    const int v = args[i + 1].toInt();
    if (k == u"--http") {
      httpPort = quint16(v);
      httpPorts.push_back(httpPort);
    } else if (k == u"--arrivals") arrivals = v;
    else if (k == u"--rate") rate = args[i + 1].toDouble();
    else if (k == u"--relay") relayPort = quint16(v);
    else if (k == u"--pid") pid = v;
    else if (k == u"--players") players = v;
    else if (k == u"--pairs") pairs = v;
    else if (k == u"--seconds") seconds = v;
  }
  if (arrivals > 0 && !httpPorts.empty()) return RunArrivals(app, httpPorts, arrivals, rate);
  if (!httpPort || !relayPort || !pid) {
    std::fprintf(
        stderr,
        "usage: bench_server_load --http PORT --relay PORT --pid PID [--players N] [--pairs N] [--seconds S]\n");
    return 2;
  }

  const long rss0 = ResidentKb(pid);
  QTcpSocket http;
  http.connectToHost(QHostAddress::LocalHost, httpPort);
  if (!http.waitForConnected(3000)) return 1;
  QElapsedTimer fill;
  fill.start();
  for (int i = 0; i < players; ++i) {
    const QByteArray body = Get(http, "/html/listarusuarios.php?NomeUsuario=p" + QByteArray::number(i) +
                                          "&prog=Tabulim&Acao=Adicionar&prt=10." + QByteArray::number(i / 65536 % 256) +
                                          '.' + QByteArray::number(i / 256 % 256) + '.' + QByteArray::number(i % 256) +
                                          "&versao=5.9.1&p=2001&compatibilidade=4");
    if (!body.startsWith("Lista")) {
      std::fprintf(stderr, "unexpected reply: %s\n", body.constData());
      return 1;
    }
  }
  const long rss1 = ResidentKb(pid);
  if (players > 0) {
    std::printf("waiting players: %d added in %.2f s (%.0f requests/s on one connection)\n", players,
                double(fill.elapsed()) / 1000, players * 1000.0 / double(std::max<qint64>(1, fill.elapsed())));
    std::printf("memory per waiting player: %.0f bytes (server RSS %ld -> %ld kB)\n", (rss1 - rss0) * 1024.0 / players,
                rss0, rss1);
  }
  if (pairs == 0) return 0;

  std::vector<std::unique_ptr<Pair>> all;
  for (int i = 0; i < pairs; ++i) {
    auto p = std::make_unique<Pair>();
    p->a.connectToHost(QHostAddress::LocalHost, relayPort);
    if (!p->a.waitForConnected(3000)) return 1;
    p->a.write("Nick:A" + QByteArray::number(i) + "|||5");
    p->a.waitForBytesWritten(1000);
    p->b.connectToHost(QHostAddress::LocalHost, relayPort);
    if (!p->b.waitForConnected(3000)) return 1;
    p->b.write("Nick:B" + QByteArray::number(i) + "|||5");
    p->b.waitForBytesWritten(1000);
    if (!p->a.waitForReadyRead(3000) || !p->a.readAll().startsWith("Nick:B")) {
      std::fprintf(stderr, "pair %d not made\n", i);
      return 1;
    }
    all.push_back(std::move(p));
  }
  const long rss2 = ResidentKb(pid);
  std::printf("relayed pairs held: %d; memory per pair: %.0f bytes (server RSS %ld -> %ld kB)\n", pairs,
              (rss2 - rss1) * 1024.0 / pairs, rss1, rss2);

  // Every pair keeps one message in flight, bouncing between its two players; each
  // message carries its sending time.
  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> latencies;
  latencies.reserve(2000000);
  qint64 relayed = 0;
  bool running = true;
  const auto message = [&](const char* prefix) {
    return QByteArray(prefix) + QByteArray::number(clock.nsecsElapsed() / 1000);
  };
  for (auto& p : all) {
    for (QTcpSocket* s : {&p->a, &p->b}) {
      QObject::connect(s, &QTcpSocket::readyRead, [&, s] {
        const QByteArray in = s->readAll();
        const qsizetype digits = in.lastIndexOf(':') + 1;
        latencies.push_back(clock.nsecsElapsed() / 1000 - in.mid(digits).toLongLong());
        ++relayed;
        if (running) {
          s->write(message(in.startsWith("J") ? "mensagem:" : "Jogada:>:>:"));
          s->flush();
        }
      });
    }
    p->a.write(message("Jogada:>:>:"));
  }
  QTimer::singleShot(seconds * 1000, &app, [&] {
    running = false;
    QTimer::singleShot(300, &app, &QCoreApplication::quit);
  });
  const qint64 start = clock.elapsed();
  app.exec();
  const double elapsed = double(clock.elapsed() - start - 300) / 1000.0;
  std::printf("relayed messages: %lld in %.1f s = %.0f messages/s; latency ms p50 %.2f p90 %.2f p99 %.2f max %.2f\n",
              static_cast<long long>(relayed), elapsed, double(relayed) / elapsed, Percentile(latencies, 0.5),
              Percentile(latencies, 0.9), Percentile(latencies, 0.99), Percentile(latencies, 1.0));
  std::printf("server RSS at the end: %ld kB\n", ResidentKb(pid));
  return 0;
}
