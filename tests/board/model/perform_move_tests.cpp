// Playing moves: the cells afterwards, the events in their fixed order, and the hooks.
#include "model_test_util.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

using testing::EventLog;
using testing::Play;
using testing::Sq;

// Plays moves and checks three outcomes: the cells and rights afterwards, the events fired, and
// the calls made to the view and thinking hooks. The table cases compare the whole event sequence
// of one move, while the tests after them look at single effects such as promotion, castling
// rights, the mate guard and the repetition freeze. MakeMove and PerformMove both play a move, but
// MakeMove also stops and restarts the thinking around it. Several tests depend on how the game
// record is filled, because repetition is counted from its entries.
struct EventCase {
  const char* name;
  const char* fen;
  const char* before;  // moves played first, events not looked at
  const char* move;
  const char* events;  // events of `move`, in order
};

class EventOrderTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventOrderTest, FiresTheEventsOfTheMoveInOrder) {
  const EventCase& c = GetParam();
  ChessModel m;
  ASSERT_TRUE(LoadFen(m, c.fen));
  ASSERT_TRUE(Play(m, c.before));
  // The log is attached only after the preparatory moves, so their events cannot mix with those of
  // the tested one.
  EventLog log;
  log.Attach(m);
  ASSERT_TRUE(Play(m, c.move));
  EXPECT_EQ(log.Joined(), c.events);
}

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// LegalMove comes first and Paint last. Between them a capture precedes the promotion, the
// promotion precedes the check, and a check precedes the mate. Draw follows its causes and fires
// once, even when stalemate and lack of material coincide. Check is judged on the finished board:
// in CastledRookMates it is the rook arriving on f1 that attacks f8, where the king is hemmed in
// by its own pieces. Repetition compares placements without the side to move; in the last case Ke1
// and Ka8 occur twice with White to move and once with Black.
INSTANTIATE_TEST_SUITE_P(
    Moves, EventOrderTest,
    ::testing::Values(
        EventCase{"Quiet", kStart, "", "e2e4", "LegalMove E2-E4, Paint"},
        EventCase{"Capture", kStart, "e2e4 d7d5", "e4d5", "LegalMove E4-D5, Capture E4-D5 p, Paint"},
        EventCase{"EnPassant", kStart, "e2e4 a7a6 e4e5 d7d5", "e5d6", "LegalMove E5-D6, Capture E5-D6 p, Paint"},
        EventCase{"CaptureThenPromotionThenCheck", "1r5k/P7/8/8/8/8/8/7K w - - 0 1", "", "a7b8",
                  "LegalMove A7-B8, Capture A7-B8 r, Promotion A7-B8, Check A7-B8, Paint"},
        EventCase{"Castle", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "", "e1g1", "LegalMove E1-G1, Castle E1-G1, Paint"},
        EventCase{"CastledRookChecks", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "", "e1g1",
                  "LegalMove E1-G1, Castle E1-G1, Check E1-G1, Paint"},
        EventCase{"CastledRookMates", "4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1", "", "e1g1",
                  "LegalMove E1-G1, Castle E1-G1, Check E1-G1, Mate E1-G1, Paint"},
        EventCase{"EnPassantDiscoversCheck", "6k1/3p4/8/4P3/8/8/B7/4K3 b - - 0 1", "d7d5", "e5d6",
                  "LegalMove E5-D6, Capture E5-D6 p, Check E5-D6, Paint"},
        EventCase{"FoolsMate", kStart, "f2f3 e7e5 g2g4", "d8h4", "LegalMove D8-H4, Check D8-H4, Mate D8-H4, Paint"},
        EventCase{"Stalemate", "k7/8/8/8/8/8/8/1Q5K w - - 0 1", "", "b1b6",
                  "LegalMove B1-B6, StaleMate B1-B6, Draw, Paint"},
        EventCase{"NoMatingMaterial", "k7/8/8/8/8/8/r7/2N4K w - - 0 1", "", "c1a2",
                  "LegalMove C1-A2, Capture C1-A2 r, NoMatingMaterial, Draw, Paint"},
        EventCase{"NoMatingMaterialEveryMove", "k7/8/8/8/8/8/r7/2N4K w - - 0 1", "c1a2", "a8b8",
                  "LegalMove A8-B8, NoMatingMaterial, Draw, Paint"},
        EventCase{"BishopAgainstKnight", "k7/8/8/8/8/8/r7/2N1b2K w - - 0 1", "", "c1a2",
                  "LegalMove C1-A2, Capture C1-A2 r, NoMatingMaterial, Draw, Paint"},
        EventCase{"RookAgainstKingIsEnough", "k7/8/8/8/8/8/8/R6K w - - 0 1", "", "a1b1", "LegalMove A1-B1, Paint"},
        EventCase{"StalemateWithoutMaterialOneDraw", "k7/2K5/8/4N3/8/8/8/8 w - - 0 1", "", "e5c6",
                  "LegalMove E5-C6, StaleMate E5-C6, NoMatingMaterial, Draw, Paint"},
        EventCase{"Threefold", kStart, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", "f6g8",
                  "LegalMove F6-G8, ThreefoldPosition, Draw, Paint"},
        // Kings triangulate: the third placement comes with the other side to move.
        EventCase{"ThreefoldWithOtherSideToMove", "k6r/8/8/8/8/8/8/4K2R w - - 0 1",
                  "e1d1 a8b8 d1e1 b8a8 e1d1 a8b8 d1d2 b8a8", "d2e1",
                  "LegalMove D2-E1, ThreefoldPosition, Draw, Paint"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PerformMove, FirstMovesSetEnPassantSideAndNumber) {
  ChessModel m;
  ASSERT_TRUE(m.MakeMove(Square::E2, Square::E4));
  // The square is set after any double step, even though no black pawn stands ready to take on it.
  EXPECT_EQ(m.EnPassant(), Square::E3);
  EXPECT_FALSE(m.WhiteToMove());
  EXPECT_EQ(m.CurrentMove(), 1);
  ASSERT_TRUE(m.MakeMove(Square::E7, Square::E5));
  EXPECT_EQ(m.EnPassant(), Square::E6);
  // The move number rises only after Black's half-move.
  EXPECT_EQ(m.CurrentMove(), 2);
  ASSERT_TRUE(m.MakeMove(Square::G1, Square::F3));
  EXPECT_EQ(m.EnPassant(), Square::None);
}

TEST(PerformMove, RefusedMoveChangesNothingAndFiresNothing) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "e2e4 a7a6"));
  EventLog log;
  log.Attach(m);
  const std::string fen = ToFen(m);
  // It is White's turn after a7a6. The pairs cover an empty starting square, a double step away
  // from the home rank, a piece of the other side, a missing square at either end, and a queen
  // blocked by her own pawn on d2.
  for (auto [o, n] : {std::pair{Square::E2, Square::E5},
                      {Square::E4, Square::E6},
                      {Square::A6, Square::A5},
                      {Square::None, Square::E4},
                      {Square::E4, Square::None},
                      {Square::D1, Square::D3}}) {
    EXPECT_FALSE(m.PerformMove(o, n));
    EXPECT_FALSE(m.MakeMove(o, n));
  }
  EXPECT_EQ(ToFen(m), fen);
  EXPECT_EQ(m.LastMove(), 2);
  EXPECT_TRUE(log.lines.empty());
}

