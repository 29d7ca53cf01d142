// Generation order and ordering scores, making and taking back special moves.
#include "engine_test_support.h"

namespace tabulim::test {
namespace {

using engine_move::Flags;
using engine_move::Promotion;

// Scores rise by 10 from 1000010 for the knight to 1000040 for the queen. Flag 16 marks a pawn
// move without capture or promotion too, as a6a7 shows, and 32 is added by the promotion.
TEST(EngineMoves, PromotionsComeAsKnightBishopRookQueenWithFixedScores) {
  EngineFixture f;
  Engine& e = f.Load("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  e.GenerateMoves();
  const int i = e.ListBegin();
  const auto list = ListText(e);
  // Has to stop the test here, since the next lines read four entries.
  ASSERT_GE(list.size(), 4u);
  ASSERT_EQ(std::vector<std::string>(list.begin(), list.begin() + 4),
            (std::vector<std::string>{"a7a8n", "a7a8b", "a7a8r", "a7a8q"}));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Promotion(e.MoveAt(i + k)), k + 1);
    EXPECT_EQ(Flags(e.MoveAt(i + k)), 16 | 32);
    EXPECT_EQ(e.MoveScore(i + k), 1000010 + 10 * k);
  }

  Engine& step = f.Load("4k3/8/P7/8/8/8/8/4K3 w - - 0 1");
  step.GenerateMoves();
  const int a6a7 = FindMove(step, "a6a7");
  ASSERT_GE(a6a7, 0);
  EXPECT_EQ(Flags(step.MoveAt(a6a7)), 16);
  EXPECT_EQ(step.MoveScore(a6a7), 0);
}

// The captured queen adds nothing: b7a8q and the quiet b7b8q, entries 3 and 7, both score 1000040.
// Flag 1 is what tells the capture apart.
TEST(EngineMoves, CapturingPromotionScoresByPromotionPieceOnly) {
  EngineFixture f;
  Engine& e = f.Load("q3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  e.GenerateMoves();
  const std::vector<std::string> expected{"b7a8n", "b7a8b", "b7a8r", "b7a8q", "b7b8n", "b7b8b", "b7b8r", "b7b8q"};
  const auto list = ListText(e);
  ASSERT_GE(list.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + 8), expected);
  EXPECT_EQ(Flags(e.MoveAt(e.ListBegin() + 3)), 1 | 16 | 32);
  EXPECT_EQ(e.MoveScore(e.ListBegin() + 3), 1000040);
  EXPECT_EQ(e.MoveScore(e.ListBegin() + 7), 1000040);
}

TEST(EngineMoves, EnPassantOutranksEveryOtherCapture) {
  EngineFixture f;
  Engine& e = f.Load("4k3/8/5q2/3pP3/8/8/8/4K3 w - d6 0 1");
  e.GenerateMoves();
  const int ep = FindMove(e, "e5d6");
  const int takesQueen = FindMove(e, "e5f6");
  ASSERT_GE(ep, 0);
  ASSERT_GE(takesQueen, 0);
  // 21 is 1 for the capture, 4 for en passant and 16 for the pawn move.
  EXPECT_EQ(Flags(e.MoveAt(ep)), 21);
  EXPECT_EQ(e.MoveScore(ep), 1000060);
  EXPECT_EQ(e.MoveScore(takesQueen), 1000040);

  // The taken pawn stands on d5 and not on the destination d6, so making and taking back the move
  // must change both squares, and the en passant square must return as well.
  ASSERT_TRUE(e.DoMove(e.MoveAt(ep)));
  EXPECT_EQ(e.PieceAt(Sq("d5")), Engine::kEmpty);
  EXPECT_EQ(e.PieceAt(Sq("d6")), Engine::kPawn);
  EXPECT_EQ(e.ColourAt(Sq("d6")), Engine::kWhite);
  e.UndoMove();
  EXPECT_EQ(e.ColourAt(Sq("d5")), Engine::kBlack);
  EXPECT_EQ(e.PieceAt(Sq("d5")), Engine::kPawn);
  EXPECT_EQ(e.PieceAt(Sq("d6")), Engine::kEmpty);
  EXPECT_EQ(e.EnPassantSquare(), Sq("d6"));
}

// Ten points for each step of the victim and at most 5 off for the attacker mean that the victim
// decides first: a queen taking a rook, 1000026, still comes before a pawn taking a bishop,
// 1000020.
TEST(EngineMoves, QuietMovesScoreTheirHistoryAndCapturesVictimThenAttacker) {
  EngineFixture f;
  // Knight takes rook: 1 000 000 + 10 * 3 - 1; quiet knight moves score 0 on a fresh history.
  Engine& e = f.Load("4k3/8/8/3r4/8/4N3/8/4K3 w - - 0 1");
  e.GenerateMoves();
  EXPECT_EQ(e.MoveScore(FindMove(e, "e3d5")), 1000029);
  EXPECT_EQ(e.MoveScore(FindMove(e, "e3c4")), 0);
}

TEST(EngineMoves, CaptureListHoldsCapturesPromotionStepsAndEnPassantOnly) {
  EngineFixture f;
  Engine& e = f.Load("r3k3/1P6/8/3pP3/8/8/8/R3K2R w KQ d6 0 1");
  e.GenerateCaptures();
  // The quiet promotions on b8 belong to the list, while castling is left out although the rights
  // are there. En passant comes last, even though e5 lies before a1 in square order.
  EXPECT_EQ(ListText(e), (std::vector<std::string>{"b7a8n", "b7a8b", "b7a8r", "b7a8q", "b7b8n", "b7b8b", "b7b8r",
                                                   "b7b8q", "a1a8", "e5d6"}));
}

// `accepted` is the answer of DoMove; the move must be in the generated list in either case.
struct CastleCase {
  const char* fen;
  const char* move;
  bool accepted;
};

// Castling is listed even when the king is in check or a piece stands in between, so a caller must
// heed the result of DoMove. An attack on b1 or b8 alone does not matter, because the king never
// crosses that square.
TEST(EngineMoves, CastlingIsTestedWhenPlayed) {
  const CastleCase cases[] = {
      {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},  // in check
      {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},
      {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},  // through f1
      {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true},
      {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},  // onto g1
      {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},   // through d1
      {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},  // onto c1
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1c1", false},   // piece on b1
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true},   // b1 attacked only
      {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", "e1g1", false},   // piece on g1
      {"r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1", "e8g8", false},
      {"r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1", "e8c8", true},
      {"r3k2r/8/8/8/8/8/8/1R2K3 b kq - 0 1", "e8c8", true},
      {"r3k2r/8/8/8/8/8/8/3RK3 b kq - 0 1", "e8c8", false},
  };
  for (const auto& c : cases) {
    EngineFixture f;
    Engine& e = f.Load(c.fen);
    e.GenerateMoves();
    const int i = FindMove(e, c.move);
    ASSERT_GE(i, 0) << c.fen << " " << c.move;
    EXPECT_EQ(Flags(e.MoveAt(i)), 2);
    EXPECT_EQ(e.DoMove(e.MoveAt(i)), c.accepted) << c.fen << " " << c.move;
    if (c.accepted) e.UndoMove();
    // Refused or taken back, the board is as it was.
    EngineFixture fresh;
    // A second engine loaded with the same position serves as the reference, so both a refusal and
    // an undo have to restore squares and rights alike.
    Engine& original = fresh.Load(c.fen);
    for (int sq = 0; sq < 64; ++sq) {
      EXPECT_EQ(e.ColourAt(sq), original.ColourAt(sq)) << c.fen << " square " << sq;
      EXPECT_EQ(e.PieceAt(sq), original.PieceAt(sq)) << c.fen << " square " << sq;
    }
    EXPECT_EQ(e.CastlingBits(), original.CastlingBits());
    EXPECT_EQ(e.Ply(), 0);
  }
}

TEST(EngineMoves, CastlingMovesTheRookAndDropsBothRights) {
  EngineFixture f;
  Engine& e = f.Load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  e.GenerateMoves();
  // Castling comes after every piece move, king side first.
  const auto list = ListText(e);
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[list.size() - 2], "e1g1");
  EXPECT_EQ(list.back(), "e1c1");
  ASSERT_TRUE(e.DoMove(e.MoveAt(FindMove(e, "e1c1"))));
  EXPECT_EQ(e.PieceAt(Sq("d1")), Engine::kRook);
  EXPECT_EQ(e.PieceAt(Sq("c1")), Engine::kKing);
  EXPECT_EQ(e.PieceAt(Sq("a1")), Engine::kEmpty);
  // Only Black's two rights, 4 and 8, are left.
  EXPECT_EQ(e.CastlingBits(), 4 | 8);
  EXPECT_EQ(e.Side(), Engine::kBlack);
}

