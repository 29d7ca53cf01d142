#pragma once
// The computer opponent's search: iterative-deepening alpha-beta with a capture
// search over its own mailbox board, and the static evaluation. All state lives
// in fixed arrays inside the object; nothing is allocated while searching.

#include "board/model/chess_types.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tabulim {

// Where the engine reads the position at the start of every search.
struct EngineLinks {
  const char* cells = nullptr;  // cells[1..64] are the squares by ordinal (a8 = 1)
  const bool* whiteToMove = nullptr;
  const CastleSet* castling = nullptr;
  const Square* enPassant = nullptr;
  const int* searchDepth = nullptr;  // 1..8, read once per search
};

// Reported after each completed iteration of FindBestMove (on the searching thread).
struct SearchIteration {
  int depth = 0;
  int score = 0;                      // for the side to move, hundredths of a pawn
  std::uint64_t nodes = 0;            // AlphaBeta and CaptureSearch calls so far in this search
  const std::uint32_t* pv = nullptr;  // packed moves of the principal variation
  int pvLength = 0;
};

// A move packed in 32 bits: origin, destination, promotion piece code, flags
// (lowest byte first). Squares are engine squares 0..63 (a8 = 0, h1 = 63).
namespace engine_move {
inline constexpr int kCapture = 1, kCastling = 2, kEnPassant = 4, kDoubleStep = 8, kPawnMove = 16, kPromotion = 32;
constexpr std::uint32_t Pack(int origin, int destination, int promotion, int flags) {
  return static_cast<std::uint32_t>(origin) | (static_cast<std::uint32_t>(destination) << 8) |
         (static_cast<std::uint32_t>(promotion) << 16) | (static_cast<std::uint32_t>(flags) << 24);
}
constexpr int Origin(std::uint32_t m) { return static_cast<int>(m & 0xFF); }
constexpr int Destination(std::uint32_t m) { return static_cast<int>((m >> 8) & 0xFF); }
constexpr int Promotion(std::uint32_t m) { return static_cast<int>((m >> 16) & 0xFF); }
constexpr int Flags(std::uint32_t m) { return static_cast<int>(m >> 24); }
// Long algebraic text ("e2e4", "e7e8q").
std::string Text(std::uint32_t m);
}  // namespace engine_move

class Engine {
 public:
  // Colour and piece codes of the engine board.
  static constexpr int kWhite = 0, kBlack = 1, kEmpty = 6;
  static constexpr int kPawn = 0, kKnight = 1, kBishop = 2, kRook = 3, kQueen = 4, kKing = 5;
  static constexpr int kMaxPly = 64;
  static constexpr int kMoveStackSize = 4096;
  static constexpr int kInfinity = 10000;

  Engine();  // loads the constant tables

  void SetLinks(const EngineLinks& links) { links_ = links; }
  // Copies the position through the links and searches; the best move is then
  // the first cell of the principal-variation table.
  void FindBestMove();
  int BestOrigin() const;  // engine square 0..63 (Square ordinal - 1)
  int BestDestination() const;
  int BestPromotion() const;    // piece code 1..4, 0 when not a promotion
  std::uint64_t Nodes() const;  // nodes of the last search
  // Forgets the previous search's line (a new game in the UCI front).
  void ClearPrincipalVariation();

  // What a search leaves for the next one to read: the line tables, whose first row the
  // first iteration follows. Everything else a search uses is rebuilt at its start or
  // written before it is read, so two engines holding equal carried states give the same
  // search of the same position and depth.
  struct CarriedState {
    std::uint32_t pv[kMaxPly][kMaxPly] = {};
    int pvEnd[kMaxPly] = {};
    bool operator==(const CarriedState&) const = default;
  };
  void SaveCarried(CarriedState& out) const;
  void RestoreCarried(const CarriedState& in);

  // Set by the GUI thread to make a search unwind; the search only reads it.
  std::atomic<bool> StopRequested{false};
  // Past this many nodes a search stops as if StopRequested had been set (none by default).
  void SetNodeLimit(std::uint64_t nodes) { nodeLimit_ = nodes; }
  // Optional; called on the searching thread after each completed iteration.
  std::function<void(const SearchIteration&)> OnIteration;

  // --- Single steps of the search, public for tests and tools (perft) ---
  // The first step of FindBestMove: copy the position through the links, build
  // the score tables, clear the history; ply 0 and an empty move stack.
  void PrepareSearch();
  int AlphaBeta(int alpha, int beta, int depth);
  int CaptureSearch(int alpha, int beta);
  int Evaluate() const;
  // Fill the current ply's list; read it with ListBegin/ListEnd/MoveAt/MoveScore.
  void GenerateMoves();
  void GenerateCaptures();
  int ListBegin() const { return first_[ply_]; }
  int ListEnd() const { return first_[ply_ + 1]; }
  std::uint32_t MoveAt(int index) const { return moves_[index]; }
  int MoveScore(int index) const { return scores_[index]; }
  bool DoMove(std::uint32_t move);
  void UndoMove();
  bool KingAttacked(int colour) const;
  bool SquareAttacked(int square, int by) const;
  // With the side to move in check: the squares where a move by a piece other
  // than its king must land to end every check (the checkers and the squares
  // between them and the king). A move landing elsewhere leaves the king attacked.
  std::uint64_t EvasionTargets() const;
  // Leaf count of the generator filtered by DoMove.
  std::uint64_t Perft(int depth);
  // Continue from a deeper ply and a later point of the move stack, as if a line
  // had led to the current position (for testing the ends of the tables).
  void StartAt(int ply, int firstIndex);

