// Lines from an outside engine, read as untrusted input, and the levels offered for it.
#include "board/uci/engine_levels.h"
#include "board/uci/level_ratings.h"
#include "board/uci/uci_moves.h"
#include "board/uci/uci_reply.h"
#include "board/model/chess_model.h"
#include "board/model/fen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tabulim {
namespace {

// text stays empty for kinds that carry nothing, but also for a bare "bestmove", so kind and text
// are compared separately.
struct ReplyCase {
  std::string line;
  UciReplyKind kind;
  std::string text;
};

TEST(UciReply, ClassifiesLinesAndTakesNothingOnTrust) {
  // A trailing carriage return and leading blanks are tolerated, while an extra word turns
  // "readyok" into Other. The last line is built with an explicit length, nine characters of
  // "bestmove " plus three raw bytes, because a plain literal would end at the zero byte. Those
  // bytes come back unchanged as text: the parser only splits the line, and the shape of a move is
  // checked separately.
  const ReplyCase cases[] = {
      {"uciok", UciReplyKind::UciOk, ""},
      {"readyok\r", UciReplyKind::ReadyOk, ""},
      {"readyok now", UciReplyKind::Other, ""},
      {"bestmove e2e4 ponder e7e5", UciReplyKind::BestMove, "e2e4"},
      {"  bestmove\te7e8q", UciReplyKind::BestMove, "e7e8q"},
      {"bestmove", UciReplyKind::BestMove, ""},
      {"id name Stockfish 15.1", UciReplyKind::IdName, "Stockfish 15.1"},
      {"id author someone", UciReplyKind::Other, ""},
      {"info depth 12 score cp 30 pv e2e4", UciReplyKind::Other, ""},
      {"option name Skill Level type spin default 20 min 0 max 20", UciReplyKind::Option, "Skill Level"},
      {"option name type spin", UciReplyKind::Other, ""},
      {"option name X", UciReplyKind::Other, ""},
      {"", UciReplyKind::Other, ""},
      {std::string(100000, 'x'), UciReplyKind::Other, ""},
      {std::string("bestmove \0\xff\x80", 12), UciReplyKind::BestMove, std::string("\0\xff\x80", 3)},
  };
  for (const ReplyCase& c : cases) {
    const UciReply r = ParseUciReply(c.line);
    // Cut to 60 characters so that a failure on the 100000-character line stays readable.
    EXPECT_EQ(r.kind, c.kind) << c.line.substr(0, 60);
    EXPECT_EQ(r.text, c.text) << c.line.substr(0, 60);
  }
}

TEST(UciReply, SpinOptionsNeedSoundNumbers) {
  const UciReply elo = ParseUciReply("option name UCI_Elo type spin default 1350 min 1350 max 2850");
  // Fatal on purpose, since the lines below dereference spin.
  ASSERT_TRUE(elo.spin);
  EXPECT_EQ(elo.text, "UCI_Elo");
  EXPECT_EQ(elo.spin->min, 1350);
  EXPECT_EQ(elo.spin->max, 2850);
  EXPECT_EQ(elo.spin->defaultValue, 1350);
  // In turn: min above max, a number with a letter behind it, one too large for a 32-bit int, max
  // without its value, and an option that is not a spin. The option is still recognised by kind in
  // these cases; only its range is withheld, so callers must test spin before using it.
  for (const char* bad : {"option name UCI_Elo type spin default 1 min 3000 max 2000",
                          "option name UCI_Elo type spin default 1 min 1x max 2000",
                          "option name UCI_Elo type spin default 1 min 99999999999 max 2000",
                          "option name UCI_Elo type spin min 1 max", "option name UCI_Elo type check default true"}) {
    const UciReply r = ParseUciReply(bad);
    EXPECT_EQ(r.kind, UciReplyKind::Option) << bad;
    EXPECT_FALSE(r.spin) << bad;
  }
}

// Shape only, with no board involved: a1h8 passes whether or not a piece could play it. Squares
// and the promotion letter must be lower case, k is no promotion, and the null move 0000 is
// refused.
TEST(UciReply, MoveTextShape) {
  for (const char* good : {"e2e4", "a7a8q", "h2h1n", "a1h8"}) EXPECT_TRUE(IsUciMoveText(good)) << good;
  for (const char* bad : {"", "0000", "(none)", "e2e9", "i2i4", "e2e4k", "e2e4qq", "E2E4", "e2-e4"})
    EXPECT_FALSE(IsUciMoveText(bad)) << bad;
}

TEST(EngineLevels, StepsSpanTheRangeAtMeasurableDistances) {
  // Even steps, then full strength.
  const auto even = EngineSteps(1000, 2000);
  // Six ratings a fifth of the range apart, (2000 - 1000) / 5 = 200, so 1000, 1200 and on to 2000,
  // plus the entry with rating 0.
  ASSERT_EQ(even.size(), 7u);
  EXPECT_EQ(even.front().name, "Iniciante");
  EXPECT_EQ(even[1].elo, 1200);
  EXPECT_EQ(even[5].elo, 2000);
  EXPECT_EQ(even.back().elo, 0) << "full strength last";

  // Debian's Stockfish: 1950 measured too near 2250 and is merged into it.
  const auto steps = EngineSteps(1350, 2850);
  // Even steps would be 1350, 1650, 1950, 2250, 2550 and 2850. Ratings and names go into parallel
  // lists, so a merge that shifted the labels against the ratings would show.
  std::vector<int> elos;
  std::vector<std::string> names;
  for (const EngineStep& s : steps) {
    elos.push_back(s.elo);
    names.push_back(s.name);
  }
  EXPECT_EQ(elos, (std::vector<int>{1350, 1650, 2250, 2550, 2850, 0}));
  EXPECT_EQ(names,
            (std::vector<std::string>{"Iniciante", "Amador", "Forte", "Mestre", "Grande Mestre", "Força máxima"}));

  // A narrow range gets fewer steps, never closer than the measurement can tell apart.
  const auto narrow = EngineSteps(1500, 1700);
  // Six steps over 200 points would lie 40 apart, so just the two ends and full strength remain.
  ASSERT_EQ(narrow.size(), 3u);
  EXPECT_EQ(narrow[0].elo, 1500);
  EXPECT_EQ(narrow[1].elo, 1700);
  // No UCI_Elo: full strength only.
  ASSERT_EQ(EngineSteps(0, 0).size(), 1u);

  // The result is an index into steps, not a rating. 1400 is 50 away from 1350 and gives 0; 1950
  // is 300 away from both 1650 and 2250 and gives the lower, 1. A rating of 0 means full strength
  // and must not be taken as a number close to 1350, while 99999 stops at the highest rated step,
  // 2850, short of full strength.
  EXPECT_EQ(NearestEngineStep(steps, 1400), 0);
  EXPECT_EQ(NearestEngineStep(steps, 1950), 1) << "a merged step's choice lands on a neighbour, the lower on a tie";
  EXPECT_EQ(NearestEngineStep(steps, 0), 5);
  EXPECT_EQ(NearestEngineStep(steps, 99999), 4);
}

TEST(EngineLevels, FallbackIsTheNearestMeasuredBuiltInLevel) {
  // 0 has to be handled before any distance is measured: as a plain number it would land on the
  // weakest level, yet it must give the strongest measured one, as 2850 does.
  EXPECT_EQ(FallbackLevel(1000), 1);
  EXPECT_EQ(FallbackLevel(1350), 2);
  EXPECT_EQ(FallbackLevel(1450), 3);
  EXPECT_EQ(FallbackLevel(2850), LevelForElo(MaxLevelElo()));
  EXPECT_EQ(FallbackLevel(0), LevelForElo(MaxLevelElo()));
}

// Each text is looked up in the position left by the moves before it, so order matters. The fatal
// assertion leaves only this helper; the calling test carries on with the moves played so far.
void PlayUci(ChessModel& model, std::initializer_list<const char*> moves) {
  for (const char* m : moves) {
    const auto legal = FindUciMove(model, m);
    ASSERT_TRUE(legal) << m;
    PlayLegalMove(model, *legal);
  }
}

TEST(UciPosition, TheEngineIsToldWhereTheGameBeganAndEveryMoveSince) {
  // The last two fields, 5 and 20, are deliberately not those of a new game, so resetting them
  // would change the expected text.
  const std::string castlingFen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 20";
  struct Case {
    const char* name;
    std::function<void(ChessModel&)> setUp;
    // Handed to UciPosition beside the model; empty when the game was not loaded from a FEN.
    std::string startFen;
    std::string expected;
  };
  const Case cases[] = {
      {"a new game", [](ChessModel&) {}, "", "startpos"},
      {"moves played",
       [](ChessModel& m) {
         PlayUci(m, {"e2e4", "e7e5", "g1f3"});
       },
       "", "startpos moves e2e4 e7e5 g1f3"},
      {"a move taken back is not told",
       [](ChessModel& m) {
         PlayUci(m, {"e2e4", "e7e5", "g1f3"});
         m.TakeBackMove();
       },
       "", "startpos moves e2e4 e7e5"},
      {"a game loaded from a position keeps its counts",
       [&](ChessModel& m) {
         LoadFen(m, castlingFen);
         PlayUci(m, {"e1g1"});
       },
       castlingFen, "fen " + castlingFen + " moves e1g1"},
      // A position opened with every right while the king has left home: only what holds.
      {"rights the placement cannot hold are dropped",
       [](ChessModel& m) {
         // With no start FEN the text must be derived from the board, written here as eight
         // characters a rank from rank 8 down. The white king stands on e2, so KQ goes and black's
         // kq stays; the move that follows is told separately, after the position it started from.
         m.SetWhiteToMove(false);
         m.SetPosition(
             "rnbqkbnr"
             "pppppppp"
             "        "
             "        "
             "    P   "
             "        "
             "PPPPKPPP"
             "RNBQ BNR");
         PlayUci(m, {"e7e5"});
       },
       "", "fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPPKPPP/RNBQ1BNR b kq - 0 1 moves e7e5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model for each case, so no history carries over.
    ChessModel model;
    c.setUp(model);
    EXPECT_EQ(UciPosition(model, c.startFen), c.expected);
  }
}

}  // namespace
}  // namespace tabulim
