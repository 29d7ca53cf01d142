#include "platform/wait_ms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdint>

namespace tabulim {
namespace {

TEST(WaitMs, WaitsTheFullTimeAcrossTheTickWrap) {
  int argc = 1;
  char name[] = "platform_core_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  for (std::uint32_t start : {0x7FFFFF00u, 0xFFFFFF00u}) {
    std::uint32_t tick = start;
    // Each reading advances 10 ms: a wrong difference would end the wait at once or never.
    ScriptedClock clock([&] { return tick += 10; });
    int timerRuns = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++timerRuns; });
    timer.start(0);
    WaitMs(clock, 1000);
    const std::uint32_t elapsed = tick - start;
    EXPECT_GT(elapsed, 1000u);
    EXPECT_LE(elapsed, 1030u);
    EXPECT_GT(timerRuns, 0) << "events are processed while waiting";
  }
}

}  // namespace
}  // namespace tabulim
