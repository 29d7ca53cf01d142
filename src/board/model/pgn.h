#pragma once
// Portable game notation: the game record written with its tags and read back, with
// comments, variations, annotations and unknown tags accepted and skipped.

#include "board/model/chess_model.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabulim {

struct PgnGame {
  // Every tag but "SetUp" and "FEN", in the order read or set.
  std::vector<std::pair<std::string, std::string>> tags;
  // The position the game starts from; empty for the standard start.
  std::string startFen;
  std::vector<LegalMove> moves;
  std::string result = "*";

  // The tag's value, empty when missing.
  std::string Tag(std::string_view name) const;
  void SetTag(std::string_view name, std::string value);
};

// The seven standard tags first ("?" for what is missing), "SetUp"/"FEN" when the game
// does not start from the standard position, the other tags, then the moves in SAN on
// lines of at most 80 characters, ending with the result.
std::string WritePgn(const PgnGame& game);

// Movetext in lines of at most 80 characters, broken only between tokens, as WritePgn
// writes it; Finish ends the last line.
class PgnLineWriter {
 public:
  explicit PgnLineWriter(std::string& out) : out_(out) {}
  void Put(const std::string& token);
  void Finish() { out_ += line_ + '\n'; }

 private:
  std::string& out_;
  std::string line_;
};

struct PgnError {
  int line = 0;      // 1-based line of the text
  std::string what;  // in Portuguese
};
// "Linha N: what."
std::string PgnErrorText(const PgnError& error);

struct PgnReading {
  std::vector<PgnGame> games;
  std::optional<PgnError> error;  // set when nothing was read; the games are then empty
};

// Every game of the text (a byte order mark, LF or CRLF line ends). The first fault ends
// the reading: no game is returned with it.
PgnReading ReadPgn(std::string_view text);
// A position in Forsyth-Edwards notation as a game without moves, otherwise ReadPgn.
PgnReading ReadPgnOrFen(std::string_view text);

// The model's game, from the first entry of its record to the end of the game (not just
// to the position shown), with `startFen` as its start when the game was loaded from one.
PgnGame GameFromModel(const ChessModel& model, std::string_view startFen = {});
// Resets the model and plays the whole game into its record without events; the model
// then shows the end of the game. False (model reset) when a move does not fit.
bool LoadGame(ChessModel& model, const PgnGame& game);

// The SAN of every move of the game, from its start position.
std::vector<std::string> GameSan(const PgnGame& game);

}  // namespace tabulim
