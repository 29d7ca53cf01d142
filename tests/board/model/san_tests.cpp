// Standard algebraic notation written from and read into the rules model.
#include "board/model/san.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

namespace tabulim {
namespace {

using testing::Sq;

// The san field serves both ways: it is the text ToSan must write and the text ParseSan must read
// back as the same move.
struct SanCase {
  const char* fen;
  const char* move;  // "e2e4", "e7d8q"
  const char* san;
};

// A fifth character is the promotion piece: "e7d8q" gives e7, d8 and 'q', while "e2e4" gets '\0',
// which means no promotion.
LegalMove MoveOf(std::string_view text) {
  return {Sq(text.substr(0, 2)), Sq(text.substr(2, 2)), text.size() == 5 ? text[4] : '\0'};
}

// The three queens show the order of choice. For b2, the queen on c1 is alone on its file, so the
// file is enough: "Qcb2". The one on a3 shares its file with a1 but is alone on its rank: "Q3b2".
// The one on a1 shares its file with a3 and its rank with c1, so it needs both: "Qa1b2".
constexpr SanCase kCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", "e4"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", "Nf3"},
    // Disambiguation by file, by rank, by both; a pinned rival needs none.
    {"rnbqkb1r/ppp1pppp/5n2/3p4/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "b8d7", "Nbd7"},
    {"rnbqkb1r/ppp1pppp/5n2/3p4/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "f6d7", "Nfd7"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", "R5a3"},
    {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
    {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "c1b2", "Qcb2"},
    {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a3b2", "Q3b2"},
    {"4r1k1/8/8/8/4N3/8/8/1N2K3 w - - 0 1", "b1d2", "Nd2"},
    // Castling both ways, for both sides.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
    // Captures: en passant, a piece, with check.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", "exd3"},
    {"rnbqkbnr/pppp1ppp/8/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 0 1", "c4f7", "Bxf7+"},
    // Promotion: plain, with capture and check, under-promotion, to a knight with check.
    {"8/4P2k/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q"},
    {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"},
    {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8r", "exd8=R+"},
    {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8b", "exd8=B"},
    {"8/8/8/8/8/8/1p2K3/k7 b - - 0 1", "b2b1n", "b1=N"},
    {"8/3P1k2/8/8/8/8/8/4K3 w - - 0 1", "d7d8n", "d8=N+"},
    // Mate.
    {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", "d8h4", "Qh4#"},
    {"6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1", "a1a8", "Ra8#"},
};

TEST(San, WriterAndReaderAgreeOnEveryCase) {
  for (const SanCase& c : kCases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    ChessModel m;
    ASSERT_TRUE(LoadFen(m, c.fen));
    const LegalMove move = MoveOf(c.move);
    // ToSan gets the position before the move, because captures and rival pieces can only be seen
    // there.
    EXPECT_EQ(ToSan(m, move), c.san);
    const auto read = ParseSan(m, c.san);
    // An empty result stops the test here, before the lines below dereference it.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->from, move.from);
    EXPECT_EQ(read->to, move.to);
    EXPECT_EQ(read->promotion, move.promotion);
    // Judging a move leaves the position alone.
    EXPECT_EQ(m.Position(), ParseFen(c.fen)->placement);
  }
}

TEST(San, ReaderAcceptsTheUsualVariants) {
  struct Variant {
    const char* fen;
    const char* text;
    const char* move;
  };
  // Zeros stand for the letter O, 'x' and '=' may be left out, the promotion letter may be lower
  // case, and a pawn move may name its full origin square. The '+' in "0-0-0+" is accepted
  // although the move gives no check, so check signs are not compared with the position.
  constexpr Variant kVariants[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0+", "e1c1"},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8Q", "e7d8q"},
      {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "ed8=n", "e7d8n"},
      {"rnbqkb1r/ppp1pppp/5n2/3p4/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "Nbd7!?", "b8d7"},
      {"rnbqkbnr/pppp1ppp/8/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 0 1", "Bf7", "c4f7"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5xd6", "e5d6"},
  };
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.text);
    ChessModel m;
    ASSERT_TRUE(LoadFen(m, v.fen));
    const auto read = ParseSan(m, v.text);
    ASSERT_TRUE(read);
    const LegalMove want = MoveOf(v.move);
    EXPECT_EQ(read->from, want.from);
    EXPECT_EQ(read->to, want.to);
    EXPECT_EQ(read->promotion, want.promotion);
  }
}

TEST(San, ReaderRefusesWithAReason) {
  struct Bad {
    const char* fen;
    const char* text;
    const char* why;
  };
  // Each text fails for a different cause. Nd7 can be played from b8 and from f6. O-O is blocked
  // by the bishop and knight still at home. "e4=Q" promotes on the fourth rank. "+" is empty once
  // the check sign is taken off.
  constexpr Bad kBad[] = {
      {"rnbqkb1r/ppp1pppp/5n2/3p4/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "Nd7", "lance ambíguo"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Ke2", "lance ilegal nesta posição"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e5", "lance ilegal nesta posição"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "O-O", "roque não permitido nesta posição"},
      {"8/4P2k/8/8/8/8/8/4K3 w - - 0 1", "e8", "falta a peça da promoção"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4=Q", "promoção fora da última fileira"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Qz9", "lance não reconhecido"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "hello", "lance não reconhecido"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "+", "lance vazio"},
      // A king's two-square step is castling, written as such.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Kg1", "lance ilegal nesta posição"},
  };
  for (const Bad& b : kBad) {
    SCOPED_TRACE(b.text);
    ChessModel m;
    ASSERT_TRUE(LoadFen(m, b.fen));
    // The reason is written through an optional pointer; the other tests call ParseSan without it.
    std::string why;
    EXPECT_FALSE(ParseSan(m, b.text, &why));
    EXPECT_EQ(why, b.why);
  }
}

TEST(San, ReplayedMovesFireNothingAndKeepTheGamesSettings) {
  ChessModel m;
  testing::EventLog log;
  // The log is attached before LoadFen and is not cleared afterwards, so loading the position must
  // not fire an event either.
  log.Attach(m);
  testing::RecordingView view;
  m.SetViewHooks(&view);
  m.SetPromotionPiece('r');
  ASSERT_TRUE(LoadFen(m, "8/4P2k/8/8/8/8/8/4K3 w - - 0 1"));
  // Calls made to the view while the position was loaded are dropped, so what is checked below
  // comes from ReplayMove alone.
  view.calls.clear();
  // The move asks for a knight while the model is set to a rook. The move's own letter must decide
  // the piece on e8, and the setting must still be 'r' afterwards.
  ASSERT_TRUE(m.ReplayMove({Sq("e7"), Sq("e8"), 'n'}));
  EXPECT_EQ(m.PieceAt(Sq("e8")), 'N');
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(view.calls.empty());
  EXPECT_EQ(m.PromotionPiece(), 'r');
  EXPECT_TRUE(m.RepetitionFreeze());
  // The events are still there for the next real move.
  ASSERT_TRUE(m.MakeMove(Sq("h7"), Sq("h6")));
  EXPECT_NE(log.Joined().find("LegalMove H7-H6"), std::string::npos);
}

}  // namespace
}  // namespace tabulim
