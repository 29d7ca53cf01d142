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

// The position the model shows as the text after UCI's "position": where its record
// starts ("startpos", or "fen" of `startFen`, else of the record's first position) and
// "moves" played since, so that an engine judges repetitions and the fifty-move count
// itself. When the record does not lead to the position shown, that position alone.
std::string UciPosition(const ChessModel& model, std::string_view startFen = {});

}  // namespace tabulim
