#pragma once
// A model with its thinking control, the events the tests watch, and bounded waits.

#include "board/model/chess_model.h"
#include "board/thinking/thinking_control.h"
#include "platform/event_wait.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tabulim::testing {

// Eight ranks of eight letters, eighth rank first.
inline std::string Ranks(const std::vector<std::string>& ranks) {
  std::string text;
  for (const auto& r : ranks) text += r;
  return text;
}

// A middlegame with many moves: a deep search of it takes long.
inline const std::string kBusyMiddlegame =
    Ranks({"r   k  r", "p ppqpb ", "bn  pnp ", "   PN   ", " p  P   ", "  N  Q p", "PPPBBPPP", "R   K  R"});

// Plenty of time for anything that should happen; waits end as soon as it has.
constexpr int kLongWaitMs = 60000;

// For checking that nothing happens after a stop: once every event posted so far has
// run (a late hand-back of the worker included), whether the worker is parked and has
// begun no cycle since `cycles`. Parking and resuming happen only on this thread, and a
// resumed worker counts a cycle before it can hand anything back.
inline bool StaysParked(const ThinkingControl& control, std::uint64_t cycles) {
  return WaitForPostedEvents() && control.WorkerParked() && control.WorkerCycles() == cycles;
}
// Waits until the heartbeat has ticked `ticks` more times.
inline bool WaitForHeartbeats(const ThinkingControl& control, std::uint64_t ticks) {
  const auto from = control.HeartbeatTicks();
  return WaitProcessingEvents([&] { return control.HeartbeatTicks() >= from + ticks; }, kLongWaitMs);
}

class ThinkingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control = std::make_unique<ThinkingControl>(model);
    model.OnLegalMove = [this](ChessModel&, Square from, Square to) { moves.push_back({from, to}); };
  }
  void TearDown() override { control.reset(); }

  static bool WaitFor(const std::function<bool()>& done, int timeoutMs = kLongWaitMs) {
    return WaitProcessingEvents(done, timeoutMs);
  }
  void SetUpPosition(const std::string& position, bool whiteToMove, CastleSet castling = CastleSet::All()) {
    model.SetPosition(position);
    model.SetWhiteToMove(whiteToMove);
    model.SetCastlingAllowed(castling);
  }

  struct Move {
    Square from;
    Square to;
  };
  ChessModel model;
  std::unique_ptr<ThinkingControl> control;
  std::vector<Move> moves;
};

}  // namespace tabulim::testing
