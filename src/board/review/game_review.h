#pragma once
// One game under review: its positions to analyse, the analyses as they arrive, each
// move's rating with the better move and its line, the players' summaries, and the game
// written back as annotated PGN. The review window and tabulim-review both read a game's
// review from here.

#include "board/model/pgn.h"
#include "board/review/move_rating.h"
#include "board/review/position_analyser.h"

#include <optional>
#include <string>
#include <vector>

namespace tabulim {

// How many moves of the better line the review shows and writes.
inline constexpr int kBetterLineMoves = 5;

struct ReviewedMove {
  int number = 1;     // the move number
  bool white = true;  // the mover
  std::string san;
  std::string uci;
  // Once the positions before and after the move are analysed.
  std::optional<RatedMove> rated;
  // The engine's best move and its line in SAN (the best move first), when the move
  // played was another.
  std::vector<std::string> betterLine;
};

class GameReview {
 public:
  // Nothing, with the reason in `why`, for a game whose moves do not replay.
  static std::optional<GameReview> FromGame(const PgnGame& game, std::string* why = nullptr);

  const PgnGame& Game() const { return game_; }
  // The positions to analyse: before each move, then the last.
  const std::vector<std::string>& Fens() const { return fens_; }
  int MoveCount() const { return static_cast<int>(sans_.size()); }

  void SetAnalysis(int position, const PositionAnalysis& analysis);
  const std::optional<PositionAnalysis>& Analysis(int position) const {
    return analyses_[static_cast<std::size_t>(position)];
  }
  bool Complete() const;

  ReviewedMove Move(int index) const;
  // The rated moves of one player so far.
  PlayerSummary Summary(bool white) const;

  // The game with an evaluation comment after every analysed move ("[%eval 0.35]" from
  // White's side, "[%eval #-3]" for a mate), the rating's glyph ($6, $2, $4), the better
  // line as a variation, the summary as the first comment, and `annotator` as its tag.
  std::string AnnotatedPgn(const std::string& annotator) const;

 private:
  PgnGame game_;
  std::vector<std::string> fens_;
  std::vector<std::string> sans_;
  std::vector<std::string> ucis_;
  std::vector<std::optional<PositionAnalysis>> analyses_;
  int firstNumber_ = 1;
  bool firstWhite_ = true;
};

// "0.35", "-1.20", "#3", "#-2": the position's score from White's side as "[%eval]" writes it.
std::string EvalText(EngineScore score, bool whiteToMove);
// The moves of `line` (UCI) from `fen` in SAN, at most `count`.
std::vector<std::string> SanLine(const std::string& fen, const std::vector<std::string>& line, int count);
// "Brancas: precisão 87,5%; 1 imprecisão, 0 erros, 2 erros graves" and the same for Black.
std::string SummaryText(const PlayerSummary& summary, bool white);

}  // namespace tabulim