  int Ply() const { return ply_; }
  int Side() const { return side_; }
  int ColourAt(int square) const { return colour_[square]; }
  int PieceAt(int square) const { return piece_[square]; }
  int CastlingBits() const { return castling_; }
  int EnPassantSquare() const { return enPassant_; }
  int ScoreTable(int colour, int kind, int square) const { return score_[colour][kind][square]; }
  int HistoryAt(int origin, int destination) const { return history_[origin][destination]; }
  std::uint32_t PrincipalMove(int column) const { return pv_[0][column]; }
  int PrincipalLength() const { return pvEnd_[0]; }

 private:
  struct UndoRecord {
    std::uint32_t move;
    int captured;
    int castling;
    int enPassant;
    int fifty;
    int material[2];
    int pawnTerm;
    bool pawnTermValid;
  };

  void LoadTables();
  void CopyPosition();
  void BuildScoreTables();
  void RebuildIncremental();
  template <bool kCapturesOnly>
  void Generate();
  // These append at `end`, the end of the list being built, kept apart from the
  // per-ply table while generating so that it stays in a register.
  [[gnu::always_inline]] void AddMove(int& end, int origin, int destination, int flags);
  // AddMove for a piece other than a pawn, quiet (flags 0) or capturing (flags 1).
  template <int kFlags>
  void AddPieceMove(int& end, int origin, int destination);
  void AddPromotions(int& end, int origin, int destination, int flags);
  void BoostPVMove();
  void PickNext(int index);
  void TakeLine(std::uint32_t move);
  // False for a move that certainly leaves the king in check, so that DoMove
  // would refuse it: one by a piece other than the king, not taking en passant,
  // that lands outside `evasions` (all squares when not in check).
  bool Escapes(std::uint32_t move, std::uint64_t evasions) const {
    const int to = engine_move::Destination(move);
    return ((evasions >> to) & 1) || piece_[engine_move::Origin(move)] == kKing ||
           (engine_move::Flags(move) & engine_move::kEnPassant);
  }
  // Inlined into DoMove and UndoMove, which call them on every move. Unscored, they
  // leave the material and the pawn-structure flag alone: UndoMove restores those
  // from the record.
  template <bool kScored = true>
  [[gnu::always_inline]] void Put(int square, int colour, int kind);
  template <bool kScored = true>
  [[gnu::always_inline]] void Remove(int square);
  template <bool kScored = true>
  [[gnu::always_inline]] void Shift(int from, int to);  // the piece on `from` to the empty square `to`
  int FirstKing(int colour) const;
  int PawnTerm() const;

  EngineLinks links_;

  // Engine board.
  std::uint8_t colour_[64];
  std::uint8_t piece_[64];
  int side_ = kWhite;
  int opponent_ = kBlack;
  int castling_ = 0;
  int enPassant_ = -1;
  int fifty_ = 0;
  int ply_ = 0;

  // Kept in step with the board by Put and Remove, so that Evaluate and the
  // attack tests need not scan the squares.
  std::uint64_t pieces_[2][6] = {};  // [colour][kind] square sets
  std::uint64_t occupied_[2] = {0, 0};
  int material_[2] = {0, 0};  // score-table sum of every piece
  // The pawn-structure part of Evaluate (White's minus Black's) only changes
  // when a pawn does; it is worked out again on the first Evaluate after that.
  mutable int pawnTerm_ = 0;
  mutable bool pawnTermValid_ = false;
  // Pawn-structure terms already worked out in this search, by pawn placement.
  struct PawnEntry {
    std::uint64_t white;
    std::uint64_t black;
    int term;
  };
  // Small enough to stay in the processor's cache: reading a far entry costs more
  // than working a structure out again.
  static constexpr int kPawnBits = 12;
  static constexpr int kPawnEntries = 1 << kPawnBits;
  mutable PawnEntry pawnEntries_[kPawnEntries];

  // Search state.
  // The move stack: moves and their ordering scores apart, so that PickNext
  // scans the scores alone.
  std::uint32_t moves_[kMoveStackSize];
  std::int32_t scores_[kMoveStackSize];
  int first_[kMaxPly + 1] = {};
  // Score of the move PickNext last brought forward at each ply: nothing left
  // in the list can score higher.
  int lastPicked_[kMaxPly + 1] = {};
  // Whether the side to move at each ply is in check: 0 no, 1 yes, -1 not known.
  std::int8_t inCheck_[kMaxPly + 1] = {};
  bool stackOverflow_ = false;
  UndoRecord undo_[kMaxPly];
  int history_[64][64] = {};
  std::uint32_t pv_[kMaxPly][kMaxPly] = {};
  int pvEnd_[kMaxPly] = {};
  bool followPV_ = false;
  std::uint64_t nodes_ = 0;
  std::uint64_t nodeLimit_ = ~std::uint64_t{0};

  // Score tables, rebuilt at every search: [colour][kind][square], material included.
  int score_[2][7][64] = {};

  // Walks of the mailbox, prepared by LoadTables: for each square and each of
  // the eight line directions (-11, -10, -9, -1, 1, 9, 10, 11) the squares in
  // order up to the border.
  std::uint8_t rayLength_[64][8];
  std::uint8_t ray_[64][8][7];
  // Square sets of the same walks: pawns of colour c attacking a square stand on
  // pawnAttackers_[c][square]; rayMask_ holds each line walk as a set; knight and
  // king targets, whose steps run in rising square order.
  std::uint64_t pawnAttackers_[2][64];
  std::uint64_t knightMask_[64];
  std::uint64_t kingMask_[64];
  std::uint64_t rayMask_[64][8];
  std::uint8_t rayIndex_[64][64];  // place of a square on the line from another, counted from 0
  std::uint64_t diagonalMask_[64];
  std::uint64_t straightMask_[64];
};

}  // namespace tabulim
