/*
 * Keeps engine analyses in a map from analyser key and position, and turns that map into
 * tab-separated text and back. PositionOfFen shapes the position on every way in and out, so FENs
 * that differ only in their move counters share an entry. ReadFile checks each line by itself and
 * stores the good ones through Put. One mutex guards the map.
 */
#include "board/review/analysis_cache.h"

#include "board/model/fen.h"

#include <charconv>
#include <vector>

namespace tabulim {
namespace {

// Yields at least one part, and empty parts between adjacent separators. The parts are views, so
// `text` must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool Clean(std::string_view text) { return text.find_first_of("\t\r\n") == std::string_view::npos; }

}  // namespace

std::string PositionOfFen(std::string_view fen) {
  std::string position;
  int fields = 0;
  for (std::string_view field : Split(fen, ' ')) {
    if (field.empty()) continue;
    // Stops at the fifth non-empty field, so "... w - - 0 1" loses "0 1"; runs of blanks collapse
    // to one.
    if (fields++ == 4) break;
    if (!position.empty()) position += ' ';
    position += field;
  }
  return position;
}

std::string AnalysisFileFor(std::string_view pgnPath) {
  std::string path(pgnPath);
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot counts only after the last slash: "a.b/jogo" keeps its folder and becomes
  // "a.b/jogo.analise".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  return path + ".analise";
}

std::optional<PositionAnalysis> AnalysisCache::Find(const std::string& key, const std::string& fen) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find({key, PositionOfFen(fen)});
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void AnalysisCache::Put(const std::string& key, const std::string& fen, const PositionAnalysis& analysis) {
  std::lock_guard lock(mutex_);
  entries_[{key, PositionOfFen(fen)}] = analysis;
}

std::size_t AnalysisCache::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::string AnalysisCache::WriteFile() const {
  // Held for the whole loop. The mutex is not recursive, so calling Find, Put or Size from here
  // would deadlock.
  std::lock_guard lock(mutex_);
  std::string out(kAnalysisFileHeader);
  out += '\n';
  for (const auto& [where, analysis] : entries_) {
    const auto& [key, position] = where;
    // A tab or line break in the key would break up the line, so such an entry is left out of the
    // file.
    if (!Clean(key)) continue;
    out += key + '\t' + position + '\t' + ScoreText(analysis.score) + '\t' + std::to_string(analysis.depth) + '\t';
    for (std::size_t i = 0; i < analysis.line.size(); ++i) out += (i ? " " : "") + analysis.line[i];
    out += '\n';
  }
  return out;
}

int AnalysisCache::ReadFile(std::string_view text) {
  auto lines = Split(text, '\n');
  if (lines.empty() ||
      (lines.front() != kAnalysisFileHeader && lines.front() != std::string(kAnalysisFileHeader) + '\r'))
    return 0;
  // No lock is taken here because Put takes it for each entry; other threads may therefore see a
  // partly loaded cache. An entry already present under the same key and position is replaced.
  int read = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto fields = Split(line, '\t');
    if (fields.size() != 5 || fields[0].empty()) continue;
    const std::string position(fields[1]);
    // The position must already be in the form PositionOfFen gives, so a full six-field FEN is
    // skipped.
    if (!ParseFen(position, FenCheck::AsWritten) || PositionOfFen(position) != position) continue;
    PositionAnalysis analysis;
    if (!ParseScoreText(fields[2], analysis.score)) continue;
    const auto [end, ec] = std::from_chars(fields[3].data(), fields[3].data() + fields[3].size(), analysis.depth);
    // The number must fill the field: "12x" stops early and is skipped.
    if (ec != std::errc() || end != fields[3].data() + fields[3].size()) continue;
    std::vector<std::string> moves;
    for (std::string_view move : Split(fields[4], ' '))
      if (!move.empty()) moves.emplace_back(move);
    analysis.line = LegalLine(position, moves);
    // A position with a move needs its best move; one without has none to give.
    if (analysis.line.size() != moves.size()) continue;
    Put(std::string(fields[0]), position, analysis);
    ++read;
  }
  return read;
}

}  // namespace tabulim
