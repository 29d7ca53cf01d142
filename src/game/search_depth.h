#pragma once
// The computer's search depth for its next move: the rule lives beside the engine
// (ChooseSearchDepth); the game draws its numbers from the system's generator.

#include "board/engine/search_depth_rule.h"

namespace tabulim {

RandomSource SystemRandom();

}  // namespace tabulim
