/*
 * Cuts a PGN text into chunks at the tag lines that follow moves, then parses each chunk apart so
 * that an error spoils only its own chunk. SplitGames scans line by line, carrying the
 * brace-comment state across lines; ReadPgnGames numbers the results in one running list.
 */
#include "board/review/pgn_games.h"

namespace tabulim {
namespace {

struct Chunk {
  int firstLine = 1;
  std::string_view text;
};

std::vector<Chunk> SplitGames(std::string_view text) {
  std::vector<Chunk> chunks;
  std::size_t chunkStart = 0;
  int chunkLine = 1;
  int lineNumber = 1;
  bool inComment = false;
  bool moveTextSeen = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto eol = text.find('\n', at);
    const std::size_t end = eol == std::string_view::npos ? text.size() : eol;
    const std::string_view line = text.substr(at, end - at);
    const auto first = line.find_first_not_of(" \t\r\xEF\xBB\xBF");
    // Needing moves first keeps a game's consecutive tag lines together in one chunk.
    if (!inComment && first != std::string_view::npos && line[first] == '[' && moveTextSeen) {
      chunks.push_back({chunkLine, text.substr(chunkStart, at - chunkStart)});
      chunkStart = at;
      chunkLine = lineNumber;
      moveTextSeen = false;
    }
    const bool tagLine = !inComment && first != std::string_view::npos && line[first] == '[';
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (inComment) {
        inComment = c != '}';
      } else if (c == '{') {
        inComment = true;
      } else if (c == ';' && !tagLine) {
        // A semicolon hides the rest of the line, so a brace after it opens no comment.
        break;
      } else if (!tagLine && c != ' ' && c != '\t' && c != '\r') {
        moveTextSeen = true;
      }
    }
    at = end + 1;
    ++lineNumber;
  }
  // Runs even for empty text, which gives a single empty chunk.
  chunks.push_back({chunkLine, text.substr(chunkStart)});
  return chunks;
}

}  // namespace

std::vector<PgnFileGame> ReadPgnGames(std::string_view text) {
  std::vector<PgnFileGame> games;
  for (const Chunk& chunk : SplitGames(text)) {
    PgnReading reading = ReadPgn(chunk.text);
    if (reading.error) {
      PgnError error = *reading.error;
      error.line += chunk.firstLine - 1;
      games.push_back({static_cast<int>(games.size()) + 1, std::nullopt, PgnErrorText(error)});
      continue;
    }
    for (PgnGame& game : reading.games) games.push_back({static_cast<int>(games.size()) + 1, std::move(game), {}});
  }
  return games;
}

}  // namespace tabulim
