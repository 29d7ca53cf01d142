#pragma once
// One position's analysis by an engine, and the engines that give it: the built-in
// engine at a fixed depth, or an outside UCI engine at a fixed depth or time per
// position with its full strength. An analyser runs on the review's worker thread;
// only Stop is called from another.

#include "board/review/move_rating.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tabulim {

struct PositionAnalysis {
  EngineScore score;              // for the side to move
  std::vector<std::string> line;  // the best move first, UCI text, every move legal
  int depth = 0;                  // the depth the engine reached
  bool operator==(const PositionAnalysis&) const = default;
};

class PositionAnalyser {
 public:
  virtual ~PositionAnalyser() = default;
  // The engine and its settings: analyses under one key are interchangeable, and the
  // review's cache and file keep them under it.
  virtual std::string Key() const = 0;
  // A position with at least one legal move, as FEN. Nothing once stopped, or when the
  // engine failed (Failure says why).
  virtual std::optional<PositionAnalysis> Analyse(const std::string& fen) = 0;
  // From any thread: the analysis in progress ends at once with nothing, and so does
  // every later one.
  virtual void Stop() = 0;
  // Why the last analysis gave nothing, in Portuguese; empty when it was stopped.
  virtual std::string Failure() const = 0;
};

// The depth the review uses for the built-in engine: a 40-move game in seconds. Each
// depth more costs about eight times as much (at 8, seconds a position).
inline constexpr int kReviewDepth = 6;

std::unique_ptr<PositionAnalyser> MakeBuiltInAnalyser(int depth = kReviewDepth);

// Exactly one of them is set.
struct UciAnalysisLimit {
  int depth = 0;
  int movetimeMs = 0;
};

// The program is started on the first analysis and ended with the analyser.
std::unique_ptr<PositionAnalyser> MakeUciAnalyser(const std::string& program, UciAnalysisLimit limit);

// The longest an outside engine may stay silent past its time per position before it is
// taken as hung. Searching to a depth it gets longer, counted from its last line: a deep
// iteration on a loaded machine can pass minutes without a word.
inline constexpr int kUciAnalysisGraceMs = 60000;
inline constexpr int kUciDepthGraceMs = 600000;

// The moves of `line` that are legal one after the other from `fen`: an engine's line is
// outside input, and what follows its first illegal move means nothing.
std::vector<std::string> LegalLine(const std::string& fen, const std::vector<std::string>& line);

// Reads an engine's "info" line into `analysis` when it carries a score of the main line
// with a whole (not bound) value; the line's moves are kept as written.
bool ReadUciInfo(std::string_view line, PositionAnalysis& analysis);

}  // namespace tabulim
