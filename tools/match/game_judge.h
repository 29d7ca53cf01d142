#pragma once
// One game judged by the rules of chess: checkmate, stalemate, threefold repetition
// of the full position, the fifty-move rule and positions where no mate is possible.
// Also writes each move in standard algebraic notation for the PGN.

#include "board/model/chess_model.h"
#include "board/model/fen.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tabulim {

enum class GameEnd { None, WhiteMates, BlackMates, Stalemate, Repetition, FiftyMoves, DeadPosition };

// "1-0", "0-1", "1/2-1/2", or "*" while the game goes on.
std::string_view ResultText(GameEnd end);
std::string_view EndText(GameEnd end);

class GameJudge {
 public:
  GameJudge();
  // From a position read by ParseFen; its half-move clock counts toward the fifty-move rule.
  explicit GameJudge(const FenPosition& start);
  // Plays a move in UCI text; nothing, with the game unchanged, if it is not legal.
  // The move's SAN otherwise.
  std::optional<std::string> Play(std::string_view uciMove);
  GameEnd End() const { return end_; }
  const ChessModel& Model() const { return model_; }
  bool WhiteToMove() const { return model_.WhiteToMove(); }

 private:
  std::string PositionKey() const;
  bool NoMatePossible() const;

  ChessModel model_;
  int fiftyClock_ = 0;
  std::map<std::string, int> seen_;
  GameEnd end_ = GameEnd::None;
};

}  // namespace tabulim
