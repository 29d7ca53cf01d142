#include "platform/wait_ms.h"

#include "platform/event_wait.h"

#include <cstdint>

namespace tabulim {

void WaitMs(Clock& clock, int ms) {
  const std::uint32_t start = clock.TickMs();
  WaitProcessingEvents(
      [&] { return static_cast<std::uint32_t>(clock.TickMs() - start) > static_cast<std::uint32_t>(ms); });
}

}  // namespace tabulim
