// The generator filtered by DoMove against published perft counts.
#include "engine_test_support.h"
#include "../perft_cases.h"

namespace tabulim::test {
namespace {

class EnginePerft : public ::testing::TestWithParam<PerftCase> {};

TEST_P(EnginePerft, MatchesPublishedCounts) {
  EngineFixture f;
  Engine& e = f.Load(GetParam().fen);
  // The counts begin at depth 1, so entry 0 is compared with Perft(1).
  for (std::size_t d = 0; d < GetParam().counts.size(); ++d)
    EXPECT_EQ(e.Perft(static_cast<int>(d + 1)), GetParam().counts[d]) << "depth " << d + 1;
  // Perft has to take back each move it makes.
  EXPECT_EQ(e.Ply(), 0);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Positions, EnginePerft, ::testing::ValuesIn(PublishedPerftCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulim::test