TEST(PerformMove, EnPassantEmptiesTheTakenPawnsSquare) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "e2e4 a7a6 e4e5 d7d5 e5d6"));
  // The taken pawn stands beside the capturing one, not on the target d6, so its cell has to be
  // emptied separately.
  EXPECT_EQ(m.PieceAt(Square::D5), ' ');
  EXPECT_EQ(m.PieceAt(Square::D6), 'P');
  EXPECT_EQ(m.EnPassant(), Square::None);
}

TEST(PerformMove, PromotionUsesAndKeepsThePromotionPiece) {
  ChessModel m;
  ASSERT_TRUE(LoadFen(m, "8/P6k/8/8/8/8/p7/7K w - - 0 1"));
  ASSERT_TRUE(Play(m, "a7a8"));
  EXPECT_EQ(m.PieceAt(Square::A8), 'Q');
  ASSERT_TRUE(Play(m, "a2a1"));
  EXPECT_EQ(m.PieceAt(Square::A1), 'q');

  ASSERT_TRUE(LoadFen(m, "8/P6k/8/8/8/8/p7/7K w - - 0 1"));
  // The handler chooses the piece by writing through its reference, and the model stores the
  // choice.
  m.OnPromotion = [](ChessModel&, Square, Square, char& piece) { piece = 'N'; };
  ASSERT_TRUE(Play(m, "a7a8"));
  EXPECT_EQ(m.PieceAt(Square::A8), 'N');
  m.OnPromotion = nullptr;
  // With no handler set, the stored N still applies. Its case follows the side that promotes, so
  // Black gets n while the stored letter stays N.
  ASSERT_TRUE(Play(m, "a2a1"));
  EXPECT_EQ(m.PieceAt(Square::A1), 'n');
  EXPECT_EQ(m.PromotionPiece(), 'N');

  // A letter that names no piece would corrupt the cells: the pawn becomes a queen.
  ASSERT_TRUE(LoadFen(m, "7k/P7/8/8/8/8/8/7K w - - 0 1"));
  m.SetPromotionPiece('x');
  ASSERT_TRUE(Play(m, "a7a8"));
  EXPECT_EQ(m.PieceAt(Square::A8), 'Q');
}

