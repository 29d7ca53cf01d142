// Our PGN read by an outside program: pgn-extract must accept every random game and, writing
// the moves again in its own SAN, give exactly ours.
#include "board/model/pgn.h"
#include "random_games.h"

#include "support/outside_programs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tabulim {
namespace {

namespace fs = std::filesystem;

// The move text of every game, each game's lines joined by blanks.
std::vector<std::string> MoveTexts(const std::string& pgn) {
  std::vector<std::string> games;
  std::istringstream in(pgn);
  bool inMoves = false;
  for (std::string line; std::getline(in, line);) {
    // A blank line or a tag line ends the current move text, so the next line of any other kind
    // opens a new game.
    if (line.empty() || line[0] == '[') {
      inMoves = false;
      continue;
    }
    // Wrapped lines are joined by one blank, so the two texts still compare equal when their lines
    // break at different places.
    if (!inMoves) games.emplace_back();
    else games.back() += ' ';
    games.back() += line;
    inMoves = true;
  }
  return games;
}

TEST(PgnOutsideReader, PgnExtractAcceptsTwoHundredRandomGames) {
  const std::string tool = FindProgram("pgn-extract");
  ASSERT_FALSE(tool.empty()) << "pgn-extract is missing: scripts/install-deps.sh installs it";

  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("tabulim-pgn-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string ours;
  int promotions = 0, castlings = 0, enPassants = 0;
  constexpr int kGames = 200;
  for (std::uint32_t seed = 1; seed <= kGames; ++seed) {
    const PgnGame game = testing::RandomGame(seed * 7919u);
    ours += (seed > 1 ? "\n" : "") + WritePgn(game);
    // A second board follows the game, because castling and en passant can only be told from the
    // position before the move.
    ChessModel m;
    for (const LegalMove& mv : game.moves) {
      const char piece = m.PieceAt(mv.from);
      promotions += mv.promotion != '\0';
      // The file difference must be even and not zero: e1 to g1 gives 2 and counts, e1 to f1 gives
      // 1, e1 to e2 gives 0.
      castlings += (piece == 'K' || piece == 'k') && (FileOf(mv.to) - FileOf(mv.from)) % 2 == 0 &&
                   FileOf(mv.to) != FileOf(mv.from);
      enPassants += (piece == 'P' || piece == 'p') && mv.to == m.EnPassant() && FileOf(mv.from) != FileOf(mv.to);
      m.ReplayMove(mv);
    }
  }
  EXPECT_GT(promotions, 0);
  EXPECT_GT(castlings, 0);
  EXPECT_GT(enPassants, 0);
  {
    // The stream closes with this block, so the whole text is written out before the command reads
    // it.
    std::ofstream out(dir / "ours.pgn", std::ios::binary);
    out << ours;
  }

  const std::string command = "'" + tool + "' -w80 -l '" + (dir / "log.txt").string() + "' -o '" +
                              (dir / "theirs.pgn").string() + "' '" + (dir / "ours.pgn").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string log = ReadAll(dir / "log.txt");
  // The log must also count every game as matched; a zero exit status alone is not taken as proof.
  EXPECT_NE(log.find(std::to_string(kGames) + " games matched out of " + std::to_string(kGames)), std::string::npos)
      << log;
  for (const char* fault : {"Failed", "No ", "Illegal", "ambiguous", "Unknown", "Missing"})
    EXPECT_EQ(log.find(fault), std::string::npos) << log;

  const auto mine = MoveTexts(ours);
  const auto theirs = MoveTexts(ReadAll(dir / "theirs.pgn"));
  ASSERT_EQ(mine.size(), static_cast<std::size_t>(kGames));
  // The loop below indexes both lists by the same number, so unequal sizes have to stop the test
  // here.
  ASSERT_EQ(theirs.size(), mine.size());
  for (std::size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(theirs[i], mine[i]) << "game " << i + 1;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tabulim
