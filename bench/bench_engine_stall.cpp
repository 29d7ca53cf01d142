// The GUI thread's responsiveness while an outside engine thinks: the longest gap
// between the ticks of a 1 ms timer on the GUI thread during a 5-second think of the
// engine, against the same measure while the engine is idle. A plain program, run by
// hand:  bench_engine_stall [engine] [runs]   (default /usr/games/stockfish, 3 runs)
#include "board/model/fen.h"
#include "board/thinking/outside_engine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace tabulim;

// Runs the event loop until `done` is set, returning the longest gap between ticks.
double LongestGapMs(const std::function<void(std::function<void()>)>& start) {
  QEventLoop loop;
  QElapsedTimer clock;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  qint64 last = 0, longest = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  clock.start();
  ticker.start();
  start([&] { loop.quit(); });
  loop.exec();
  return longest / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/games/stockfish");
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  SystemClock clock;
  OutsideEngine engine(clock);
  OutsideEngineSetup setup;
  setup.program = program;
  setup.moveTimeMs = 5000;
  bool failed = false;
  QObject::connect(&engine, &OutsideEngine::Failed, [&](const QString& why) {
    std::fprintf(stderr, "engine failed: %s\n", qPrintable(why));
    failed = true;
  });
  engine.Start(setup);
  {
    QEventLoop ready;
    QObject::connect(&engine, &OutsideEngine::Ready, &ready, &QEventLoop::quit);
    QObject::connect(&engine, &OutsideEngine::Failed, &ready, &QEventLoop::quit);
    ready.exec();
  }
  if (failed) return 1;
  std::printf("engine: %s, 5000 ms per move\n", qPrintable(engine.Name()));
  const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  for (int run = 1; run <= runs && !failed; ++run) {
    const double idle = LongestGapMs([](std::function<void()> done) { QTimer::singleShot(5000, done); });
    QElapsedTimer think;
    QMetaObject::Connection found, lost;
    const double busy = LongestGapMs([&](std::function<void()> done) {
      found = QObject::connect(&engine, &OutsideEngine::MoveFound, [done](int, const QString&) { done(); });
      lost = QObject::connect(&engine, &OutsideEngine::Failed, [done] { done(); });
      think.start();
      engine.Ask(fen);
    });
    QObject::disconnect(found);
    QObject::disconnect(lost);
    std::printf("run %d: think %lld ms; longest event-loop stall %.1f ms while thinking, %.1f ms idle\n", run,
                think.elapsed(), busy, idle);
  }
  return failed ? 1 : 0;
}
