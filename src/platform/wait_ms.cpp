#include "platform/wait_ms.h"

#include "platform/event_wait.h"

#include <cstdint>

namespace tabulim {

void WaitMs(Clock& clock, int ms) {
  const std::uint32_t start = clock.TickMs();
  for (;;) {
    // One reading per test, so that the time left is the time tested.
    const auto passed = static_cast<std::uint32_t>(clock.TickMs() - start);
    if (passed > static_cast<std::uint32_t>(ms)) return;
    WaitForEvents(clock.RealInterval(static_cast<int>(static_cast<std::uint32_t>(ms) - passed) + 1));
  }
}

}  // namespace tabulim
