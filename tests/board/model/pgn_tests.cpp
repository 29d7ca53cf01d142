// Games written as PGN and read back, real-world text, and faults named by line.
#include "board/model/pgn.h"
#include "board/model/san.h"
#include "model_test_util.h"
#include "random_games.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tabulim {
namespace {

using testing::Sq;

// Compares origin, destination and promotion letter, in order. The sizes are compared first
// because the loop indexes both lists up to the size of a.
bool SameMoves(const std::vector<LegalMove>& a, const std::vector<LegalMove>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].from != b[i].from || a[i].to != b[i].to || a[i].promotion != b[i].promotion) return false;
  return true;
}

// The expected text fixes the tag order: Event, Site, Date, Round, White, Black and Result come
// first, with "?" where nothing was set, and the extra tag TabulimNivel follows them. The game is
// unfinished, so both the Result tag and the end of the move text show "*".
TEST(Pgn, ExportOfAPlayedGame) {
  ChessModel m;
  ASSERT_TRUE(testing::Play(m, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1"));
  PgnGame game = GameFromModel(m);
  game.SetTag("White", "Ana");
  game.SetTag("Black", "Tabulim (nível 3)");
  game.SetTag("Date", "2026.12.15");
  game.SetTag("TabulimNivel", "3");
  EXPECT_EQ(WritePgn(game),
            "[Event \"?\"]\n[Site \"?\"]\n[Date \"2026.12.15\"]\n[Round \"?\"]\n[White \"Ana\"]\n"
            "[Black \"Tabulim (nível 3)\"]\n[Result \"*\"]\n[TabulimNivel \"3\"]\n\n"
            "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. O-O *\n");
}

// The start position has Black to move at move 23, so the first move is numbered "23..." and
// White's reply opens move 24. The FEN handed to GameFromModel has to come out unchanged, counters
// included, next to a SetUp tag.
TEST(Pgn, GameFromAPositionCarriesItsFenAndMoveNumbers) {
  PgnGame game;
  game.startFen = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 23";
  ChessModel m;
  ASSERT_TRUE(LoadGame(m, game));
  ASSERT_TRUE(m.ReplayMove({Sq("e8"), Sq("c8"), '\0'}));
  ASSERT_TRUE(m.ReplayMove({Sq("a1"), Sq("a8"), '\0'}));
  PgnGame back = GameFromModel(m, game.startFen);
  EXPECT_EQ(back.result, "*");
  const std::string text = WritePgn(back);
  EXPECT_NE(text.find("[SetUp \"1\"]\n[FEN \"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 23\"]\n"), std::string::npos);
  // The newline in front of "23..." checks that the move text starts on a line of its own.
  EXPECT_NE(text.find("\n23... O-O-O 24. Ra8+ *\n"), std::string::npos) << text;

  // Without the FEN it was loaded from, the record's first entry gives the start.
  EXPECT_EQ(GameFromModel(m).startFen, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
}

TEST(Pgn, RandomGamesRoundTripExactly) {
  bool promotion = false, castleShort = false, castleLong = false, enPassant = false, mate = false;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    const PgnGame game = testing::RandomGame(seed);
    const std::string text = WritePgn(game);
    const PgnReading read = ReadPgn(text);
    // Stops the test on a fault, since the lines below use the first game read.
    ASSERT_FALSE(read.error) << PgnErrorText(*read.error) << "\n" << text;
    ASSERT_EQ(read.games.size(), 1u);
    EXPECT_TRUE(SameMoves(read.games[0].moves, game.moves));
    EXPECT_EQ(read.games[0].result, game.result);
    // Writing the game just read must give the same text byte for byte, which also covers the tags
    // and the line breaks that the move comparison leaves out.
    EXPECT_EQ(WritePgn(read.games[0]), text);

    // Loaded into a board, the record gives the same game and the same final position.
    ChessModel m;
    ASSERT_TRUE(LoadGame(m, read.games[0]));
    // Here the moves come from the model's own record, so this checks LoadGame and GameFromModel
    // against each other as well as the reader.
    EXPECT_TRUE(SameMoves(GameFromModel(m).moves, game.moves));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u);
    for (const std::string& san : GameSan(game)) {
      promotion = promotion || san.find('=') != std::string::npos;
      castleShort = castleShort || san.rfind("O-O", 0) == 0;
      castleLong = castleLong || san.rfind("O-O-O", 0) == 0;
      mate = mate || san.back() == '#';
    }
    // En passant has no sign of its own in SAN: "exd6" looks like any other pawn capture. The game
    // is therefore replayed, and each move is judged before it is made, while EnPassant still
    // names the target square.
    ChessModel replay;
    for (const LegalMove& mv : game.moves) {
      const char piece = replay.PieceAt(mv.from);
      enPassant = enPassant ||
                  ((piece == 'P' || piece == 'p') && mv.to == replay.EnPassant() && FileOf(mv.from) != FileOf(mv.to));
      replay.ReplayMove(mv);
    }
  }
  // The sample shows every kind of move the notation has.
  EXPECT_TRUE(promotion);
  EXPECT_TRUE(castleShort);
  EXPECT_TRUE(castleLong);
  EXPECT_TRUE(enPassant);
  EXPECT_TRUE(mate);
}

TEST(Pgn, LoadedGameRestoresRightsAndStepsBackThroughTheRecord) {
  // White's king move costs White both castling rights, and the last move is an en passant
  // capture, so stepping back has more to restore than the piece that moved.
  const PgnReading read = ReadPgn("1. e4 d5 2. Ke2 d4 3. c4 dxc3 *");
  ASSERT_FALSE(read.error);
  ChessModel m;
  ASSERT_TRUE(LoadGame(m, read.games[0]));
  // Three full moves were read, so the board stands at move 4 with White to play.
  EXPECT_EQ(m.CurrentMove(), 4);
  EXPECT_TRUE(m.WhiteToMove());
  EXPECT_FALSE(m.CastlingAllowed().Contains(CanStillCastle::WhiteKingSide));
  EXPECT_TRUE(m.CastlingAllowed().Contains(CanStillCastle::BlackKingSide));
  std::vector<std::string> list;
  m.GetMoveList(list);
  ASSERT_EQ(list.size(), 6u);
  // The sixth half-move is Black's. The list gives it by its squares behind fourteen blanks, not
  // as the SAN "dxc3".
  EXPECT_EQ(list[5], std::string(14, ' ') + "D4-C3");
  // Three steps back: before Ke2, with white's rights back.
  ASSERT_TRUE(m.TakeBackMove());
  ASSERT_TRUE(m.TakeBackMove());
  ASSERT_TRUE(m.TakeBackMove());
  ASSERT_TRUE(m.TakeBackMove());
  EXPECT_EQ(m.CastlingAllowed(), CastleSet::All());
  // Going forward plays Ke2 again, and White's rights must go with it.
  ASSERT_TRUE(m.ForwardMove());
  EXPECT_FALSE(m.CastlingAllowed().Contains(CanStillCastle::WhiteQueenSide));
}

TEST(Pgn, RealWorldTextIsReadAndTheNoiseSkipped) {
  // The text mixes what the reader has to pass over: a byte order mark, a '%' line, CRLF line
  // ends, comments of both kinds, a '$' annotation, '!?' marks, nested variations and "e.p.".
  // Escaped quotes in a tag value are kept as plain quotes.
  const std::string text =
      "\xEF\xBB\xBF% an escaped line\r\n"
      "[Event \"Torneio \\\"aberto\\\"\"]\r\n"
      "[Site \"Lisboa\"]\r\n"
      "[WhiteElo \"2100\"]\r\n"
      "[Annotator \"x\"]\r\n"
      "\r\n"
      "1.e4 {a comment\r\nover two lines} e5 $1 2. Nf3!? (2. f4 exf4 (2... d5) 3. Nf3) Nc6 ; rest of line\r\n"
      "3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 1-0\r\n"
      "\r\n"
      "[Event \"second\"]\r\n"
      "[SetUp \"1\"]\r\n"
      "[FEN \"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 40\"]\r\n"
      "\r\n"
      "40. exd6 e.p. Kd7 41. Kd2 Kxd6 1/2-1/2\r\n"
      "\r\n"
      "[Event \"third, no result at the end\"]\r\n"
      "1. d4 d5";
  const PgnReading read = ReadPgn(text);
  ASSERT_FALSE(read.error) << PgnErrorText(*read.error);
  ASSERT_EQ(read.games.size(), 3u);
  EXPECT_EQ(read.games[0].Tag("Event"), "Torneio \"aberto\"");
  EXPECT_EQ(read.games[0].Tag("WhiteElo"), "2100");
  // Five full moves make ten half-moves; the moves inside the variations must not be counted.
  EXPECT_EQ(read.games[0].moves.size(), 10u);
  EXPECT_EQ(read.games[0].result, "1-0");
  EXPECT_EQ(read.games[1].startFen, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 40");
  EXPECT_EQ(read.games[1].moves.size(), 4u);
  EXPECT_EQ(read.games[1].result, "1/2-1/2");
  EXPECT_EQ(read.games[2].moves.size(), 2u);
  // The end of the text closes the last game, and a game without a result mark gets "*".
  EXPECT_EQ(read.games[2].result, "*");
  // Written again, the escapes come back and the numbering follows the FEN.
  EXPECT_NE(WritePgn(read.games[0]).find("[Event \"Torneio \\\"aberto\\\"\"]"), std::string::npos);
  // "e.p." was dropped on reading, and the numbering starts at 40 because the FEN says so.
  EXPECT_NE(WritePgn(read.games[1]).find("40. exd6 Kd7 41. Kd2 Kxd6 1/2-1/2"), std::string::npos);
}

TEST(Pgn, FaultsNameTheirLine) {
  // One faulty text, with the line, counted from 1, and the message the reader must give for it.
  struct Bad {
    const char* text;
    int line;
    const char* what;
  };
  constexpr Bad kBad[] = {
      {"", 1, "nenhuma partida encontrada"},
      {"\n\n   \n", 4, "nenhuma partida encontrada"},
      {"[Event \"x\"]\n\n1. e4 e5 2. Ke3 *", 3, "lance ilegal nesta posição: \"Ke3\""},
      {"[Event \"x\"]\r\n\r\n1. d4 d5\r\n2. Nf3 Nf6\r\n3. Nd2 *", 5, "lance ambíguo: \"Nd2\""},
      {"1. e4 {never closed\n\n2. d4 *", 1, "comentário aberto com '{' e nunca fechado"},
      {"1. e4 e5\n(1... c5 2. Nf3\n*", 2, "variante aberta com '(' e nunca fechada"},
      {"1. e4 ) e5 *", 1, "')' sem o '(' que abre a variante"},
      {"[Event x]\n1. e4 *", 1, "marcação malformada (esperado [Nome \"valor\"])"},
      {"[Event \"x\n1. e4 *", 1, "valor da marcação sem as aspas finais"},
      {"[Event \"x\"\n1. e4 *", 1, "marcação sem o ']' final"},
      {"[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *", 1, "posição FEN inválida na marcação FEN"},
      {"[FEN \"nonsense\"]\n*", 1, "posição FEN inválida na marcação FEN"},
      {"1. e4 -- 2. d4 *", 1, "lance nulo não é aceito"},
      {"[FEN \"8/4P2k/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. e8 *", 3, "falta a peça da promoção: \"e8\""},
      {"1. e4 } *", 1, "caractere inesperado '}'"},
      {"1. e4 $ *", 1, "'$' sem o número da anotação"},
  };
  for (const Bad& b : kBad) {
    SCOPED_TRACE(b.text);
    const PgnReading read = ReadPgn(b.text);
    ASSERT_TRUE(read.error);
    // One fault discards the whole reading, including moves already read before it.
    EXPECT_TRUE(read.games.empty());
    EXPECT_EQ(read.error->line, b.line);
    EXPECT_EQ(read.error->what, b.what);
  }
  EXPECT_EQ(PgnErrorText({7, "lance ambíguo: \"Nd4\""}), "Linha 7: lance ambíguo: \"Nd4\".");
}

TEST(Pgn, PastedFenOrPgn) {
  // Blanks before the FEN and the line end after it are trimmed. The result is one game that has a
  // start position and no moves.
  const PgnReading fen = ReadPgnOrFen("  r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\n");
  ASSERT_FALSE(fen.error);
  ASSERT_EQ(fen.games.size(), 1u);
  EXPECT_EQ(fen.games[0].startFen, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_TRUE(fen.games[0].moves.empty());

  // Only the side letter is wrong here. The text must still be treated as a FEN, so the message
  // speaks of the position and not of a move.
  const PgnReading badFen = ReadPgnOrFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1");
  ASSERT_TRUE(badFen.error);
  EXPECT_EQ(PgnErrorText(*badFen.error), "Linha 1: posição FEN inválida.");

  const PgnReading pgn = ReadPgnOrFen("1. f3 e5 2. g4 Qh4# 0-1");
  ASSERT_FALSE(pgn.error);
  EXPECT_EQ(pgn.games[0].moves.size(), 4u);
}

TEST(Pgn, ResultOfAGameThatEndedOnTheBoard) {
  ChessModel mated;
  // Black mates with Qh4, so the result is taken from the board and White has lost.
  ASSERT_TRUE(testing::Play(mated, "f2f3 e7e5 g2g4 d8h4"));
  EXPECT_EQ(GameFromModel(mated).result, "0-1");
  ChessModel stale;
  ASSERT_TRUE(LoadFen(stale, "k7/8/2Q5/8/8/8/8/7K w - - 0 1"));
  // From b6 the queen covers a7, b7 and b8 but not a8: Black is not in check and has no move,
  // which is stalemate and a draw.
  ASSERT_TRUE(stale.ReplayMove({Sq("c6"), Sq("b6"), '\0'}));
  EXPECT_EQ(GameFromModel(stale).result, "1/2-1/2");
  EXPECT_EQ(GameFromModel(ChessModel{}).result, "*");
}

}  // namespace
}  // namespace tabulim
