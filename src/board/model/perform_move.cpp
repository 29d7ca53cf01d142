// Playing a move: legality, the cells, the record, the view and the events in their fixed order.
#include "board/model/chess_model.h"

namespace tabulim {

// Thinking is stopped before the board changes and started again afterwards, whether or not the
// move was accepted.
bool ChessModel::MakeMove(Square oldSq, Square newSq) {
  StopThinkingHook(true);
  const bool result = PerformMove(oldSq, newSq);
  halted_ = false;
  if (thinking_) thinking_->StartThinking();
  return result;
}

// Does the same with `promotion` in force for this one move. The inner block ends before
// StartThinking, so thinking starts with the earlier piece back in place.
bool ChessModel::MakeMove(Square oldSq, Square newSq, char promotion) {
  StopThinkingHook(true);
  bool result = false;
  {
    // Put back whatever a handler throws: the piece is this move's alone.
    struct Restore {
      char& piece;
      char before;
      ~Restore() { piece = before; }
    } restore{promotionPiece_, promotionPiece_};
    promotionPiece_ = promotion;
    result = PerformMove(oldSq, newSq);
  }
  halted_ = false;
  if (thinking_) thinking_->StartThinking();
  return result;
}

// Looks at the piece and the target rank alone; whether the pawn can get there is for IsLegalMove
// to say.
bool ChessModel::IsPromotion(Square oldSq, Square newSq) const {
  if (oldSq == Square::None || newSq == Square::None) return false;
  const char piece = PieceAt(oldSq);
  return (piece == 'P' && RankOf(newSq) == 8) || (piece == 'p' && RankOf(newSq) == 1);
}

// The order matters: what must be known of the old position is read first, then the cells change,
// then the state the reply depends on, and the end-of-game tests follow. A refused move returns
// false with board and record untouched.
bool ChessModel::PerformMove(Square oldSq, Square newSq) {
  endEventGuard_ = false;
  if (!IsLegalMove(oldSq, newSq)) return false;

  // The mover's own king has passed the legality test, so true here means the opponent's king is
  // attacked. Promotion, en passant and castling work it out again below.
  bool check = WhiteKingAttacked(oldSq, newSq) || BlackKingAttacked(oldSq, newSq);
  bool draw = false;
  const Square enPassantBefore = enPassant_;
  // EnPassantVictim needs the pawn on its old square and an empty target, so it can't wait until
  // the cells have changed.
  const Square epVictim = EnPassantVictim(oldSq, newSq);

  // A game loaded with black to move has no white entry for its first move.
  if (currentMove_ == firstMove_) {
    if (whiteToMove_) firstWhite_ = true;
    else if (lastMove_ == firstMove_ && lastWhite_) firstWhite_ = false;
  }
  // An entry holds a position together with the move played from it, so this one is filled before
  // the cells change.
  MoveInfo& before = EntryForWrite(currentMove_, whiteToMove_);
  RecordPosition(before);
  before.OldSq = oldSq;
  before.NewSq = newSq;
  ForgetRepetition();

  if (view_) {
    view_->RedrawSquare(oldSq);
    if (view_->AnimateMoves() && !(oldSq == view_->DragStartSquare() && newSq == view_->DropSquare())) {
      view_->DrawBoardLines();
      view_->AnimateMove(oldSq, newSq, view_->AnimationDelay());
    }
  }

  // An en passant capture finds a blank here, so it gets its own OnCapture further down.
  const char captured = board_[Ord(newSq)];
  board_[Ord(newSq)] = board_[Ord(oldSq)];
  board_[Ord(oldSq)] = ' ';

  if (view_) {
    view_->RedrawSquare(newSq);
    view_->DrawPiece(newSq, board_[Ord(newSq)]);
    view_->DrawBoardLines();
  }

  if (!whiteToMove_) ++currentMove_;
  whiteToMove_ = !whiteToMove_;
  lastMove_ = currentMove_;
  lastWhite_ = whiteToMove_;
  ForgetRepetition();

  // Handlers run in the middle of the move: at this point a promoting pawn is still a pawn, a pawn
  // taken en passant is still on the board, and a castling rook hasn't moved.
  if (OnLegalMove) OnLegalMove(*this, oldSq, newSq);
  if (captured != ' ' && OnCapture) OnCapture(*this, oldSq, newSq, captured);

  const char moved = board_[Ord(newSq)];
  if ((moved == 'P' || moved == 'p') && (RankOf(newSq) == 8 || RankOf(newSq) == 1)) {
    if (OnPromotion) OnPromotion(*this, oldSq, newSq, promotionPiece_);
    // Read after the handler, so a piece it sets in promotionPiece_ is the one used. Subtracting
    // 32 below turns a lower-case ASCII letter into upper case, 'q' (113) into 'Q' (81).
    const char lower = PromotionLetter(promotionPiece_);
    board_[Ord(newSq)] = RankOf(newSq) == 8 ? static_cast<char>(lower - 32) : lower;
    if (view_) {
      view_->PlacePromotedPiece(newSq);
      view_->DrawBoardLines();
    }
    // The first result was worked out with a pawn on this square; the new piece may attack the
    // king.
    check = WhiteKingAttacked(newSq, newSq) || BlackKingAttacked(newSq, newSq);
  }

  if (epVictim != Square::None && newSq == enPassantBefore) {
    if (OnCapture) OnCapture(*this, oldSq, newSq, board_[Ord(epVictim)]);
    board_[Ord(epVictim)] = ' ';
    if (view_) {
      view_->RedrawSquare(epVictim);
      view_->DrawBoardLines();
    }
    check = WhiteKingAttacked(newSq, newSq) || BlackKingAttacked(newSq, newSq);
  }

  const char piece = board_[Ord(newSq)];
  // Set after a double step whether or not an enemy pawn stands ready (E2 to E4 gives E3), and
  // cleared after any other move, so the chance lasts one turn.
  if ((piece == 'P' && RankOf(oldSq) == 2 && RankOf(newSq) == 4) ||
      (piece == 'p' && RankOf(oldSq) == 7 && RankOf(newSq) == 5))
    enPassant_ = static_cast<Square>((Ord(oldSq) + Ord(newSq)) / 2);
  else enPassant_ = Square::None;

  struct RookJump {
    char king;
    Square from, to, rookFrom, rookTo;
  };
  using S = Square;
  static constexpr RookJump kRookJumps[] = {
      {'K', S::E1, S::G1, S::H1, S::F1},
      {'K', S::E1, S::C1, S::A1, S::D1},
      {'k', S::E8, S::G8, S::H8, S::F8},
      {'k', S::E8, S::C8, S::A8, S::D8},
  };
  for (const RookJump& j : kRookJumps) {
    // The king has already moved with the cells above, so only the rook is left to do.
    if (piece != j.king || oldSq != j.from || newSq != j.to) continue;
    const char rook = j.king == 'K' ? 'R' : 'r';
    board_[Ord(j.rookTo)] = rook;
    board_[Ord(j.rookFrom)] = ' ';
    if (view_) {
      view_->RedrawSquare(j.rookFrom);
      view_->DrawPiece(j.rookTo, rook);
      view_->DrawBoardLines();
    }
    // The castled rook may give check.
    check = WhiteKingAttacked(newSq, newSq) || BlackKingAttacked(newSq, newSq);
    if (OnCastle) OnCastle(*this, oldSq, newSq);
    break;
  }

  // Called for both squares: the origin covers a king or rook leaving home, the target a rook
  // captured in its corner. A rook going from H1 to H8 ends the king-side right of both colours.
  auto dropRights = [this](Square s) {
    switch (s) {
      case Square::A1: castlingAllowed_.Exclude(CanStillCastle::WhiteQueenSide); break;
      case Square::E1:
        castlingAllowed_.Exclude(CanStillCastle::WhiteKingSide);
        castlingAllowed_.Exclude(CanStillCastle::WhiteQueenSide);
        break;
      case Square::H1: castlingAllowed_.Exclude(CanStillCastle::WhiteKingSide); break;
      case Square::A8: castlingAllowed_.Exclude(CanStillCastle::BlackQueenSide); break;
      case Square::E8:
        castlingAllowed_.Exclude(CanStillCastle::BlackKingSide);
        castlingAllowed_.Exclude(CanStillCastle::BlackQueenSide);
        break;
      case Square::H8: castlingAllowed_.Exclude(CanStillCastle::BlackKingSide); break;
      default: break;
    }
  };
  dropRights(oldSq);
  dropRights(newSq);

  // Judged by the move rules alone: the entry of the new position is not written yet, and a
  // repetition this move completes is reported below and freezes the game from the next move on.
  const bool hasMoves = HasLegalMoveByRules();

  if (check) {
    if (OnCheck) OnCheck(*this, oldSq, newSq);
    if (!hasMoves && OnMate) {
      endEventGuard_ = true;
      OnMate(*this, oldSq, newSq);
    }
  } else if (!hasMoves) {
    if (OnStaleMate) OnStaleMate(*this, oldSq, newSq);
    draw = true;
  }

  if (Material(true) < 5 && Material(false) < 5) {
    if (OnNoMatingMaterial) OnNoMatingMaterial(*this);
    draw = true;
  }

  // The new position gets its entry with no move in it yet; the next PerformMove fills in the
  // squares. It has to be written before the repetition test, so that this position counts.
  MoveInfo& after = EntryForWrite(currentMove_, whiteToMove_);
  RecordPosition(after);
  after.OldSq = Square::None;
  after.NewSq = Square::None;
  lastMove_ = currentMove_;
  lastWhite_ = whiteToMove_;
  ForgetRepetition();

  if (IsThreefoldPosition()) {
    if (OnThreefoldPosition) OnThreefoldPosition(*this);
    draw = true;
  }

  // Several reasons for a draw can meet in one move, yet OnDraw is raised once.
  if (draw && OnDraw) {
    endEventGuard_ = true;
    OnDraw(*this);
  }
  if (OnPaint) OnPaint(*this);
  return true;
}

// Goes through PerformMove so that the record, the en passant square and the castling rights come
// out as in play. The freeze is off, so a repetition along the way doesn't stop the moves after
// it.
bool ChessModel::ReplayMove(const LegalMove& move) {
  // The events, the view, the freeze and the promotion piece are the game's own: parked
  // for the one move and put back whatever happens.
  struct Parked {
    ChessModel& m;
    MoveEvent legal, castle, check, mate, staleMate;
    CaptureEvent capture;
    PromotionEvent promotion;
    NotifyEvent noMaterial, threefold, draw, paint;
    BoardViewHooks* view;
    bool freeze;
    char piece;
    explicit Parked(ChessModel& model)
        : m(model),
          legal(std::move(m.OnLegalMove)),
          castle(std::move(m.OnCastle)),
          check(std::move(m.OnCheck)),
          mate(std::move(m.OnMate)),
          staleMate(std::move(m.OnStaleMate)),
          capture(std::move(m.OnCapture)),
          promotion(std::move(m.OnPromotion)),
          noMaterial(std::move(m.OnNoMatingMaterial)),
          threefold(std::move(m.OnThreefoldPosition)),
          draw(std::move(m.OnDraw)),
          paint(std::move(m.OnPaint)),
          view(m.view_),
          freeze(m.repetitionFreeze_),
          piece(m.promotionPiece_) {
      // Moving from an event doesn't promise to leave it empty, so each is cleared by hand;
      // otherwise PerformMove might still call it.
      m.OnLegalMove = nullptr;
      m.OnCastle = nullptr;
      m.OnCheck = nullptr;
      m.OnMate = nullptr;
      m.OnStaleMate = nullptr;
      m.OnCapture = nullptr;
      m.OnPromotion = nullptr;
      m.OnNoMatingMaterial = nullptr;
      m.OnThreefoldPosition = nullptr;
      m.OnDraw = nullptr;
      m.OnPaint = nullptr;
      m.view_ = nullptr;
      m.repetitionFreeze_ = false;
    }
    ~Parked() {
      m.OnLegalMove = std::move(legal);
      m.OnCastle = std::move(castle);
      m.OnCheck = std::move(check);
      m.OnMate = std::move(mate);
      m.OnStaleMate = std::move(staleMate);
      m.OnCapture = std::move(capture);
      m.OnPromotion = std::move(promotion);
      m.OnNoMatingMaterial = std::move(noMaterial);
      m.OnThreefoldPosition = std::move(threefold);
      m.OnDraw = std::move(draw);
      m.OnPaint = std::move(paint);
      m.view_ = view;
      m.repetitionFreeze_ = freeze;
      m.promotionPiece_ = piece;
    }
  } parked(*this);
  if (move.promotion != '\0') promotionPiece_ = move.promotion;
  const bool played = PerformMove(move.from, move.to);
  endEventGuard_ = false;
  return played;
}

}  // namespace tabulim
