#pragma once
// The openings the games against a simulated player start from, shared by the benchmarks
// that play them so that their figures describe the same games.

namespace tabulim {

// Varied openings, played before the computer takes its side.
inline constexpr const char* kBenchOpenings[] = {
    "e2e4 e7e5 g1f3 b8c6",
    "d2d4 d7d5 c2c4 e7e6",
    "e2e4 c7c5 g1f3 d7d6",
    "d2d4 g8f6 c2c4 g7g6",
    "c2c4 e7e5",
    "g1f3 d7d5 g2g3",
    "e2e4 e7e6 d2d4 d7d5",
    "e2e4 c7c6 d2d4 d7d5",
    "d2d4 d7d5 g1f3 g8f6 c1f4",
    "e2e4 e7e5 f1c4 g8f6",
    "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4",
    "e2e4 d7d5 e4d5 d8d5",
    "e2e4 g8f6",
    "d2d4 f7f5",
    "c2c4 c7c5 b1c3 b8c6",
    "e2e4 c7c5 b1c3",
    "d2d4 d7d5 c2c4 c7c6",
    "e2e4 e7e5 g1f3 g8f6",
    "g1f3 g8f6 c2c4 b7b6",
    "e2e4 d7d6 d2d4 g8f6",
};

}  // namespace tabulim
