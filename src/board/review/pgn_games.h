#pragma once
// A PGN file read game by game, so that one malformed game is reported with its number
// and the others are still read.

#include "board/model/pgn.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulim {

struct PgnFileGame {
  int number = 0;  // 1-based, in the file's order
  std::optional<PgnGame> game;
  std::string error;  // "Linha N: ..." counted in the whole file, when the game is malformed
};

// The games of the file's text, each read by ReadPgn apart. A game starts at a tag line
// that follows move text; a tag-like line inside a comment starts none.
std::vector<PgnFileGame> ReadPgnGames(std::string_view text);

}  // namespace tabulim
