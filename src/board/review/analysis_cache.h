#pragma once
// What the review already found, by engine settings and position, so that a game
// analysed again (or a game reaching a position another one reached) needs no search.
// Kept beside the game's record as a plain text file, read back when the review opens.
//
// The file: the line "TabulimAnalise 1", then one line per position, its fields apart
// by tabs: the analyser's key, the position (the first four fields of its FEN), the score
// ("cp N" or "mate N", for the side to move), the depth, and the line in UCI text apart
// by spaces. A line that does not read so is skipped, so that a damaged file costs
// only searches.

#include "board/review/position_analyser.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tabulim {

inline constexpr std::string_view kAnalysisFileHeader = "TabulimAnalise 1";

class AnalysisCache {
 public:
  // Safe from any thread.
  std::optional<PositionAnalysis> Find(const std::string& key, const std::string& fen) const;
  void Put(const std::string& key, const std::string& fen, const PositionAnalysis& analysis);
  std::size_t Size() const;

  std::string WriteFile() const;
  // Adds the entries of a file's text; how many were read.
  int ReadFile(std::string_view text);

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, PositionAnalysis> entries_;
};

// The position part of a FEN (placement, side, castling, en passant): the move counters
// change no analysis.
std::string PositionOfFen(std::string_view fen);

// The analysis file kept beside a game's record: "partidas/jogo03.pgn" gives
// "partidas/jogo03.analise".
std::string AnalysisFileFor(std::string_view pgnPath);

}  // namespace tabulim
