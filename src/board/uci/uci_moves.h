#pragma once
// Moves of the rules model in UCI's long algebraic text ("e2e4", "e7e8q"), shared by
// the UCI front, the match runner and the game's outside engine.

#include "board/model/chess_model.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulim {

std::string UciMoveText(const LegalMove& move);
// The legal move with this text; a promotion needs its fifth letter, except that a
// bare "e7e8" means the queen.
std::optional<LegalMove> FindUciMove(const ChessModel& model, std::string_view text);
// Plays a legal move through MakeMove.
void PlayLegalMove(ChessModel& model, const LegalMove& move);
// Every legal move's text, sorted.
std::vector<std::string> UciLegalMoves(const ChessModel& model);

}  // namespace tabulim