// Positions a hand-made placement can give: pawns on their last rank, no or two
// kings, rights without their pieces, a stray en passant square.
TEST(EngineMoves, OddPlacementsGenerateNothingOffTheBoardAndSearchSafely) {
  EngineFixture f;
  Engine& pawns = f.Load("P3k3/8/8/8/8/8/8/p3K3 w - - 0 1");
  pawns.GenerateMoves();
  // The white pawn on a8 has no square ahead of it, so the king's moves from e1 must be the whole
  // list.
  for (const auto& m : ListText(pawns)) EXPECT_EQ(m.substr(0, 2), "e1");
  // Pawns on their last rank attack nothing, and with no other piece on the board each square must
  // come out free for both colours.
  Engine& lone = f.Load("P7/8/8/8/8/8/8/p7 w - - 0 1");
  for (int sq = 0; sq < 64; ++sq) {
    EXPECT_FALSE(lone.SquareAttacked(sq, Engine::kWhite)) << sq;
    EXPECT_FALSE(lone.SquareAttacked(sq, Engine::kBlack)) << sq;
  }

  // With White to move, e3 lies behind White's own pawn and cannot be a capture square, so loading
  // drops it.
  Engine& ep = f.Load("4k3/8/8/8/8/8/4P3/4K3 w - e3 0 1");
  EXPECT_EQ(ep.EnPassantSquare(), -1);

  const char* odd[] = {
      "P3k3/8/8/8/8/8/8/p3K3 w - - 0 1",    "p3k3/8/8/8/8/8/8/P3K3 b - - 0 1", "8/8/8/8/8/8/8/8 w - - 0 1",
      "k7/8/8/8/8/8/8/K6k w - - 0 1",       "K7/8/8/8/8/8/8/8 w KQkq - 0 1",   "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",
      "4k3/8/8/8/8/8/8/Q3K2q w KQkq - 0 1", "k7/8/8/8/8/8/8/K6k b - - 0 1",    "kq6/8/8/8/8/8/8/7K w - - 0 1",
  };
  for (const char* fen : odd) {
    // Some of these positions have no king or no move at all, so no best move is expected, just a
    // search that ends with the ply and the board as they were.
    EngineFixture g;
    g.Load(fen, 4);
    g.engine->FindBestMove();
    EXPECT_EQ(g.engine->Ply(), 0) << fen;
    EngineFixture fresh;
    Engine& original = fresh.Load(fen);
    for (int sq = 0; sq < 64; ++sq) EXPECT_EQ(g.engine->PieceAt(sq), original.PieceAt(sq)) << fen;
  }
}

