#pragma once
// Loads a FEN into a fresh engine, ready for single steps of the search.

#include "board/engine/engine.h"
#include "board/engine/engine_setup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tabulim::test {

struct EngineFixture {
  EngineSetup setup;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();

  Engine& Load(std::string_view fen, int depth = 1) {
    EXPECT_TRUE(setup.LoadFen(fen)) << fen;
    setup.searchDepth = depth;
    engine->SetLinks(setup.Links());
    engine->PrepareSearch();
    return *engine;
  }
};

// The current ply's list as text, in list order.
inline std::vector<std::string> ListText(const Engine& e) {
  std::vector<std::string> out;
  for (int i = e.ListBegin(); i < e.ListEnd(); ++i) out.push_back(engine_move::Text(e.MoveAt(i)));
  return out;
}

// Index of the first listed move with this text, or -1.
inline int FindMove(const Engine& e, std::string_view text) {
  for (int i = e.ListBegin(); i < e.ListEnd(); ++i)
    if (engine_move::Text(e.MoveAt(i)) == text) return i;
  return -1;
}

inline constexpr int Sq(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }

}  // namespace tabulim::test
