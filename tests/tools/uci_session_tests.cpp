// The UCI front: answers, positions with moves, legal move lists and refusals.
#include "uci_session.h"

#include "board/uci/level_ratings.h"
#include "board/uci/uci_moves.h"

#include "board/model/fen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tabulim {
namespace {

// Feeds command lines to an in-process UciSession and compares the text it writes, and the board
// it ends with, against exact expectations; a last test does the same with the built program
// through a shell. The fixture gives each of its tests a fresh session, but within a test the
// position and game carry over from one Send to the next, so the order of calls matters. Refusals
// must show as "info string" lines, while ignored commands must leave the output empty.
class UciTest : public ::testing::Test {
 protected:
  std::ostringstream out;
  // Holds on to the stream above, so it is declared after it: members are built in this order and
  // destroyed in reverse.
  UciSession session{out};

  // Answers to the given lines, one string.
  std::string Send(std::initializer_list<const char*> lines) {
    // Drops the answers of earlier calls only; the session keeps its position.
    out.str("");
    // The return value is dropped here, so the test of "quit" calls HandleLine itself.
    for (const char* l : lines) session.HandleLine(l);
    return out.str();
  }
};

// Sixteen pawn moves and four knight moves, in text order.
constexpr const char* kStartLegal =
    "legal a2a3 a2a4 b1a3 b1c3 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g1f3 g1h3 g2g3 g2g4 h2h3 h2h4\n";

TEST_F(UciTest, HandshakeAndUnknownCommands) {
  EXPECT_EQ(Send({"uci"}), "id name Tabulim\nid author the Tabulim developers\nuciok\n");
  EXPECT_EQ(Send({"isready"}), "readyok\n");
  EXPECT_EQ(Send({"", "   ", "debug on", "xyzzy 1 2", "register later"}), "");
  // False tells the caller to stop reading; the session itself can still answer, as the next line
  // shows.
  EXPECT_FALSE(session.HandleLine("quit"));
  EXPECT_TRUE(session.HandleLine("isready"));
}

TEST_F(UciTest, LegalListsSortedMovesOfTheCurrentPosition) {
  EXPECT_EQ(Send({"legal"}), kStartLegal);
  EXPECT_EQ(Send({"position startpos moves e2e4 e7e5 g1f3"}), "");
  EXPECT_EQ(ToFen(session.Model()), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 2");
  EXPECT_EQ(Send({"position fen 7k/8/8/8/8/8/8/K7 w - - 0 1", "legal"}), "legal a1a2 a1b1 a1b2\n");
  // Stalemate: the list is empty and no space follows the word.
  EXPECT_EQ(Send({"position fen k7/8/1Q6/8/8/8/8/7K b - - 0 1", "legal"}), "legal\n");
}

TEST_F(UciTest, PgnPrintsTheGameOfTheLastPosition) {
  EXPECT_EQ(Send({"position startpos moves f2f3 e7e5 g2g4 d8h4", "pgn"}),
            "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n"
            "[Black \"?\"]\n[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n");
  // A game from a FEN needs the SetUp and FEN tags, numbers its moves from the FEN's 31, and ends
  // in * because it is unfinished.
  const std::string fromFen = Send({"position fen 1r5k/P7/8/8/8/8/8/7K w - - 4 31 moves a7b8n h8g7", "pgn"});
  EXPECT_NE(fromFen.find("[SetUp \"1\"]\n[FEN \"1r5k/P7/8/8/8/8/8/7K w - - 4 31\"]\n\n31. axb8=N Kg7 *\n"),
            std::string::npos)
      << fromFen;
}

TEST_F(UciTest, PromotionIsFourMovesAndTheFifthLetterChoosesThePiece) {
  Send({"position fen 1r5k/P7/8/8/8/8/8/7K w - - 0 1"});
  // The pawn can push to a8 or take on b8, four pieces each: 8 moves, plus 3 of the king.
  EXPECT_EQ(Send({"legal"}), "legal a7a8b a7a8n a7a8q a7a8r a7b8b a7b8n a7b8q a7b8r h1g1 h1g2 h1h2\n");
  EXPECT_EQ(Send({"position fen 1r5k/P7/8/8/8/8/8/7K w - - 0 1 moves a7b8n"}), "");
  EXPECT_EQ(session.Model().PieceAt(Square::B8), 'N');
  // Without a fifth letter the pawn becomes a queen.
  Send({"position fen 1r5k/P7/8/8/8/8/8/7K w - - 0 1 moves a7a8"});
  EXPECT_EQ(session.Model().PieceAt(Square::A8), 'Q');
  // A fifth letter on a move that promotes nothing, or naming no piece, is refused.
  EXPECT_EQ(Send({"position startpos moves e2e4q"}), "info string illegal move e2e4q\n");
  EXPECT_EQ(Send({"position fen 1r5k/P7/8/8/8/8/8/7K w - - 0 1 moves a7a8k"}), "info string illegal move a7a8k\n");
  // The FEN was loaded before its move was refused, so the pawn still stands on a7.
  EXPECT_EQ(session.Model().PieceAt(Square::A7), 'P');
}

TEST_F(UciTest, IllegalMoveStopsTheListAndKeepsWhatWasPlayed) {
  EXPECT_EQ(Send({"position startpos moves e2e4 e7e5 e4e5 g1f3"}), "info string illegal move e4e5\n");
  // Only e2e4 e7e5 remain: g1f3 would be legal here, but it comes after the refused move.
  EXPECT_EQ(ToFen(session.Model()), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
  for (const char* bad : {"e2", "e2e4e", "i2i4", "e2e4qq", "E2E4x"}) {
    std::string line = std::string("position startpos moves ") + bad;
    EXPECT_EQ(Send({line.c_str()}), std::string("info string illegal move ") + bad + "\n");
    // The start position is set up even when the first move is refused.
    EXPECT_EQ(ToFen(session.Model()), kStartFen);
  }
}

TEST_F(UciTest, InvalidFenKeepsThePreviousPosition) {
  Send({"position startpos moves d2d4"});
  const std::string before = ToFen(session.Model());
  for (const char* bad :
       {"position fen", "position fen garbage", "position fen 8/8/8/8 w - - 0 1 moves e2e4", "position",
        "position startpos e2e4", "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"}) {
    EXPECT_EQ(Send({bad}), "info string invalid fen\n") << bad;
    EXPECT_EQ(ToFen(session.Model()), before);
  }
}

// A host repeats the whole game with every position; the session plays only the moves added
// since the previous one, and must end where a fresh session would.
TEST_F(UciTest, PositionsThatRepeatThePreviousOneEndWhereAFreshSessionDoes) {
  struct Case {
    const char* name;
    std::vector<const char*> before;  // lines handled first
    const char* position;
  };
  // Some lists extend the previous one; others are shorter, branch off or follow a refusal, so
  // adding moves to the old position cannot reach them.
  const Case cases[] = {
      {"moves added", {"position startpos moves e2e4 e7e5"}, "position startpos moves e2e4 e7e5 g1f3 b8c6"},
      {"the same again", {"position startpos moves e2e4"}, "position startpos moves e2e4"},
      {"moves taken back", {"position startpos moves e2e4 e7e5 g1f3"}, "position startpos moves e2e4 e7e5"},
      {"another line", {"position startpos moves e2e4 e7e5"}, "position startpos moves d2d4 d7d5"},
      {"after a fen",
       {"position fen 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1 moves a1a2"},
       "position fen 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1 moves a1a2 e8d8 a2a1"},
      {"after an illegal move", {"position startpos moves e2e4 e4e5"}, "position startpos moves e2e4 e7e5"},
      {"after a new game",
       {"position startpos moves g1f3 g8f6 f3g1 f6g8", "ucinewgame"},
       "position startpos moves g1f3 g8f6 f3g1 f6g8 e2e4"},
      // The same placement as before, but the kings have moved: castling is gone.
      {"castling lost on the way",
       {"position startpos moves e2e4 e7e5 e1e2 e8e7 e2e1 e7e8", "ucinewgame", "position startpos moves e2e4 e7e5"},
       "position startpos moves e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 g1f3"},
  };
  for (const Case& c : cases) {
    std::ostringstream freshOut;
    UciSession fresh(freshOut);
    fresh.HandleLine(c.position);
    // The session is shared by all cases, so each one also starts from what the case before it
    // left.
    for (const char* line : c.before) session.HandleLine(line);
    session.HandleLine(c.position);
    EXPECT_EQ(ToFen(session.Model()), ToFen(fresh.Model())) << c.name;
    // Equal FENs do not prove equal move records, so the count is compared too.
    EXPECT_EQ(session.HalfMovesPlayed(), fresh.HalfMovesPlayed()) << c.name;
  }
  // A move played on the model behind the session's back is not taken for the start.
  Send({"position startpos moves e2e4"});
  // Now it is White's turn, so playing just e7e5 on top would be refused; the expected FEN has the
  // c-pawn back on c7.
  ASSERT_TRUE(session.PlayUciMove("c7c5"));
  Send({"position startpos moves e2e4 e7e5"});
  EXPECT_EQ(ToFen(session.Model()), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
}

TEST_F(UciTest, NewGameAndBlackToMoveRecords) {
  Send({"position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5"});
  // Tells who moved first in the game, not whose turn it is: after e7e5 White is to move, yet this
  // is false.
  EXPECT_FALSE(session.Model().FirstWhite());
  Send({"ucinewgame"});
  EXPECT_EQ(ToFen(session.Model()), kStartFen);
  EXPECT_EQ(Send({"legal"}), kStartLegal);
}

TEST_F(UciTest, AddedCommandsAndIdentityLines) {
  session.AddIdentityLine("option name Depth type spin default 3 min 1 max 8");
  session.AddCommand("go", [](UciSession& s, const UciSession::Args& args) {
    s.Send("bestmove " + UciLegalMoves(s.Model()).front() + " " + std::to_string(args.size()) + '\n');
  });
  EXPECT_EQ(
      Send({"uci"}),
      "id name Tabulim\nid author the Tabulim developers\noption name Depth type spin default 3 min 1 max 8\nuciok\n");
  // The handler gets the words after the command's name, here "depth" and "3", hence the 2.
  EXPECT_EQ(Send({"go depth 3"}), "bestmove a2a3 2\n");
}

// The built program, fed through a pipe like any UCI host would.
TEST(UciExecutable, AnswersOnStandardOutput) {
  char path[] = "/tmp/tabulim_uci_inputXXXXXX";
  // Fills in the X's in place, so the path must be a writable array; the file is reopened by name
  // below.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    // The block closes the stream, so the whole input is on disk before the program reads it.
    std::ofstream in(path);
    in << "uci\nisready\nposition startpos moves e2e4 e7e5 e1e3\nlegal\nfoo\n"
          "position fen nonsense\nposition fen 7k/8/8/8/8/8/8/K7 w - - 0 1\nlegal\nquit\nisready\n";
  }
  const std::string command = std::string("'") + TABULIM_UCI_EXE + "' < " + path;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  // Zero needs a normal exit with status 0; the output has been read to its end by now.
  EXPECT_EQ(pclose(pipe), 0);
  std::remove(path);
  const std::string elo = std::to_string(MinLevelElo());
  // "foo" leaves no trace, and the "isready" after "quit" adds no second "readyok". The refused
  // e1e3 leaves the position after e2e4 e7e5, whose 29 moves are listed.
  EXPECT_EQ(output,
            "id name Tabulim\nid author the Tabulim developers\noption name Depth type spin default 5 min 1 max 8\n"
            "option name Level type spin default 0 min 0 max 6\noption name Ponder type check default false\n"
            "option name UCI_LimitStrength type check default false\noption name UCI_Elo type spin default " +
                elo + " min " + elo + " max " + std::to_string(MaxLevelElo()) +
                "\nuciok\nreadyok\ninfo string illegal move e1e3\n"
                "legal a2a3 a2a4 b1a3 b1c3 b2b3 b2b4 c2c3 c2c4 d1e2 d1f3 d1g4 d1h5 d2d3 d2d4 e1e2 f1a6 f1b5 f1c4 "
                "f1d3 f1e2 f2f3 f2f4 g1e2 g1f3 g1h3 g2g3 g2g4 h2h3 h2h4\n"
                "info string invalid fen\nlegal a1a2 a1b1 a1b2\n");
}

}  // namespace
}  // namespace tabulim