// In check, a move by a piece other than the king that lands outside the evasion
// squares is never accepted, and every accepted one lands inside them.
void CheckEvasions(Engine& e, int depth, int& inCheck) {
  e.GenerateMoves();
  const bool checked = e.KingAttacked(e.Side());
  // One bit for each square, asked for only while in check; otherwise it stays 0 and is not used.
  const std::uint64_t targets = checked ? e.EvasionTargets() : 0;
  inCheck += checked;
  for (int i = e.ListBegin(); i < e.ListEnd(); ++i) {
    const std::uint32_t m = e.MoveAt(i);
    // King moves can leave the attacked square, and en passant removes a pawn that is not on the
    // destination: after d4 checks the king on c5, e4 takes it by landing on d3. Both are exempt.
    // This has to be read before DoMove empties the origin square.
    const bool bypass = e.PieceAt(engine_move::Origin(m)) == Engine::kKing || (Flags(m) & engine_move::kEnPassant);
    const bool inside = (targets >> engine_move::Destination(m)) & 1;
    if (!e.DoMove(m)) continue;
    if (checked && !bypass) {
      ASSERT_TRUE(inside) << engine_move::Text(m);
    }
    if (depth > 1) CheckEvasions(e, depth - 1, inCheck);
    e.UndoMove();
    // Comes after UndoMove so that the board is balanced even when a failure ends the walk.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(EngineMoves, MovesOutsideTheEvasionSquaresNeverEndACheck) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      // Double check, and a check by a pawn that can be taken en passant.
      "4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1",
      "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
  };
  int inCheck = 0;
  for (const char* fen : fens) {
    EngineFixture f;
    CheckEvasions(f.Load(fen), 4, inCheck);
  }
  // Shows that enough positions in check were met for the test to mean something.
  EXPECT_GT(inCheck, 1000);
}

}  // namespace
}  // namespace tabulim::test