TEST(PerformMove, CastlingMovesTheRookAndRights) {
  ChessModel m;
  ASSERT_TRUE(LoadFen(m, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  ASSERT_TRUE(Play(m, "e1g1 e8c8"));
  // The black king lands on c8 and the rook from a8 on d8; White's pair ends on g1 and f1. The
  // rooks on h8 and a1 have not moved, yet all rights are gone because both kings have.
  EXPECT_EQ(m.Position().substr(0, 8), "  kr   r");
  EXPECT_EQ(m.Position().substr(56, 8), "R    RK ");
  EXPECT_EQ(m.CastlingAllowed().Bits(), 0);
}

TEST(PerformMove, RookMovesAndCapturesOnCornersDropRights) {
  using C = CanStillCastle;
  ChessModel m;
  ASSERT_TRUE(LoadFen(m, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  // A rook leaving its corner costs the right on that side alone.
  ASSERT_TRUE(Play(m, "h1h2"));
  EXPECT_FALSE(m.CastlingAllowed().Contains(C::WhiteKingSide));
  EXPECT_TRUE(m.CastlingAllowed().Contains(C::WhiteQueenSide));
  ASSERT_TRUE(LoadFen(m, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"));
  // One move touches two corners: the rook leaves h8 and captures on h1. Both king's side rights
  // go, and only the two queen's side bits remain.
  ASSERT_TRUE(Play(m, "h8h1"));
  EXPECT_EQ(m.CastlingAllowed().Bits(),
            CastleSet::FromBits((1 << int(C::WhiteQueenSide)) | (1 << int(C::BlackQueenSide))).Bits());
}

TEST(PerformMove, MateSetsTheGuardOnlyWhenHandled) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "f2f3 e7e5 g2g4 d8h4"));
  // No OnMate handler is set at this point, so the mate leaves the guard down; an empty handler is
  // enough to raise it.
  EXPECT_FALSE(m.EndEventGuard());
  m.NewGame();
  m.OnMate = [](ChessModel&, Square, Square) {};
  ASSERT_TRUE(Play(m, "f2f3 e7e5 g2g4 d8h4"));
  EXPECT_TRUE(m.EndEventGuard());
  m.NewGame();
  // After a new game a refused move must not bring the guard back.
  EXPECT_FALSE(m.PerformMove(Square::E2, Square::E5));
  EXPECT_FALSE(m.EndEventGuard());
}

TEST(PerformMove, ThreefoldFreezesUntilSteppedBack) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8"));
  // The start placement now stands at entries (1, white), (3, white) and (5, white).
  EXPECT_TRUE(m.IsThreefoldPosition());
  EXPECT_FALSE(m.HasLegalMove());
  EXPECT_FALSE(m.IsLegalMove(Square::E2, Square::E4));
  EXPECT_FALSE(m.MakeMove(Square::E2, Square::E4));
  ASSERT_TRUE(m.TakeBackMove());
  // One step back the placement with only Black's knight on f6 has occurred twice, after the third
  // and the seventh half-move, so play may go on.
  EXPECT_FALSE(m.IsThreefoldPosition());
  EXPECT_TRUE(m.MakeMove(Square::E7, Square::E5));
}

// A handler may start a new game from OnMate; the rest of the move runs on the new board.
TEST(PerformMove, NewGameFromMateHandler) {
  ChessModel m;
  EventLog log;
  log.Attach(m);
  // Assigned after Attach, which would otherwise overwrite it. The handler resets the model while
  // the mating move is still being carried out, so the code after the event must not rely on
  // squares or sides remembered from the old board.
  m.OnMate = [&log](ChessModel& sender, Square, Square) {
    log.lines.push_back("Mate");
    sender.NewGame();
  };
  ASSERT_TRUE(Play(m, "f2f3 e7e5 g2g4 d8h4"));
  // Paint still closes the move, now for the new game, and the move itself counts as played.
  EXPECT_EQ(log.lines.back(), "Paint");
  EXPECT_EQ(m.Position(), kStartPosition);
  EXPECT_TRUE(m.WhiteToMove());
  EXPECT_TRUE(m.MakeMove(Square::E2, Square::E4));
}

// The entry of a new half-move may still hold a placement of an earlier game that equals
// two entries of this one; the new position must not look frozen, so no stalemate.
TEST(PerformMove, LeftOverRecordEntryNeverFakesStalemate) {
  ChessModel m;
  ASSERT_TRUE(Play(m, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8"));  // entry (5, white) holds the start
  m.NewGame();
  // Six half-moves lead to (4, white), so the two moves below fill (4, black) and then (5, white).
  ASSERT_TRUE(Play(m, "b1c3 b8c6 c3b1 c6b8 e2e3 e7e6"));  // start at (1, white) and (3, white)
  EventLog log;
  log.Attach(m);
  // Before g8f6 is stored, (5, white) still holds the old game's start placement. Counted together
  // with entries 1 and 3 it would make three, freeze the position and leave no legal move, which
  // would be reported as stalemate.
  ASSERT_TRUE(Play(m, "g1f3 g8f6"));
  EXPECT_EQ(log.Joined(), "LegalMove G1-F3, Paint, LegalMove G8-F6, Paint");
  EXPECT_TRUE(m.HasLegalMove());
}

TEST(Hooks, PerformMoveDrawsAtTheNamedPoints) {
  ChessModel m;
  testing::RecordingView view;
  m.SetViewHooks(&view);
  ASSERT_TRUE(m.MakeMove(Square::E2, Square::E4));
  // The origin is cleared before the animation runs, and the piece is drawn on its target only
  // afterwards, so it is never shown twice.
  EXPECT_EQ(view.Joined(), "RedrawSquare E2, Lines, Animate E2-E4 7, RedrawSquare E4, DrawPiece E4 P, Lines");

  // The move the last drag began and was dropped with is not animated.
  view.calls.clear();
  view.dragStart = Square::E7;
  view.drop = Square::E5;
  ASSERT_TRUE(m.MakeMove(Square::E7, Square::E5));
  // Without the animation the line drawing that precedes it is gone too.
  EXPECT_EQ(view.Joined(), "RedrawSquare E7, RedrawSquare E5, DrawPiece E5 p, Lines");

  view.calls.clear();
  view.animate = false;
  ASSERT_TRUE(LoadFen(m, "4k3/P7/8/8/8/8/8/4K2R w K - 0 1"));
  ASSERT_TRUE(Play(m, "e1g1 e8d8 a7a8"));
  // The load accounts for the single Paint. In castling the king is finished first, then h1 is
  // cleared and the rook drawn on f1. A promoting pawn is first drawn as P on a8 and replaced
  // afterwards by PlacePromotedPiece.
  EXPECT_EQ(view.Joined(),
            "Paint, RedrawSquare E1, RedrawSquare G1, DrawPiece G1 K, Lines, RedrawSquare H1, DrawPiece F1 R, Lines, "
            "RedrawSquare E8, RedrawSquare D8, DrawPiece D8 k, Lines, "
            "RedrawSquare A7, RedrawSquare A8, DrawPiece A8 P, Lines, PlacePromotedPiece A8, Lines");
  EXPECT_EQ(m.PieceAt(Square::A8), 'Q');

  view.calls.clear();
  ASSERT_TRUE(LoadFen(m, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"));
  ASSERT_TRUE(Play(m, "e5d6"));
  // The captured pawn's square d5 is redrawn last, since it is neither the origin nor the target
  // of the move.
  EXPECT_EQ(view.Joined(), "Paint, RedrawSquare E5, RedrawSquare D6, DrawPiece D6 P, Lines, RedrawSquare D5, Lines");
}

TEST(Hooks, PositionWritesNewGameAndNavigationRepaint) {
  ChessModel m;
  testing::RecordingView view;
  m.SetViewHooks(&view);
  m.SetPosition("init");
  m.NewGame();
  m.ResetGame();
  // Three calls give two paints, so one of them draws nothing.
  EXPECT_EQ(view.Joined(), "Paint, Paint");
  view.animate = false;
  ASSERT_TRUE(m.MakeMove(Square::E2, Square::E4));
  const std::string after = m.Position();
  view.calls.clear();
  ASSERT_TRUE(m.TakeBackMove());
  // The hook receives the placement from before the step, which lets a view compare it with the
  // model and redraw only the cells that differ.
  EXPECT_EQ(view.Joined(), "RedrawChangedSquares " + after);
}

TEST(Hooks, ThinkingIsStoppedAndRestartedAroundMoves) {
  ChessModel m;
  testing::RecordingThinking thinking;
  m.SetThinkingHooks(&thinking);
  ASSERT_TRUE(m.MakeMove(Square::E2, Square::E4));
  EXPECT_FALSE(m.Halted());
  // Even a refused move goes through the stop and the restart; otherwise the thinking would stay
  // halted after a wrong try.
  EXPECT_FALSE(m.MakeMove(Square::E2, Square::E4));
  EXPECT_FALSE(m.Halted());
  EXPECT_EQ(thinking.calls, (std::vector<std::string>{"Stop", "Start", "Stop", "Start"}));

  // Writers of the position stop it and leave it halted; PerformMove alone does not touch it.
  thinking.calls.clear();
  // E4 cannot be an en passant square, as those lie on the third and sixth ranks.
  m.SetEnPassant(Square::E4);  // refused: no stop
  m.SetCastlingAllowed(CastleSet());
  EXPECT_TRUE(thinking.calls.empty());
  // A caller that uses PerformMove directly has to stop and restart the thinking itself.
  ASSERT_TRUE(m.PerformMove(Square::E7, Square::E5));
  EXPECT_TRUE(thinking.calls.empty());
  m.SetPosition("init");
  EXPECT_TRUE(m.Halted());
  m.SetWhiteToMove(true);
  m.SetEnPassant(Square::E3);
  m.ResetGame();
  m.GotoMove(1, true);
  // The five writers since the clear leave five calls, and the model is still halted at the end;
  // restarting is left to the caller.
  EXPECT_EQ(thinking.calls.size(), 5u);
  EXPECT_TRUE(m.Halted());
}

}  // namespace
}  // namespace tabulim
