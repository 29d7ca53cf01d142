// Iterative deepening, alpha-beta and capture search, move ordering.
#include "board/engine/engine.h"

#include "board/engine/search_depth_rule.h"

#include <cstring>

namespace tabulim {

// Square 52 gives column 4 and row 6, hence "e2". Promotion codes 1 to 4 index "?nbrq" directly,
// so the placeholder at 0 is not reached.
std::string engine_move::Text(std::uint32_t m) {
  auto name = [](int sq) { return std::string{static_cast<char>('a' + sq % 8), static_cast<char>('8' - sq / 8)}; };
  std::string text = name(Origin(m)) + name(Destination(m));
  if ((Flags(m) & kPromotion) && Promotion(m) >= 1 && Promotion(m) <= 4) text += "?nbrq"[Promotion(m)];
  return text;
}

Engine::Engine() {
  for (int n = 0; n < 64; ++n) colour_[n] = piece_[n] = kEmpty;
  LoadTables();
}

int Engine::BestOrigin() const { return engine_move::Origin(pv_[0][0]); }
int Engine::BestDestination() const { return engine_move::Destination(pv_[0][0]); }
int Engine::BestPromotion() const { return engine_move::Promotion(pv_[0][0]); }
std::uint64_t Engine::Nodes() const { return nodes_; }

void Engine::ClearPrincipalVariation() {
  std::memset(pv_, 0, sizeof pv_);
  std::memset(pvEnd_, 0, sizeof pvEnd_);
}

void Engine::SaveCarried(CarriedState& out) const {
  std::memcpy(out.pv, pv_, sizeof pv_);
  std::memcpy(out.pvEnd, pvEnd_, sizeof pvEnd_);
}

void Engine::RestoreCarried(const CarriedState& in) {
  std::memcpy(pv_, in.pv, sizeof pv_);
  std::memcpy(pvEnd_, in.pvEnd, sizeof pvEnd_);
}

void Engine::CopyPosition() {
  for (int n = 0; n < 64; ++n) {
    const char letter = links_.cells ? links_.cells[n + 1] : ' ';
    int colour = kEmpty, kind = kEmpty;
    if (IsWhitePiece(letter) || IsBlackPiece(letter)) {
      // Setting bit 0x20 lowers an ASCII letter, so 'N' and 'n' share a case; the colour is taken
      // from the original letter.
      switch (letter | 0x20) {
        case 'p': kind = kPawn; break;
        case 'n': kind = kKnight; break;
        case 'b': kind = kBishop; break;
        case 'r': kind = kRook; break;
        case 'q': kind = kQueen; break;
        case 'k': kind = kKing; break;
        default: break;
      }
      // A letter that names no piece leaves the square empty.
      if (kind != kEmpty) colour = IsWhitePiece(letter) ? kWhite : kBlack;
    }
    colour_[n] = static_cast<std::uint8_t>(colour);
    piece_[n] = static_cast<std::uint8_t>(kind);
  }
  side_ = (links_.whiteToMove && *links_.whiteToMove) ? kWhite : kBlack;
  opponent_ = side_ ^ 1;
  castling_ = links_.castling ? links_.castling->Bits() & 15 : 0;
  // Only a square that a pawn of the opponent has just passed over can be taken
  // onto; anything else would make the capture remove a stranger.
  int e = links_.enPassant ? Ord(*links_.enPassant) - 1 : -1;
  if (e >= 0) {
    // With White to move and e6 (20) as the target, the black pawn must stand on e5 (28). The rank
    // is tested first, which keeps `behind` from indexing outside the board.
    const int behind = side_ == kWhite ? e + 8 : e - 8;
    const bool rankOk = side_ == kWhite ? (e >= 16 && e <= 23) : (e >= 40 && e <= 47);
    if (!rankOk || colour_[e] != kEmpty || colour_[behind] != opponent_ || piece_[behind] != kPawn) e = -1;
  }
  enPassant_ = e;
  fifty_ = 0;
  ply_ = 0;
  first_[0] = 0;
  inCheck_[0] = -1;
}

void Engine::PrepareSearch() {
  // The incremental sums come last because material is added up from the score tables over the
  // copied board. The line tables are left as they were, for the first iteration to follow.
  CopyPosition();
  BuildScoreTables();
  RebuildIncremental();
  std::memset(history_, 0, sizeof history_);
  // No placement has white and black pawns on one square: these entries never match.
  for (PawnEntry& entry : pawnEntries_) entry.white = entry.black = ~std::uint64_t{0};
  stackOverflow_ = false;
  nodes_ = 0;
}

void Engine::StartAt(int ply, int firstIndex) {
  // Index 4096 is allowed on purpose: it stands for a full move stack, while the ply stops at 63,
  // the last row.
  ply_ = ply < 0 ? 0 : ply >= kMaxPly ? kMaxPly - 1 : ply;
  first_[ply_] = firstIndex < 0 ? 0 : firstIndex > kMoveStackSize ? kMoveStackSize : firstIndex;
  inCheck_[ply_] = -1;
}

void Engine::FindBestMove() {
  PrepareSearch();
  followPV_ = true;
  const int depth = ClampSearchDepth(links_.searchDepth ? *links_.searchDepth : kMinSearchDepth);
  for (int d = 1; d <= depth; ++d) {
    if (StopRequested.load(std::memory_order_relaxed)) continue;
    followPV_ = true;
    // The window opens at -10000, so even being mated at ply 2, worth -9998, raises alpha and
    // leaves a move in the line.
    const int score = AlphaBeta(-kInfinity, kInfinity, d);
    if (OnIteration && !StopRequested.load(std::memory_order_relaxed)) {
      SearchIteration it;
      it.depth = d;
      it.score = score;
      it.nodes = nodes_;
      it.pv = pv_[0];
      it.pvLength = pvEnd_[0];
      OnIteration(it);
    }
  }
}

void Engine::BoostPVMove() {
  followPV_ = false;
  const std::uint32_t pv = pv_[0][ply_];
  const int end = first_[ply_ + 1];
  for (int i = first_[ply_]; i < end; ++i) {
    // Only origin and destination are compared, so among promotions on the same squares the first
    // listed gets the bonus. A zero entry matches nothing, as no move ends where it starts.
    // Without a match, following stops here.
    if (((moves_[i] ^ pv) & 0xFFFF) == 0) {
      followPV_ = true;
      scores_[i] += 10000000;
      return;
    }
  }
}

// Selection sort one step at a time, since a cutoff often makes sorting the rest needless. With
// scores 9, 9, 5 the second call returns at once, because 9 equals the last pick. Moves and scores
// must be swapped together.
void Engine::PickNext(int index) {
  int bestScore = scores_[index];
  // Already the first of the highest remaining scores.
  if (bestScore == lastPicked_[ply_]) return;
  const int end = first_[ply_ + 1];
  int best = index;
  for (int i = index + 1; i < end; ++i) {
    if (scores_[i] > bestScore) {
      bestScore = scores_[i];
      best = i;
    }
  }
  if (best != index) {
    const std::uint32_t move = moves_[index];
    moves_[index] = moves_[best];
    moves_[best] = move;
    scores_[best] = scores_[index];
    scores_[index] = bestScore;
  }
  lastPicked_[ply_] = bestScore;
}

// Row p starts at column p. At ply 2, with row 3 ending at 5, the move goes in column 2, columns 3
// and 4 are copied, and row 2 also ends at 5.
void Engine::TakeLine(std::uint32_t move) {
  const int p = ply_;
  pv_[p][p] = move;
  const int end = pvEnd_[p + 1];
  for (int j = p + 1; j < end; ++j) pv_[p][j] = pv_[p + 1][j];
  pvEnd_[p] = end;
}

int Engine::AlphaBeta(int alpha, int beta, int depth) {
  // CaptureSearch adds to the same count but leaves the limit test to the next AlphaBeta call.
  if (++nodes_ > nodeLimit_) StopRequested.store(true, std::memory_order_relaxed);
  if (StopRequested.load(std::memory_order_relaxed)) return 0;
  if (depth == 0) return CaptureSearch(alpha, beta);
  pvEnd_[ply_] = ply_;
  const bool inCheck = KingAttacked(side_);
  inCheck_[ply_] = inCheck;
  // A check is searched one ply deeper, so the depth alone does not bound a line of checks; the
  // kMaxPly test below does.
  if (inCheck) ++depth;
  GenerateMoves();
  if (stackOverflow_) {
    stackOverflow_ = false;
    return Evaluate();
  }
  if (followPV_) BoostPVMove();
  const std::uint64_t evasions = inCheck ? EvasionTargets() : ~std::uint64_t{0};
  bool legal = false;
  for (int i = first_[ply_]; i < first_[ply_ + 1]; ++i) {
    if (StopRequested.load(std::memory_order_relaxed)) break;
    PickNext(i);
    const std::uint32_t move = moves_[i];
    // The mask cheaply drops moves that cannot answer a check; DoMove still decides the rest, such
    // as a pinned piece. A refused move is not undone.
    if (!Escapes(move, evasions) || !DoMove(move)) continue;
    legal = true;
    // At ply 63 the first legal move returns here, so TakeLine never reads a row past the end of
    // pvEnd_.
    if (ply_ >= kMaxPly) {  // the tables end here: no deeper line
      UndoMove();
      return Evaluate();
    }
    const int x = -AlphaBeta(-beta, -alpha, depth - 1);
    UndoMove();
    if (x > alpha) {
      history_[engine_move::Origin(move)][engine_move::Destination(move)] += depth;
      if (x >= beta) return beta;
      alpha = x;
      TakeLine(move);
    }
  }
  // Adding the ply favours quicker mates: mated at ply 3 scores -9997, at ply 5 -9995, so the
  // winner prefers the former. Without check it is stalemate, 0.
  if (!legal) return inCheck ? -kInfinity + ply_ : 0;
  if (fifty_ > 100) return 0;
  return alpha;
}

int Engine::CaptureSearch(int alpha, int beta) {
  ++nodes_;
  pvEnd_[ply_] = ply_;
  const bool inCheck = KingAttacked(side_);
  inCheck_[ply_] = inCheck;
  // In check, every move is tried and the static score is not accepted, since the threat may be
  // decisive. Otherwise the side may decline all captures, so that score becomes the lower bound.
  if (inCheck) {
    GenerateMoves();
  } else {
    const int x = Evaluate();
    if (x >= beta) return beta;
    if (x > alpha) alpha = x;
    GenerateCaptures();
  }
  if (stackOverflow_) {
    stackOverflow_ = false;
    return Evaluate();
  }
  if (followPV_) BoostPVMove();
  const std::uint64_t evasions = inCheck ? EvasionTargets() : ~std::uint64_t{0};
  bool legal = false;
  for (int i = first_[ply_]; i < first_[ply_ + 1]; ++i) {
    PickNext(i);
    const std::uint32_t move = moves_[i];
    if (!Escapes(move, evasions) || !DoMove(move)) continue;
    legal = true;
    if (ply_ >= kMaxPly) {
      UndoMove();
      return Evaluate();
    }
    const int x = -CaptureSearch(-beta, -alpha);
    UndoMove();
    if (x > alpha) {
      if (x >= beta) return beta;
      alpha = x;
      TakeLine(move);
    }
  }
  // Only a check makes an empty result mate; otherwise just captures were listed and quiet moves
  // may exist.
  if (!legal && inCheck) return -kInfinity + ply_;
  return alpha;
}

std::uint64_t Engine::Perft(int depth) {
  if (depth <= 0) return 1;
  GenerateMoves();
  std::uint64_t count = 0;
  const int end = first_[ply_ + 1];
  for (int i = first_[ply_]; i < end; ++i) {
    if (!DoMove(moves_[i])) continue;
    // Legal moves at the last level count without recursing. From the usual starting position,
    // depth 1 gives 20 and depth 2 gives 400.
    count += depth == 1 || ply_ >= kMaxPly ? 1 : Perft(depth - 1);
    UndoMove();
  }
  return count;
}

}  // namespace tabulim
