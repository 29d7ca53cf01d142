/*
 * Maps engine scores to winning chances, rates a move by how far those chances fall, and gathers
 * the ratings into a player's accuracy. RateMove takes both scores as the engine gave them, each
 * for its own side to move, and brings the second round to the mover through Negated before
 * comparing. ScoreText and ParseScoreText are the matching text form of a score.
 */
#include "board/review/move_rating.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tabulim {

EngineScore EngineScore::Negated() const {
  if (kind == Kind::Centipawns) return Cp(-value);
  // A mate on the board (0) is the side to move's loss: the other side has mated.
  return MateIn(value == 0 ? 1 : -value);
}

double WinningChances(EngineScore score) {
  // The distance to mate plays no part, so going from mate in 2 to mate in 9 costs nothing.
  if (score.IsMate()) return score.MatesFor() ? 100.0 : 0.0;
  // 0 centipawns gives 50, 100 about 59.1 and -100 about 40.9.
  return 50.0 + 50.0 * (2.0 / (1.0 + std::exp(-0.00368208 * score.value)) - 1.0);
}

std::string_view RatingName(MoveRating rating) {
  switch (rating) {
    case MoveRating::Inaccuracy: return "Imprecisão";
    case MoveRating::Mistake: return "Erro";
    case MoveRating::Blunder: return "Erro grave";
    case MoveRating::Good: break;
  }
  return {};
}

std::string_view RatingMark(MoveRating rating) {
  switch (rating) {
    case MoveRating::Inaccuracy: return "?!";
    case MoveRating::Mistake: return "?";
    case MoveRating::Blunder: return "??";
    case MoveRating::Good: break;
  }
  return {};
}

int RatingNag(MoveRating rating) {
  switch (rating) {
    case MoveRating::Inaccuracy: return 6;
    case MoveRating::Mistake: return 2;
    case MoveRating::Blunder: return 4;
    case MoveRating::Good: break;
  }
  return 0;
}

RatedMove RateMove(EngineScore best, EngineScore played, bool wasBest) {
  RatedMove rated;
  const EngineScore after = played.Negated();
  rated.chancesBefore = WinningChances(best);
  rated.chancesAfter = WinningChances(after);
  if (wasBest) {
    // The drop stays 0 and the rating Good; the chances after are raised so that they never show a
    // loss.
    rated.chancesAfter = std::max(rated.chancesAfter, rated.chancesBefore);
    return rated;
  }
  rated.drop = std::max(0.0, rated.chancesBefore - rated.chancesAfter);
  rated.missedMate = best.MatesFor() && !after.MatesFor();
  // Tested from the largest threshold down. Going from +100 to -100 for the mover drops about 18.2
  // points, a blunder.
  if (rated.drop >= kBlunderDrop) rated.rating = MoveRating::Blunder;
  else if (rated.drop >= kMistakeDrop) rated.rating = MoveRating::Mistake;
  else if (rated.drop >= kInaccuracyDrop) rated.rating = MoveRating::Inaccuracy;
  // A forced mate let go while the position stays won loses little on the curve, yet it
  // is the one thing a player most wants pointed out.
  if (rated.missedMate) {
    // Mate in 2 swapped for +900 drops only about 3.5 points, which alone would be Good; this
    // makes it a mistake.
    const MoveRating least = best.value <= kShortMateMoves ? MoveRating::Mistake : MoveRating::Inaccuracy;
    // Relies on MoveRating being declared from best to worst, so the maximum is the harsher
    // rating.
    rated.rating = std::max(rated.rating, least);
  }
  return rated;
}

// No drop gives 99.9999, just short of 100; large drops go below zero and are clamped.
double MoveAccuracy(double drop) { return std::clamp(103.1668 * std::exp(-0.04354 * drop) - 3.1669, 0.0, 100.0); }

void PlayerSummary::Add(const RatedMove& move) {
  ++counts_[static_cast<std::size_t>(move.rating)];
  ++moves_;
  accuracySum_ += MoveAccuracy(move.drop);
}

std::string ScoreText(EngineScore score) { return (score.IsMate() ? "mate " : "cp ") + std::to_string(score.value); }

bool ParseScoreText(std::string_view text, EngineScore& score) {
  EngineScore::Kind kind;
  if (text.starts_with("cp ")) kind = EngineScore::Kind::Centipawns;
  else if (text.starts_with("mate ")) kind = EngineScore::Kind::Mate;
  else return false;
  text.remove_prefix(kind == EngineScore::Kind::Mate ? 5 : 3);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the rest of the text, so "cp 35x" is refused. `score` is written only on
  // success.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  // Past any real score: a file that says more was not written by us.
  if (std::abs(value) > 100000) return false;
  score = {kind, value};
  return true;
}

}  // namespace tabulim
