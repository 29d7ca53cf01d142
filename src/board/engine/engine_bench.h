#pragma once
// The fixed search set whose total node count is the engine's signature: any
// change to generation, ordering, evaluation or search changes it.

#include "board/engine/engine.h"

#include <cstdint>
#include <functional>
#include <span>

namespace tabulim {

struct BenchPosition {
  const char* fen;
  int depth;
};

std::span<const BenchPosition> BenchPositions();

// Searches every bench position from a forgotten line (so that the order of the
// set does not matter) and returns the total node count. `after` sees each
// finished search.
std::uint64_t RunBench(Engine& engine, const std::function<void(const BenchPosition&, const Engine&)>& after = {});

}  // namespace tabulim
