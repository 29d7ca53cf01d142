// Evaluation figures, and the incremental bookkeeping checked against a plain
// two-pass evaluation and a piece-by-piece attack scan.
#include "engine_test_support.h"

namespace tabulim::test {
namespace {

// `expected` is seen from the side to move, so the same board gives 515 with White to move and
// -515 with Black.
struct EvalCase {
  const char* fen;
  int expected;
};

TEST(EngineEval, Figures) {
  const EvalCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0},
      // Rook on a file without pawns 515; kings on e1/e8 in the endgame table, -5 each.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 515},
      {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", -515},
      // Only a black pawn on the file: rook 510; the pawn 100 - 20 - 10 + passed 200.
      {"4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", 505 - 265},
      // Own pawn on the file: rook 500; pawn 100 - 20 - 10 + 200.
      {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", 765 + 5},
      // Passed pawn on e7: 120 - 30 + 2 * 120.
      {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", 325 + 5},
      // Doubled, isolated, passed: d3 104, d2 80, -5 -20 -10 each, passed 2 * 184.
      {"4k3/8/8/8/8/3P4/3P4/4K3 w - - 0 1", 477 + 5},
      // A black d-pawn stops the passed bonus and the open-file penalty.
      {"4k3/3p4/8/8/8/3P4/3P4/4K3 w - - 0 1", 129 - 55},
  };
  for (const auto& c : cases) {
    EngineFixture f;
    EXPECT_EQ(f.Load(c.fen).Evaluate(), c.expected) << c.fen;
  }
}

// ScoreTable answers for a piece as if it stood on the square, whatever is there: e7 holds a black
// pawn here, yet a white pawn on it scores 120. Black reads the table mirrored, so d7 is worth to
// it what d2 is to White.
TEST(EngineEval, PawnAndMinorTables) {
  EngineFixture f;
  Engine& e = f.Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(e.ScoreTable(Engine::kWhite, Engine::kPawn, Sq("d2")), 80);
  EXPECT_EQ(e.ScoreTable(Engine::kBlack, Engine::kPawn, Sq("d7")), 80);
  EXPECT_EQ(e.ScoreTable(Engine::kWhite, Engine::kPawn, Sq("e7")), 120);
  EXPECT_EQ(e.ScoreTable(Engine::kWhite, Engine::kKnight, Sq("b1")), 280);
  EXPECT_EQ(e.ScoreTable(Engine::kBlack, Engine::kBishop, Sq("d5")), 310);
  EXPECT_EQ(e.ScoreTable(Engine::kWhite, Engine::kRook, Sq("a1")), 500);
  EXPECT_EQ(e.ScoreTable(Engine::kWhite, Engine::kQueen, Sq("d1")), 900);
}

struct KingCase {
  const char* fen;
  int kingOnG1;  // White's king score on g1
  int pawnOnG2;  // White's pawn score on g2
};

// The opponent's pieces without pawns and king choose the table: rook and bishop make 800, queen
// and rook 1400, both still endgame, and a knight more makes 1700 and the middlegame. White has no
// pieces of its own in these cases, so its material plays no part.
TEST(EngineEval, KingTableAndShelterFollowTheOpponentsPieces) {
  const KingCase cases[] = {
      {"3bk2r/8/8/8/8/8/5PPP/6K1 w - - 0 1", -5, 100},   // 800: endgame
      {"3qk2r/8/8/8/8/8/5PPP/6K1 w - - 0 1", -5, 100},   // 1400: endgame
      {"2nqk2r/8/8/8/8/8/5PPP/6K1 w - - 0 1", 10, 120},  // 1700: middlegame, shelter
  };
  for (const auto& c : cases) {
    EngineFixture f;
    Engine& e = f.Load(c.fen);
    EXPECT_EQ(e.ScoreTable(Engine::kWhite, Engine::kKing, Sq("g1")), c.kingOnG1) << c.fen;
    EXPECT_EQ(e.ScoreTable(Engine::kWhite, Engine::kPawn, Sq("g2")), c.pawnOnG2) << c.fen;
  }

  EngineFixture f;
  // The kings stand on opposite wings, c1 and g8, so each side has sheltering pawns on one wing
  // only: a2 scores 120 for White but f2 the plain 100, and for Black g7 and a7 are the same pair.
  Engine& e = f.Load("r1bq1rk1/pppppppp/8/8/8/8/PPPPPPPP/2KR1BNR w - - 0 1");
  const struct {
    int colour;
    const char* square;
    int score;
  } shelter[] = {
      {Engine::kWhite, "a2", 120}, {Engine::kWhite, "b3", 112}, {Engine::kWhite, "c4", 111},
      {Engine::kWhite, "f2", 100}, {Engine::kBlack, "g7", 120}, {Engine::kBlack, "f6", 113},
      {Engine::kBlack, "h5", 107}, {Engine::kBlack, "a7", 100},
  };
  for (const auto& s : shelter) EXPECT_EQ(e.ScoreTable(s.colour, Engine::kPawn, Sq(s.square)), s.score) << s.square;
  EXPECT_EQ(e.ScoreTable(Engine::kBlack, Engine::kKing, Sq("g8")), 10);
  EXPECT_EQ(e.ScoreTable(Engine::kWhite, Engine::kKing, Sq("e4")), -40);
}

// The evaluation as two passes over the squares.
int PlainEvaluate(const Engine& e) {
  int sum[2] = {0, 0};
  // Files are counted from 1 to 8 and columns 0 and 9 stay zero, so the neighbours of an a- or
  // h-pawn can be looked up without an edge test.
  int pawns[2][10] = {};
  for (int n = 0; n < 64; ++n) {
    if (e.ColourAt(n) == Engine::kEmpty) continue;
    sum[e.ColourAt(n)] += e.ScoreTable(e.ColourAt(n), e.PieceAt(n), n);
    if (e.PieceAt(n) == Engine::kPawn) ++pawns[e.ColourAt(n)][n % 8 + 1];
  }
  // Needs the finished pawn counts of both sides, hence the second pass.
  for (int n = 0; n < 64; ++n) {
    const int c = e.ColourAt(n);
    if (c == Engine::kEmpty) continue;
    const int o = c ^ 1, f = n % 8 + 1;
    if (e.PieceAt(n) == Engine::kPawn) {
      // Each pawn of a doubled pair pays, so two on one file cost 10 together.
      if (pawns[c][f] > 1) sum[c] -= 5;
      if (pawns[c][f - 1] == 0 && pawns[c][f + 1] == 0) {
        sum[c] -= 20;
        // Charged only on top of the isolation penalty, when no enemy pawn shares the file.
        if (pawns[o][f] == 0) sum[c] -= 10;
      }
      // Looks at files alone: an enemy pawn on one of the three files stops the bonus even when it
      // has already been passed.
      if (pawns[o][f - 1] == 0 && pawns[o][f] == 0 && pawns[o][f + 1] == 0)
        sum[c] += 2 * e.ScoreTable(c, Engine::kPawn, n);
    } else if (e.PieceAt(n) == Engine::kRook && pawns[c][f] == 0) {
      sum[c] += 10;
      if (pawns[o][f] == 0) sum[c] += 5;
    }
  }
  return e.Side() == Engine::kWhite ? sum[0] - sum[1] : sum[1] - sum[0];
}

// Attack by walking every piece of the attacking colour.
bool PlainAttacked(const Engine& e, int square, int by) {
  // A board of 10 by 12 cells with -1 around the 64 squares, square 0 in cell 21 and square 63 in
  // cell 98. The two border rows at each end keep the longest knight step of 21 inside the array:
  // 21 - 21 is 0 and 98 + 21 is 119.
  static const int kMailbox[120] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                    -1, 0,  1,  2,  3,  4,  5,  6,  7,  -1, -1, 8,  9,  10, 11, 12, 13, 14, 15, -1,
                                    -1, 16, 17, 18, 19, 20, 21, 22, 23, -1, -1, 24, 25, 26, 27, 28, 29, 30, 31, -1,
                                    -1, 32, 33, 34, 35, 36, 37, 38, 39, -1, -1, 40, 41, 42, 43, 44, 45, 46, 47, -1,
                                    -1, 48, 49, 50, 51, 52, 53, 54, 55, -1, -1, 56, 57, 58, 59, 60, 61, 62, 63, -1,
                                    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Rows follow the engine's piece numbers, from pawn 0 to king 5, and must change with them. The
  // pawn row is a filler, as pawns are handled apart.
  static const int kSteps[6][8] = {{0},
                                   {-21, -19, -12, -8, 8, 12, 19, 21},
                                   {-11, -9, 9, 11},
                                   {-10, -1, 1, 10},
                                   {-11, -10, -9, -1, 1, 9, 10, 11},
                                   {-11, -10, -9, -1, 1, 9, 10, 11}};
  static const int kCount[6] = {0, 8, 4, 4, 8, 8};
  for (int n = 0; n < 64; ++n) {
    if (e.ColourAt(n) != by) continue;
    const int kind = e.PieceAt(n);
    const int file = n % 8;
    if (kind == Engine::kPawn) {
      // White moves towards lower squares. Without the file test a pawn on a2, square 48, would
      // seem to attack 39, which is h4 on the other edge.
      if (by == Engine::kWhite && n >= 8 && ((file != 0 && n - 9 == square) || (file != 7 && n - 7 == square)))
        return true;
      if (by == Engine::kBlack && n < 56 && ((file != 0 && n + 7 == square) || (file != 7 && n + 9 == square)))
        return true;
      continue;
    }
    for (int d = 0; d < kCount[kind]; ++d) {
      for (int cell = 21 + 10 * (n / 8) + file + kSteps[kind][d]; kMailbox[cell] != -1; cell += kSteps[kind][d]) {
        const int to = kMailbox[cell];
        // Tested before the blocker check, so an occupied square still counts as attacked,
        // whichever colour stands on it.
        if (to == square) return true;
        if (e.ColourAt(to) != Engine::kEmpty) break;
        if (kind == Engine::kKnight || kind == Engine::kKing) break;
      }
    }
  }
  return false;
}

void Walk(Engine& e, int depth, int& checked) {
  ASSERT_EQ(e.Evaluate(), PlainEvaluate(e));
  // Steps of 5 sample 13 squares that still touch every file and every rank, which keeps the slow
  // scan affordable at each node.
  for (int sq = 0; sq < 64; sq += 5) {
    ASSERT_EQ(e.SquareAttacked(sq, Engine::kWhite), PlainAttacked(e, sq, Engine::kWhite)) << sq;
    ASSERT_EQ(e.SquareAttacked(sq, Engine::kBlack), PlainAttacked(e, sq, Engine::kBlack)) << sq;
  }
  ++checked;
  if (depth == 0) return;
  e.GenerateMoves();
  for (int i = e.ListBegin(); i < e.ListEnd(); ++i) {
    // A refused move has already been taken back by DoMove, so UndoMove belongs only to an
    // accepted one.
    if (!e.DoMove(e.MoveAt(i))) continue;
    Walk(e, depth - 1, checked);
    e.UndoMove();
    // ASSERT leaves just the current call, so each level has to pass the failure up itself.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(EngineEval, KeptSumsAndAttackTestsMatchPlainScansAlongTheTree) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "2r3k1/1P3ppp/8/3pP3/8/8/5PPP/R5K1 w - d6 0 1",
  };
  for (const char* fen : fens) {
    EngineFixture f;
    int checked = 0;
    Walk(f.Load(fen), 2, checked);
    // Guards against a walk that passes because it visited next to nothing.
    EXPECT_GT(checked, 100) << fen;
  }
}

}  // namespace
}  // namespace tabulim::test
