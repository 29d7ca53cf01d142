#pragma once
// What the rules model asks of the view and of the thinking control. The model
// works without either (core tests, the UCI front); the board widget supplies both.

#include "board/model/chess_types.h"

#include <string>

namespace tabulim {

class BoardViewHooks {
 public:
  virtual ~BoardViewHooks() = default;
  // Whole board from the cells.
  virtual void Paint() = 0;
  // Square background only; erases the piece drawn there.
  virtual void RedrawSquare(Square s) = 0;
  // Never called with the blank.
  virtual void DrawPiece(Square s, char letter) = 0;
  // Grid lines, when the board shows them.
  virtual void DrawBoardLines() = 0;
  // The model has already written the promoted letter into the cell; repaint the square.
  virtual void PlacePromotedPiece(Square s) = 0;
  // Repaint every square whose letter differs from `earlier` (64 characters), then the lines.
  virtual void RedrawChangedSquares(const std::string& earlier) = 0;
  // Slide the piece on `origin` to `destination`; returns when done, processes no events.
  virtual void AnimateMove(Square origin, Square destination, int delay) = 0;
  virtual bool AnimateMoves() const = 0;
  virtual int AnimationDelay() const = 0;
  // Square the last drag began on and the square of its accepted drop; None before any drag.
  virtual Square DragStartSquare() const = 0;
  virtual Square DropSquare() const = 0;
};

class ThinkingHooks {
 public:
  virtual ~ThinkingHooks() = default;
  // Returns only when the worker is parked (or at once: no worker, outside engine,
  // or the end-of-game guard is set). The model sets Halted after it returns.
  virtual void StopThinking() = 0;
  // Before a move on the board: as StopThinking, except that a search of the positions the
  // move may lead to, made on the player's time, goes on; the move may be one it searches.
  virtual void StopThinkingBeforeMove() { StopThinking(); }
  // Lets the computer move if it is its turn.
  virtual void StartThinking() = 0;
};

}  // namespace tabulim
