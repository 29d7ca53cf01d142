/*
 * Replays a game once to record the position, SAN and UCI text around each move, then derives
 * ratings, summaries and annotated PGN from the analyses filled in later. FromGame fixes the
 * layout the rest relies on: move i lies between positions i and i + 1. SetAnalysis may come in
 * any order; Move works out its answer afresh from whatever is there, and Summary and AnnotatedPgn
 * are built on Move. Scores are kept for the side to move and flipped only when rated or written.
 */
#include "board/review/game_review.h"

#include "board/model/fen.h"
#include "board/model/san.h"
#include "board/uci/uci_moves.h"

#include <algorithm>
#include <cstdio>

namespace tabulim {
namespace {

// The words of a count in Portuguese: "1 erro grave", "2 erros graves".
std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace

std::optional<GameReview> GameReview::FromGame(const PgnGame& game, std::string* why) {
  GameReview review;
  review.game_ = game;
  ChessModel model;
  const std::string start = game.startFen.empty() ? std::string(kStartFen) : game.startFen;
  const auto position = ParseFen(start);
  if (!position || !LoadFen(model, start)) {
    if (why) *why = "posição inicial inválida";
    return std::nullopt;
  }
  // Kept from the start position so that Move can number a game that begins midway or with Black
  // to move.
  review.firstNumber_ = position->fullMoveNumber;
  review.firstWhite_ = position->whiteToMove;
  for (std::size_t i = 0; i < game.moves.size(); ++i) {
    const LegalMove& move = game.moves[i];
    // Taken before the move is played; with the push after the loop, n moves give n + 1 positions.
    review.fens_.push_back(ToFen(model));
    const auto legal = model.LegalMoves();
    const bool isLegal = std::any_of(legal.begin(), legal.end(), [&](const LegalMove& m) {
      // A move without a promotion piece matches on its squares alone; ReplayMove then has the
      // last word.
      return m.from == move.from && m.to == move.to && (m.promotion == move.promotion || move.promotion == '\0');
    });
    // SAN depends on the position before the move, so it must be made ahead of ReplayMove.
    std::string san = isLegal ? ToSan(model, move) : std::string();
    if (!isLegal || !model.ReplayMove(move)) {
      if (why) *why = "lance " + std::to_string(i + 1) + " ilegal";
      return std::nullopt;
    }
    review.sans_.push_back(std::move(san));
    review.ucis_.push_back(UciMoveText(move));
  }
  review.fens_.push_back(ToFen(model));
  // One empty slot per position, which lets Move read i + 1 even for the last move.
  review.analyses_.resize(review.fens_.size());
  return review;
}

void GameReview::SetAnalysis(int position, const PositionAnalysis& analysis) {
  // An index outside the game is ignored; a second analysis of a position replaces the first.
  if (position < 0 || position >= static_cast<int>(analyses_.size())) return;
  analyses_[static_cast<std::size_t>(position)] = analysis;
}

bool GameReview::Complete() const {
  for (const auto& a : analyses_)
    if (!a) return false;
  return true;
}

ReviewedMove GameReview::Move(int index) const {
  ReviewedMove move;
  // Counts half-moves from White's turn of the first move number. If Black starts at move 12,
  // index 0 is ply 1, giving 12 for Black, and index 1 is ply 2, giving 13 for White.
  const int ply = index + (firstWhite_ ? 0 : 1);
  move.number = firstNumber_ + ply / 2;
  move.white = ply % 2 == 0;
  // The index is not checked: it must lie from 0 to MoveCount() - 1.
  const auto i = static_cast<std::size_t>(index);
  move.san = sans_[i];
  move.uci = ucis_[i];
  const auto& before = analyses_[i];
  const auto& after = analyses_[i + 1];
  const bool wasBest = before && !before->line.empty() && before->line.front() == move.uci;
  if (before && after) move.rated = RateMove(before->score, after->score, wasBest);
  // Needs only the analysis before the move, so a better line can appear while the move is still
  // unrated.
  if (before && !wasBest) move.betterLine = SanLine(fens_[i], before->line, kBetterLineMoves);
  return move;
}

PlayerSummary GameReview::Summary(bool white) const {
  PlayerSummary summary;
  for (int i = 0; i < MoveCount(); ++i) {
    const ReviewedMove move = Move(i);
    if (move.white == white && move.rated) summary.Add(*move.rated);
  }
  return summary;
}

std::string GameReview::AnnotatedPgn(const std::string& annotator) const {
  PgnGame tagsOnly = game_;
  tagsOnly.moves.clear();
  if (!annotator.empty()) tagsOnly.SetTag("Annotator", annotator);
  std::string out = WritePgn(tagsOnly);
  // With no moves, WritePgn leaves just the result after the blank line that ends the tags.
  // Cutting there keeps the tags and the blank line, and the annotated movetext follows.
  out.erase(out.find("\n\n") + 2);

  // The writer appends to `out` and holds back its current line, so Finish must run before `out`
  // is returned.
  PgnLineWriter writer(out);
  const auto put = [&](const std::string& token) { writer.Put(token); };
  // A comment's words, so that a long one wraps like the moves.
  auto comment = [&](const std::string& text) {
    put("{");
    std::size_t from = 0;
    while (from < text.size()) {
      const auto space = text.find(' ', from);
      const auto end = space == std::string::npos ? text.size() : space;
      if (end > from) put(text.substr(from, end - from));
      from = end + 1;
    }
    put("}");
  };

  bool anyRated = false;
  // Stops at the first rated move; with none, the summary comment is left out.
  for (int i = 0; i < MoveCount() && !anyRated; ++i) anyRated = Move(i).rated.has_value();
  if (anyRated) comment(SummaryText(Summary(true), true) + ". " + SummaryText(Summary(false), false) + ".");

  // White's moves always carry a number. Black's need one at the start and after a comment or
  // variation, as in "1. e4 { [%eval 0.35] } 1... e5".
  bool numberNext = true;  // the next black move needs its number
  for (int i = 0; i < MoveCount(); ++i) {
    const ReviewedMove move = Move(i);
    if (move.white) put(std::to_string(move.number) + ".");
    else if (numberNext) put(std::to_string(move.number) + "...");
    put(move.san);
    numberNext = false;
    if (move.rated && move.rated->rating != MoveRating::Good) put("$" + std::to_string(RatingNag(move.rated->rating)));
    const auto& after = analyses_[static_cast<std::size_t>(i + 1)];
    // A mate on the board needs no evaluation.
    if (after && after->score != EngineScore::MateIn(0)) {
      // Put as a single token so that no line break falls inside the evaluation. The opponent is
      // to move after the move, hence the negated colour.
      put("{ [%eval " + EvalText(after->score, !move.white) + "] }");
      numberNext = true;
    }
    if (move.rated && move.rated->rating != MoveRating::Good && !move.betterLine.empty()) {
      // The parenthesis keeps to the variation's first move number, never ending a line.
      int number = move.number;
      bool white = move.white;
      for (std::size_t k = 0; k < move.betterLine.size(); ++k) {
        const std::string opening = k == 0 ? "( " : "";
        if (white) put(opening + std::to_string(number) + ".");
        else if (k == 0) put(opening + std::to_string(number) + "...");
        put(move.betterLine[k]);
        if (!white) ++number;
        white = !white;
      }
      put(")");
      numberNext = true;
    }
  }
  put(game_.result);
  writer.Finish();
  return out;
}

std::string EvalText(EngineScore score, bool whiteToMove) {
  // With Black to move, a score of 120 centipawns becomes -120 for White and is written "-1.20".
  const EngineScore white = whiteToMove ? score : score.Negated();
  if (white.IsMate()) return "#" + std::to_string(white.value);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", white.value / 100.0);
  return text;
}

// Plays the line on its own board and stops at the first move that does not fit, returning the
// moves converted so far. An unreadable `fen` gives an empty list.
std::vector<std::string> SanLine(const std::string& fen, const std::vector<std::string>& line, int count) {
  std::vector<std::string> sans;
  ChessModel model;
  if (!LoadFen(model, fen)) return sans;
  for (const std::string& text : line) {
    if (static_cast<int>(sans.size()) >= count) break;
    const auto move = FindUciMove(model, text);
    if (!move) break;
    sans.push_back(ToSan(model, *move));
    if (!model.ReplayMove(*move)) break;
  }
  return sans;
}

std::string SummaryText(const PlayerSummary& summary, bool white) {
  char accuracy[32];
  std::snprintf(accuracy, sizeof accuracy, "%.1f", summary.Accuracy());
  // Portuguese writes the decimal with a comma, so "87.5" becomes "87,5".
  std::string figure = accuracy;
  for (char& c : figure)
    if (c == '.') c = ',';
  return std::string(white ? "Brancas" : "Pretas") + ": precisão " + figure + "%; " +
         Counted(summary.Count(MoveRating::Inaccuracy), "imprecisão", "imprecisões") + ", " +
         Counted(summary.Count(MoveRating::Mistake), "erro", "erros") + ", " +
         Counted(summary.Count(MoveRating::Blunder), "erro grave", "erros graves");
}

}  // namespace tabulim
