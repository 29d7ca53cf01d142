#pragma once
// The one polling wait of the tests.

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace tabulim::testing {

// Processes events (deferred deletions included) until `done` holds or `ms` pass;
// returns `done`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(5);
  return done();
}

}  // namespace tabulim::testing
