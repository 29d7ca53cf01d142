#pragma once
// How good a move was: the drop in the mover's winning chances between the best move
// and the move played, and each player's summary. Shared by the review window and
// tabulim-review, so that both rate a game the same way.

#include <array>
#include <string>
#include <string_view>

namespace tabulim {

// An engine's judgement of a position, for the side to move.
struct EngineScore {
  enum class Kind { Centipawns, Mate };
  Kind kind = Kind::Centipawns;
  // Centipawns: hundredths of a pawn. Mate: moves to mate, positive when the side to
  // move mates, negative when it is mated, 0 when it is mated on the board.
  int value = 0;

  static constexpr EngineScore Cp(int cp) { return {Kind::Centipawns, cp}; }
  static constexpr EngineScore MateIn(int moves) { return {Kind::Mate, moves}; }
  bool IsMate() const { return kind == Kind::Mate; }
  // Mates for the side to move (a mate on the board is the mover's loss).
  bool MatesFor() const { return kind == Kind::Mate && value > 0; }
  // The same position judged for the other side; a mate on the board (0) reads as the
  // other side mating (1), so that it counts as a mate for it.
  EngineScore Negated() const;
  bool operator==(const EngineScore&) const = default;
};

// 0..100: the side to move's chance of winning. Centipawns through the logistic curve
// 50 + 50 * (2 / (1 + exp(-0.00368208 * cp)) - 1); a mate is 100 for the side that mates
// and 0 for the side mated.
double WinningChances(EngineScore score);

enum class MoveRating { Good, Inaccuracy, Mistake, Blunder };
inline constexpr int kMoveRatingCount = 4;

// The least drop, in points of winning chances, for each rating.
inline constexpr double kInaccuracyDrop = 5.0;
inline constexpr double kMistakeDrop = 10.0;
inline constexpr double kBlunderDrop = 15.0;
// A forced mate of at most this many moves that the move let go is at least a mistake;
// a longer one at least an inaccuracy.
inline constexpr int kShortMateMoves = 3;

// "Imprecisão", "Erro", "Erro grave"; empty for a good move.
std::string_view RatingName(MoveRating rating);
// "?!", "?", "??"; empty for a good move.
std::string_view RatingMark(MoveRating rating);
// 6, 2, 4 (the PGN numeric annotation glyphs); 0 for a good move.
int RatingNag(MoveRating rating);

struct RatedMove {
  double chancesBefore = 0;  // with the best move, for the mover
  double chancesAfter = 0;   // with the move played, for the mover
  double drop = 0;           // chancesBefore - chancesAfter, never below 0
  bool missedMate = false;   // the best move mated by force and the move played does not
  MoveRating rating = MoveRating::Good;
};

// `best`: the position before the move, as the engine judged it for the mover (so, the
// score of its best move). `played`: the position after the move, judged for the side then
// to move (the mover's opponent). `wasBest`: the move played is the engine's best move,
// which is never rated down, whatever the search horizon makes of the position after it.
RatedMove RateMove(EngineScore best, EngineScore played, bool wasBest = false);

// 0..100 for one move from its drop: 103.1668 * exp(-0.04354 * drop) - 3.1669, clamped.
double MoveAccuracy(double drop);

// One player's moves: the count of each rating and the mean of MoveAccuracy.
class PlayerSummary {
 public:
  void Add(const RatedMove& move);
  int Count(MoveRating rating) const { return counts_[static_cast<std::size_t>(rating)]; }
  int Moves() const { return moves_; }
  // 0..100, the mean accuracy of the moves added; 100 with none.
  double Accuracy() const { return moves_ == 0 ? 100.0 : accuracySum_ / moves_; }

 private:
  std::array<int, kMoveRatingCount> counts_{};
  int moves_ = 0;
  double accuracySum_ = 0;
};

// "cp 35" / "mate -2": the form the analysis file keeps; the reader takes it back.
std::string ScoreText(EngineScore score);
bool ParseScoreText(std::string_view text, EngineScore& score);

}  // namespace tabulim
