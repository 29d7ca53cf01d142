#pragma once
// The board's rules model and game record: cells, side to move, castling rights,
// en passant square, legality, move execution with its events, navigation,
// move list and repetition. Plain C++; view and thinking are reached through hooks.

#include "board/model/board_hooks.h"
#include "board/model/chess_types.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulim {

class ChessModel;

using MoveEvent = std::function<void(ChessModel& sender, Square oldSq, Square newSq)>;
using CaptureEvent = std::function<void(ChessModel& sender, Square oldSq, Square newSq, char capturedPiece)>;
using PromotionEvent = std::function<void(ChessModel& sender, Square oldSq, Square newSq, char& newPiece)>;
using NotifyEvent = std::function<void(ChessModel& sender)>;
using OneSquareEvent = std::function<void(ChessModel& sender, Square square)>;

// What a pawn becomes for this promotion letter, either case: 'q', 'r', 'b' or 'n'; the
// queen for anything else, so that no foreign letter reaches the cells.
constexpr char PromotionLetter(char letter) {
  const char lower = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter + 32) : letter;
  return lower == 'r' || lower == 'b' || lower == 'n' ? lower : 'q';
}

// One legal move; a pawn reaching the last rank carries the piece it becomes.
struct LegalMove {
  Square from = Square::None;
  Square to = Square::None;
  char promotion = '\0';  // 'q', 'r', 'b' or 'n' for a promotion, else NUL
};

class ChessModel {
 public:
  ChessModel();
  virtual ~ChessModel();
  ChessModel(const ChessModel&) = delete;
  ChessModel& operator=(const ChessModel&) = delete;

  // Hooks are not owned; null means "none".
  void SetViewHooks(BoardViewHooks* view) { view_ = view; }
  void SetThinkingHooks(ThinkingHooks* thinking) { thinking_ = thinking; }

  // --- State and position string ---
  std::string Position() const;
  void SetPosition(std::string_view text);
  bool WhiteToMove() const { return whiteToMove_; }
  void SetWhiteToMove(bool value);
  CastleSet CastlingAllowed() const { return castlingAllowed_; }
  void SetCastlingAllowed(CastleSet value) { castlingAllowed_ = value; }
  Square EnPassant() const { return enPassant_; }
  void SetEnPassant(Square value);  // accepted for ranks 6 and 3 only
  int CurrentMove() const { return currentMove_; }
  void SetCurrentMove(int) {}  // read-only in effect
  char PromotionPiece() const { return promotionPiece_; }
  void SetPromotionPiece(char letter) { promotionPiece_ = letter; }
  int FirstMove() const { return firstMove_; }
  bool FirstWhite() const { return firstWhite_; }
  int LastMove() const { return lastMove_; }
  bool LastWhite() const { return lastWhite_; }

  // Read-only views for the search worker; it reads them only while every writer
  // waits (worker resumed after StopThinking, or blocked in a hand-back).
  const bool& WhiteToMoveRef() const { return whiteToMove_; }
  const CastleSet& CastlingRef() const { return castlingAllowed_; }
  const Square& EnPassantRef() const { return enPassant_; }

  // Cells 0..65: 0 is a filler, 1..64 the squares by ordinal, 65 a NUL.
  const char* Cells() const { return board_.data(); }
  char PieceAt(Square s) const { return board_[Ord(s)]; }
  // 1 white, 0 black, -1 no piece (None reads cell 0).
  int PieceColor(Square s) const;

  void ResetGame();
  void NewGame();

  // --- Legality ---
  bool IsLegalMove(Square oldSq, Square newSq) const;
  bool HasLegalMove() const;
  // Every move IsLegalMove allows, by origin then destination; a promotion as four
  // moves (queen, rook, bishop, knight).
  std::vector<LegalMove> LegalMoves() const;
  // On by default: a placement seen three times freezes the game. A front that leaves
  // draws to its host turns it off and so plays by the move rules alone.
  bool RepetitionFreeze() const { return repetitionFreeze_; }
  void SetRepetitionFreeze(bool on) { repetitionFreeze_ = on; }
  bool WhiteKingAttacked(Square oldSq, Square newSq) const;
  bool BlackKingAttacked(Square oldSq, Square newSq) const;
  bool PawnMoveOk(Square oldSq, Square newSq) const;
  bool KnightMoveOk(Square oldSq, Square newSq) const;
  bool BishopMoveOk(Square oldSq, Square newSq) const;
  bool RookMoveOk(Square oldSq, Square newSq) const;
  bool QueenMoveOk(Square oldSq, Square newSq) const;
  bool KingMoveOk(Square oldSq, Square newSq) const;

