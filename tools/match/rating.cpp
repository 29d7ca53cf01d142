/*
 * Turns a list of scores into a rating by bisecting on an increasing function of the rating. Mixed
 * results are solved for the rating whose expected total equals the points scored; a clean sweep
 * has no such finite rating and yields a one-sided bound instead.
 */
#include "rating.h"

#include <cmath>

namespace tabulim {

namespace {

double Expected(double elo, double opponent) { return 1.0 / (1.0 + std::pow(10.0, (opponent - elo) / 400.0)); }

// The x in [lo, hi] where the increasing function f crosses zero.
template <class F>
double Solve(F f, double lo, double hi) {
  for (int i = 0; i < 100; ++i) {
    const double mid = (lo + hi) / 2;
    (f(mid) < 0 ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

}  // namespace

RatingEstimate EstimateRating(const std::vector<RatedResult>& results) {
  RatingEstimate r;
  r.games = static_cast<int>(results.size());
  for (const auto& g : results) r.points += g.score;
  if (r.games == 0) return r;
  constexpr double kLo = -1000, kHi = 5000;
  if (r.points == 0 || r.points == r.games) {
    // The rating at which so clean a sweep has a 5 % chance.
    const bool won = r.points > 0;
    r.bound = Solve(
        [&](double elo) {
          double logChance = 0;
          for (const auto& g : results) {
            const double p = Expected(elo, g.opponentElo);
            logChance += std::log(won ? p : 1 - p);
          }
          // The sign is swapped for losses because Solve needs a function that rises with the
          // rating. One win against 1500 gives a bound near 988.
          return won ? logChance - std::log(0.05) : std::log(0.05) - logChance;
        },
        kLo, kHi);
    return r;
  }
  const double elo = Solve(
      [&](double e) {
        double expected = 0;
        for (const auto& g : results) expected += Expected(e, g.opponentElo);
        return expected - r.points;
      },
      kLo, kHi);
  double information = 0;
  for (const auto& g : results) {
    const double p = Expected(elo, g.opponentElo);
    information += p * (1 - p);
  }
  const double scale = std::log(10.0) / 400.0;
  r.elo = elo;
  // Four games at an expected 0.5 give information 1 and a margin of about 340.
  r.margin95 = 1.96 / (scale * std::sqrt(information));
  return r;
}

}  // namespace tabulim
