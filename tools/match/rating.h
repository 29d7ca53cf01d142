#pragma once
// A rating from game results against rated opponents, by maximum likelihood under
// the logistic (Elo) model, with a 95 % interval.

#include <optional>
#include <vector>

namespace tabulim {

struct RatedResult {
  int opponentElo;
  double score;  // 1, 0.5 or 0
};

struct RatingEstimate {
  int games = 0;
  double points = 0;
  // Set when the games scored neither everything nor nothing.
  std::optional<double> elo;
  double margin95 = 0;  // half-width of the 95 % interval
  // With a clean sweep (all won or all lost): the rating the 95 % interval stops at,
  // above it for all won, below it for all lost.
  std::optional<double> bound;
};

RatingEstimate EstimateRating(const std::vector<RatedResult>& results);

}  // namespace tabulim
