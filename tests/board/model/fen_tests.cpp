// Reading and writing positions in Forsyth-Edwards notation.
#include "model_test_util.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

// Pins how FEN text becomes a position and back. ParseFen turns text into separate fields, LoadFen
// puts them into a ChessModel, and ToFen writes the model out again, so a round trip through the
// last two must return the same text. Strict reading also demands a position that chess allows,
// while FenCheck::AsWritten drops that demand but still refuses malformed text. A failed load must
// leave the model's game untouched.
TEST(Fen, StartPositionMapsOntoTheFields) {
  ChessModel m;
  // A move is played first so that the load has something to undo: Black to move, E3 as en passant
  // square and a second record entry.
  ASSERT_TRUE(testing::Play(m, "e2e4"));
  ASSERT_TRUE(LoadFen(m, kStartFen));
  EXPECT_EQ(m.Position(), kStartPosition);
  EXPECT_TRUE(m.WhiteToMove());
  EXPECT_EQ(m.CastlingAllowed(), CastleSet::All());
  EXPECT_EQ(m.EnPassant(), Square::None);
  EXPECT_EQ(m.LastMove(), 1);
  EXPECT_EQ(ToFen(m), kStartFen);
}

TEST(Fen, RoundTripsSideRightsAndEnPassant) {
  for (const char* fen :
       {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b Kq d3 0 1", "8/8/8/8/8/8/8/K6k b - - 0 1"}) {
    ChessModel m;
    ASSERT_TRUE(LoadFen(m, fen));
    EXPECT_EQ(ToFen(m), fen);
  }
}

TEST(Fen, RightsWithoutKingOrRookAtHomeAreDropped) {
  // Both kings stand at home, but h1 holds the only rook. Of the four rights in the text just one
  // survives, and the text is still accepted.
  const auto p = ParseFen("4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->castling.Bits(), 1);  // white king's side only
}

TEST(Fen, OptionalCountersAndExtraBlanks) {
  const auto p = ParseFen("  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR   b  -  -  ");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->whiteToMove);
  EXPECT_EQ(p->castling.Bits(), 0);
  const auto q = ParseFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 12 40");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->halfMoveClock, 12);
  EXPECT_EQ(q->fullMoveNumber, 40);
}

TEST(Fen, MalformedTextIsRefusedAndLeavesTheModelAlone) {
  // Each entry spoils one thing in an otherwise plausible text, so a failure points at a single
  // check of the reader.
  const char* bad[] = {
      "",
      "garbage",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",             // seven ranks
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",  // nine ranks
      "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // short rank
      "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // long rank
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkX - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",    // nothing passed e3
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1",  // wrong side for e3
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
      "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",   // no black king
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq - 0 1",   // two white kings
      "Pnbqkbnr/pppppppp/8/8/8/8/1PPPPPPP/RNBQKBNR w KQk - 0 1",  // pawn on the last rank
  };
  for (const char* fen : bad) {
    ChessModel m;
    // With e2e4 played, the model differs from a fresh one. A load that reset the board before
    // finding the error would therefore show in the FEN, the last move number or the last side.
    ASSERT_TRUE(testing::Play(m, "e2e4"));
    const std::string before = ToFen(m);
    EXPECT_FALSE(ParseFen(fen)) << fen;
    EXPECT_FALSE(LoadFen(m, fen)) << fen;
    EXPECT_EQ(ToFen(m), before);
    EXPECT_EQ(m.LastMove(), 1);
    EXPECT_FALSE(m.LastWhite());
  }
}

// As written: what chess never reaches is kept for the engine's probes; malformed text is not.
TEST(Fen, AsWrittenKeepsPlacementRightsAndSquareUnchecked) {
  // Strict reading refuses this text for its pawns on a8 and a1, its missing white king and e3
  // with White to move. The first eight cells are rank 8 from a8 on, hence the P, three blanks and
  // the k.
  const auto p = ParseFen("P3k3/8/8/8/8/8/8/p7 w KQkq e3 0 1", FenCheck::AsWritten);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->placement.substr(0, 8), "P   k   ");
  EXPECT_EQ(p->castling, CastleSet::All());
  EXPECT_EQ(p->enPassant, Square::E3);
  EXPECT_FALSE(ParseFen("P3k3/8/8/8/8/8/8/p7 w KQkq e3 0 1"));
  for (const char* bad : {"8/8/8/8/8/8/8/9 w - - 0 1", "8/8/8/8/8/8/8/8 x - - 0 1", "8/8/8/8/8/8/8/8 w KX - 0 1",
                          "8/8/8/8/8/8/8/8 w - e9 0 1", "8/8/8/8/8/8/8/8 w"})
    EXPECT_FALSE(ParseFen(bad, FenCheck::AsWritten)) << bad;
}

}  // namespace
}  // namespace tabulim
