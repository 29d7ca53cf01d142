#pragma once
// The one polling wait of the tests.

#include <QElapsedTimer>
#include <QTest>

#include <QTimer>

#include <functional>
#include <memory>

namespace tabulim::testing {

// Processes events (deferred deletions included) until `done` holds or `ms` pass;
// returns `done`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(5);
  return done();
}

// Returns once every event posted before the call has been handled (false if not in time):
// posted events run in order, so a marker posted now runs after them.
inline bool WaitForPostedEvents() {
  const auto handled = std::make_shared<bool>(false);
  QTimer::singleShot(0, [handled] { *handled = true; });
  return WaitFor([&] { return *handled; });
}

}  // namespace tabulim::testing