  // --- Moves ---
  bool MakeMove(Square oldSq, Square newSq);
  // The same, a promotion making `promotion` ('q', 'r', 'b' or 'n'): OnPromotion is fired
  // with it, and the piece in force for other moves is back as it was before the
  // thinking restarts, so the computer's and the peer's promotions do not follow it.
  bool MakeMove(Square oldSq, Square newSq, char promotion);
  // Whether the move takes a pawn to the last rank (legality aside).
  bool IsPromotion(Square oldSq, Square newSq) const;
  bool PerformMove(Square oldSq, Square newSq);
  // Plays one move of a recorded game: legal by the move rules alone (a repetition does
  // not freeze the record), promoting to the move's piece, with no event and no drawing.
  bool ReplayMove(const LegalMove& move);

  // --- Game record ---
  bool GotoMove(int moveNumber, bool white);
  bool TakeBackMove();
  bool ForwardMove();
  void GetMoveList(std::vector<std::string>& list) const;
  bool IsThreefoldPosition() const;
  // Entry (moveNumber, side) of the record; an empty entry outside what was ever written.
  const MoveInfo& HistoryEntry(int moveNumber, bool white) const;

  // --- Flags shared with the thinking control ---
  bool Halted() const { return halted_; }
  void SetHalted(bool value) { halted_ = value; }
  bool EndEventGuard() const { return endEventGuard_; }

  // --- Events (fired only when assigned, sender first) ---
  MoveEvent OnLegalMove;
  CaptureEvent OnCapture;
  PromotionEvent OnPromotion;
  MoveEvent OnCastle;
  MoveEvent OnCheck;
  MoveEvent OnMate;
  MoveEvent OnStaleMate;
  NotifyEvent OnNoMatingMaterial;
  NotifyEvent OnThreefoldPosition;
  NotifyEvent OnDraw;
  NotifyEvent OnPaint;

 protected:
  BoardViewHooks* view_ = nullptr;
  ThinkingHooks* thinking_ = nullptr;

 private:
  // The board's fields; caches and helpers follow.
  std::array<char, 66> board_{};
  bool whiteToMove_ = true;
  CastleSet castlingAllowed_ = CastleSet::All();
  Square enPassant_ = Square::None;
  int currentMove_ = 1;
  char promotionPiece_ = 'q';
  int firstMove_ = 1;
  int lastMove_ = 1;
  bool firstWhite_ = true;
  bool lastWhite_ = true;
  bool halted_ = false;
  bool endEventGuard_ = false;
  bool repetitionFreeze_ = true;
  std::vector<std::array<MoveInfo, 2>> history_;  // [move][0 white, 1 black]; grows as needed
  // Repetition status of the current entry: -1 unknown, else 0/1. Every change of the
  // record, the side to move or the move number forgets it.
  mutable signed char repetitionCache_ = -1;

  void StopThinkingHook(bool beforeMove = false);
  void ForgetRepetition() { repetitionCache_ = -1; }
  MoveInfo& EntryForWrite(int moveNumber, bool white);
  void RecordPosition(MoveInfo& entry) const;
  // Legality without the repetition freeze.
  bool IsLegalByRules(Square oldSq, Square newSq) const;
  bool HasLegalMoveByRules() const;
  // Calls found(from, to) for each legal pair by the move rules, origin by origin, until it returns true.
  template <class Found>
  bool FindLegalPair(Found&& found) const;
  bool Frozen() const { return repetitionFreeze_ && IsThreefoldPosition(); }
  bool KingAttacked(bool whiteKing, Square oldSq, Square newSq) const;
  // Square of the pawn an en passant capture old->new would take; None when the move is none.
  Square EnPassantVictim(Square oldSq, Square newSq) const;
  bool SlideOk(Square oldSq, Square newSq, bool diagonal) const;
  // Material of one side for the mating-material rule.
  int Material(bool white) const;
};

}  // namespace tabulim
