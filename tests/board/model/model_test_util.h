/*
 * Drives a ChessModel from short text and turns what it reports into text that a test can compare
 * in one line. Play feeds moves to the model, EventLog fills the event handlers, and the two
 * recording classes stand in for the view and thinking hooks. Recorders are attached after any
 * preparatory moves, because they keep whatever is fired from then on. They append in call order,
 * so the joined text also proves the sequence.
 */
#pragma once
// Helpers for the rules model tests: playing moves written as "e2e4" / "a7a8n",
// and recorders for events and hook calls.

#include "board/model/chess_model.h"
#include "board/model/fen.h"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tabulim::testing {

inline Square Sq(std::string_view name) { return SquareFromName(name); }

// Plays space-separated moves through MakeMove; false at the first refused one.
inline bool Play(ChessModel& m, std::string_view moves) {
  std::istringstream in{std::string(moves)};
  std::string mv;
  while (in >> mv) {
    // The fifth letter sets the model's promotion piece before the move. The setting stays for
    // later promotions, so a test that needs another piece must name it again.
    if (mv.size() == 5) m.SetPromotionPiece(mv[4]);
    // Moves before the refused one remain on the board; a failed Play does not roll back.
    if (!m.MakeMove(Sq(mv.substr(0, 2)), Sq(mv.substr(2, 2)))) return false;
  }
  // An empty text plays nothing and succeeds, which lets table cases leave out their preparatory
  // moves.
  return true;
}

// Every event of the model as one line of text, in firing order.
struct EventLog {
  std::vector<std::string> lines;

  // The handlers hold a pointer to this log, so it must neither move nor die while the model can
  // still fire events. Attaching replaces handlers already set; a test that wants its own must
  // assign it afterwards.
  void Attach(ChessModel& m) {
    auto mv = [this](const char* name) {
      return [this, name](ChessModel&, Square o, Square n) {
        lines.push_back(std::string(name) + " " + SquareName(o) + "-" + SquareName(n));
      };
    };
    auto note = [this](const char* name) { return [this, name](ChessModel&) { lines.push_back(name); }; };
    m.OnLegalMove = mv("LegalMove");
    m.OnCapture = [this](ChessModel&, Square o, Square n, char piece) {
      lines.push_back("Capture " + SquareName(o) + "-" + SquareName(n) + " " + piece);
    };
    // The handler leaves the piece reference alone, so recording does not alter the promotion.
    m.OnPromotion = [this](ChessModel&, Square o, Square n, char&) {
      lines.push_back("Promotion " + SquareName(o) + "-" + SquareName(n));
    };
    m.OnCastle = mv("Castle");
    m.OnCheck = mv("Check");
    m.OnMate = mv("Mate");
    m.OnStaleMate = mv("StaleMate");
    m.OnNoMatingMaterial = note("NoMatingMaterial");
    m.OnThreefoldPosition = note("ThreefoldPosition");
    m.OnDraw = note("Draw");
    m.OnPaint = note("Paint");
  }
  std::string Joined() const {
    std::string s;
    for (const auto& l : lines) s += (s.empty() ? "" : ", ") + l;
    return s;
  }
};

// Records every hook call as text; drag squares and animation are settable.
class RecordingView : public BoardViewHooks {
 public:
  std::vector<std::string> calls;
  bool animate = true;
  // The value itself is arbitrary but appears in expected texts such as "Animate E2-E4 7".
  int delay = 7;
  // A move that matches both squares counts as already shown by dragging and is not animated.
  Square dragStart = Square::None;
  Square drop = Square::None;

  void Paint() override { calls.push_back("Paint"); }
  void RedrawSquare(Square s) override { calls.push_back("RedrawSquare " + SquareName(s)); }
  void DrawPiece(Square s, char letter) override { calls.push_back("DrawPiece " + SquareName(s) + " " + letter); }
  void DrawBoardLines() override { calls.push_back("Lines"); }
  void PlacePromotedPiece(Square s) override { calls.push_back("PlacePromotedPiece " + SquareName(s)); }
  void RedrawChangedSquares(const std::string& earlier) override { calls.push_back("RedrawChangedSquares " + earlier); }
  void AnimateMove(Square o, Square n, int d) override {
    calls.push_back("Animate " + SquareName(o) + "-" + SquareName(n) + " " + std::to_string(d));
  }
  bool AnimateMoves() const override { return animate; }
  int AnimationDelay() const override { return delay; }
  Square DragStartSquare() const override { return dragStart; }
  Square DropSquare() const override { return drop; }
  std::string Joined() const {
    std::string s;
    for (const auto& l : calls) s += (s.empty() ? "" : ", ") + l;
    return s;
  }
};

class RecordingThinking : public ThinkingHooks {
 public:
  // Stop and Start share one list so that their order can be checked.
  std::vector<std::string> calls;
  void StopThinking() override { calls.push_back("Stop"); }
  void StartThinking() override { calls.push_back("Start"); }
};

}  // namespace tabulim::testing
