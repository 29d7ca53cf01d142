#pragma once
// A model with its thinking control, the events the tests watch, and bounded waits.

#include "board/model/chess_model.h"
#include "board/thinking/thinking_control.h"
#include "platform/event_wait.h"

#include <gtest/gtest.h>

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
  // Lets the event loop run for a while; for checking that nothing happens.
  static void ProcessEventsFor(int ms) {
    WaitProcessingEvents([] { return false; }, ms);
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
