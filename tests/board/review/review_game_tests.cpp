// A short game reviewed end to end: a queen given away and a mate in one missed, found
// and rated by the built-in engine and by Debian's Stockfish with the right better moves;
// the annotated PGN read back by our reader and by pgn-extract; the analysis file; the PGN
// file read game by game; and tabulim-review over a file with a malformed game.
#include "board/model/fen.h"
#include "board/review/analysis_cache.h"
#include "board/review/game_review.h"
#include "board/review/pgn_games.h"
#include "board/review/review_runner.h"

#include "support/outside_programs.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace tabulim {
namespace {

namespace fs = std::filesystem;

// 2. g4?? lets 2...Qh4# in, 2...Nc6?? misses it, 3...Qg5?? gives the queen to 4. Bxg5.
constexpr const char* kBlunderGame = "[Event \"Revisão\"]\n\n1. f3 e5 2. g4 Nc6 3. d4 Qg5 4. Bxg5 *\n";
// The same from the position after 2. g4, Black to move: the numbering of a game begun
// with Black.
constexpr const char* kBlackStartGame =
    "[FEN \"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2\"]\n[SetUp \"1\"]\n\n"
    "2... Nc6 3. d4 Qg5 4. Bxg5 *\n";

// Expects PGN text with exactly one game whose moves replay. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value; at(0) throws if no game was read.
GameReview ReviewOf(const char* pgn) {
  const PgnReading reading = ReadPgn(pgn);
  EXPECT_FALSE(reading.error.has_value());
  EXPECT_EQ(reading.games.size(), 1u);
  std::string why;
  auto review = GameReview::FromGame(reading.games.at(0), &why);
  EXPECT_TRUE(review) << why;
  return *review;
}

// Runs the review's worker over the game to its end, as the window and tabulim-review do.
std::string Analyse(GameReview& review, std::unique_ptr<PositionAnalyser> analyser) {
  // Returns the runner's reason for ending: an empty string when the analysis went through, the
  // failure's text otherwise. Callers compare the result with "".
  ReviewRunner runner;
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> failure;
  // Runs while this function waits below, so the review and `failure` are written under one mutex.
  // The index is that of the position, which SetAnalysis takes as it is.
  runner.OnResult = [&](int, int index, const PositionAnalysis& analysis) {
    std::lock_guard lock(mutex);
    review.SetAnalysis(index, analysis);
  };
  runner.OnFinished = [&](int, const std::string& why) {
    std::lock_guard lock(mutex);
    failure = why;
    // Notified with the lock still held: the waiting side cannot return and destroy `changed`
    // until this callback lets go of the mutex.
    changed.notify_all();
  };
  // Both callbacks are set before Start, so a run that ends at once is still heard.
  runner.Start(review.Fens(), std::move(analyser));
  std::unique_lock lock(mutex);
  // The predicate is tested before the first sleep, so a run that finished before this line does
  // not wait for a notification already gone.
  EXPECT_TRUE(changed.wait_for(lock, std::chrono::minutes(10), [&] { return failure.has_value(); }))
      << "waited for the analysis of the game to finish";
  // On a timeout `failure` is still unset, and the non-empty "unfinished" cannot be mistaken for
  // the "" of a completed run.
  return failure.value_or("unfinished");
}

// Analyses the two games once for the whole suite and shares the results through static pointers.
// The tests on this fixture only read the reviews; one that changed them would affect those that
// run after it.
class ReviewedGames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    blunders_ = new GameReview(ReviewOf(kBlunderGame));
    blackStart_ = new GameReview(ReviewOf(kBlackStartGame));
    EXPECT_EQ(Analyse(*blunders_, MakeBuiltInAnalyser()), "");
    EXPECT_EQ(Analyse(*blackStart_, MakeBuiltInAnalyser()), "");
  }
  static void TearDownTestSuite() {
    delete blunders_;
    delete blackStart_;
  }
  static GameReview* blunders_;
  static GameReview* blackStart_;
};
GameReview* ReviewedGames::blunders_ = nullptr;
GameReview* ReviewedGames::blackStart_ = nullptr;

// Checks the findings every engine must make in the blunder game.
void ExpectBlundersFound(const GameReview& review, const std::string& queenSaver) {
  ASSERT_TRUE(review.Complete());
  struct Expected {
    int move;
    const char* san;
    MoveRating rating;
    bool missedMate;
    // Null leaves the better move unchecked, as for g4, where the engines are free to differ.
    const char* better;  // empty: the move played was the engine's own
  } const expected[] = {
      {2, "g4", MoveRating::Blunder, false, nullptr},
      {3, "Nc6", MoveRating::Blunder, true, "Qh4#"},
      {5, "Qg5", MoveRating::Blunder, false, queenSaver.c_str()},
      {6, "Bxg5", MoveRating::Good, false, ""},
  };
  for (const Expected& e : expected) {
    const ReviewedMove move = review.Move(e.move);
    EXPECT_EQ(move.san, e.san);
    // Stops here if the move has no rating, since the lines below dereference it.
    ASSERT_TRUE(move.rated) << e.san;
    EXPECT_EQ(move.rated->rating, e.rating) << e.san << ": drop " << move.rated->drop;
    EXPECT_EQ(move.rated->missedMate, e.missedMate) << e.san;
    if (!e.better) continue;
    if (*e.better) {
      ASSERT_FALSE(move.betterLine.empty()) << e.san;
      EXPECT_EQ(move.betterLine.front(), e.better) << e.san;
    } else {
      EXPECT_TRUE(move.betterLine.empty()) << e.san << " was the engine's move";
    }
  }
  // After 2. g4 Black mates in one.
  EXPECT_EQ(review.Analysis(3)->score, EngineScore::MateIn(1));
  // False selects Black, whose two blunders are Nc6 and Qg5. White is only held to at least one,
  // g4, because the ratings of f3 and d4 are left to the engine.
  EXPECT_EQ(review.Summary(false).Count(MoveRating::Blunder), 2);
  EXPECT_GE(review.Summary(true).Count(MoveRating::Blunder), 1);
  EXPECT_GT(review.Summary(true).Accuracy(), review.Summary(false).Accuracy());
}

TEST_F(ReviewedGames, BuiltInEngineRatesTheBlundersAndNamesTheBetterMoves) {
  ExpectBlundersFound(*blunders_, "Qh4+");
  // The same positions, the same findings, from a game begun with Black to move.
  for (int i = 0; i < blackStart_->MoveCount(); ++i) {
    // Move 0 of the second game is 2...Nc6, which is half-move 3 of the full game, hence i + 3.
    // Its four moves map to 3 to 6.
    const ReviewedMove a = blunders_->Move(i + 3), b = blackStart_->Move(i);
    EXPECT_EQ(a.san, b.san);
    // Number and side must agree too: the second game has to take them from its FEN, which says
    // Black to move at move 2, and not start at 1 with White.
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.white, b.white);
    ASSERT_TRUE(b.rated);
    EXPECT_EQ(a.rated->rating, b.rated->rating) << b.san;
    EXPECT_EQ(a.betterLine, b.betterLine) << b.san;
  }
}

TEST_F(ReviewedGames, AnnotatedPgnCarriesEvalsGlyphsAndBetterLines) {
  // The eval after a move is that of the position it leads to, seen from White's side: after 2. g4
  // Black mates in one, so it reads #-1. Better lines stand in parentheses as variations, numbered
  // from the move they replace.
  const std::string pgn = blunders_->AnnotatedPgn("tabulim-review (tabulim depth 6)");
  for (const char* piece : {"[Annotator \"tabulim-review (tabulim depth 6)\"]", "2. g4 $4 { [%eval #-1] }",
                            "2... Nc6 $4 { [%eval ", "( 2... Qh4# )", "3... Qg5 $4 { [%eval ", "( 3... Qh4+ 4. Kd2",
                            "{ Brancas: precisão ", "Pretas:", "0 erros, 2 erros graves. }"})
    EXPECT_NE(pgn.find(piece), std::string::npos) << piece << " missing in\n" << pgn;
  // Bxg5 is rated Good, and a good move gets no glyph.
  EXPECT_EQ(pgn.find("4. Bxg5 $"), std::string::npos) << pgn;
  // size() counts bytes, so an accented letter stored in several bytes uses up more than one of
  // the 80 places.
  for (const std::string& line : [&] {
         std::vector<std::string> lines;
         std::istringstream in(pgn);
         for (std::string l; std::getline(in, l);) lines.push_back(l);
         return lines;
       }())
    EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(ReviewedGames, AnnotatedPgnReadsBackInOurReaderAndPgnExtract) {
  const std::string tool = FindProgram("pgn-extract");
  ASSERT_FALSE(tool.empty()) << "pgn-extract is missing: scripts/install-deps.sh installs it";
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("tabulim-review-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string both;
  for (const GameReview* review : {blunders_, blackStart_}) {
    const std::string pgn = review->AnnotatedPgn("tabulim-review");
    const PgnReading reading = ReadPgn(pgn);
    ASSERT_FALSE(reading.error) << PgnErrorText(*reading.error) << "\n" << pgn;
    ASSERT_EQ(reading.games.size(), 1u);
    const PgnGame& back = reading.games[0];
    EXPECT_EQ(back.moves.size(), review->Game().moves.size());
    for (std::size_t i = 0; i < back.moves.size(); ++i) {
      EXPECT_EQ(back.moves[i].from, review->Game().moves[i].from);
      EXPECT_EQ(back.moves[i].to, review->Game().moves[i].to);
    }
    EXPECT_EQ(back.startFen, review->Game().startFen);
    EXPECT_EQ(back.Tag("Annotator"), "tabulim-review");
    // The game from Black's move has no Event tag of its own, and its annotated form reads back
    // with "?".
    EXPECT_EQ(back.Tag("Event"), review == blunders_ ? "Revisão" : "?");
    // Puts a line break between the two games, which go into one file so that pgn-extract has to
    // find where the second begins.
    both += (both.empty() ? "" : "\n") + pgn;
  }
  {
    // Binary mode writes the bytes unchanged, and the inner scope closes the stream before
    // pgn-extract opens the file.
    std::ofstream out(dir / "annotated.pgn", std::ios::binary);
    out << both;
  }
  // The single quotes keep the shell from splitting a path that contains spaces. The log and the
  // rewritten games go to separate files, both read below.
  const std::string command = "'" + tool + "' -l '" + (dir / "log.txt").string() + "' -o '" +
                              (dir / "theirs.pgn").string() + "' '" + (dir / "annotated.pgn").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string log = ReadAll(dir / "log.txt");
  EXPECT_NE(log.find("2 games matched out of 2"), std::string::npos) << log;
  // A matched count alone would not show complaints about single moves or tags, so the log is
  // searched for fault words as well. "rror" catches both "Error" and "error".
  for (const char* fault : {"Failed", "No ", "Illegal", "ambiguous", "Unknown", "Missing", "rror"})
    EXPECT_EQ(log.find(fault), std::string::npos) << log;
  // pgn-extract keeps the comments, glyphs and variations it read.
  const std::string theirs = ReadAll(dir / "theirs.pgn");
  // Qh4# is not played in either game, so finding it shows that the variation survived; the other
  // two stand for the comments and the glyphs.
  for (const char* piece : {"[%eval #-1]", "$4", "Qh4#"}) EXPECT_NE(theirs.find(piece), std::string::npos) << theirs;
  // A failed ASSERT returns before this line and leaves the files in place to be looked at.
  fs::remove_all(dir);
}

TEST(ReviewWithStockfish, OneGameEndToEnd) {
  const std::string stockfish = FindProgram("stockfish");
  ASSERT_FALSE(stockfish.empty()) << "stockfish is missing: scripts/install-deps.sh installs it";
  GameReview review = ReviewOf(kBlunderGame);
  ASSERT_EQ(Analyse(review, MakeUciAnalyser(stockfish, {.depth = 12})), "");
  // Stockfish saves the queen by whatever move it judges best; only its rating is fixed.
  const std::string better = review.Move(5).betterLine.empty() ? "" : review.Move(5).betterLine.front();
  EXPECT_NE(better, "Qg5");
  // Handing the engine its own answer makes the better-move check for Qg5 hold by construction.
  // What is tested here is the ratings, the missed mate and Qh4#.
  ExpectBlundersFound(review, better);
  // Stops one short of the last position.
  for (int i = 0; i + 1 < static_cast<int>(review.Fens().size()); ++i) EXPECT_GE(review.Analysis(i)->depth, 1);
  EXPECT_FALSE(ReadPgn(review.AnnotatedPgn("x")).error);
}

TEST(ReviewWithStockfish, AProgramThatIsNoEngineFails) {
  GameReview review = ReviewOf(kBlunderGame);
  // Two different failures: /bin/true starts but exits without answering, while the second path
  // cannot be started. Both must end the run with a reason instead of hanging.
  EXPECT_NE(Analyse(review, MakeUciAnalyser("/bin/true", {.movetimeMs = 10})), "");
  EXPECT_NE(Analyse(review, MakeUciAnalyser("/nonexistent/engine", {.movetimeMs = 10})), "");
}

// A line is accepted with multipv 1 or with no multipv, and a missing pv gives an empty move list.
// Refused are second lines, bounds, lines without a score, free text after "string", unknown score
// kinds, and numbers that are malformed or too large.
TEST(UciInfoLines, ScoreAndLineOfTheMainLineOnly) {
  struct Case {
    const char* line;
    bool read;
    EngineScore score;
    int depth;
    std::vector<std::string> moves;
  } const cases[] = {
      {"info depth 12 seldepth 15 multipv 1 score cp 35 nodes 100 pv e2e4 e7e5",
       true,
       EngineScore::Cp(35),
       12,
       {"e2e4", "e7e5"}},
      {"info depth 9 score mate -2 pv e1e2", true, EngineScore::MateIn(-2), 9, {"e1e2"}},
      {"info depth 3 score cp 10", true, EngineScore::Cp(10), 3, {}},
      {"info depth 12 multipv 2 score cp 20 pv d2d4", false, {}, 0, {}},
      {"info depth 12 score cp 20 lowerbound pv d2d4", false, {}, 0, {}},
      {"info depth 12 currmove e2e4 currmovenumber 1", false, {}, 0, {}},
      {"info string score cp 5", false, {}, 0, {}},
      {"info depth x score cp 5", false, {}, 0, {}},
      {"info depth 5 score cp 99999999 pv e2e4", false, {}, 0, {}},
      {"info depth 5 score pawns 3 pv e2e4", false, {}, 0, {}},
  };
  for (const Case& c : cases) {
    // A new object for each line, so a field that was not filled in cannot pass on the value of an
    // earlier case.
    PositionAnalysis analysis;
    EXPECT_EQ(ReadUciInfo(c.line, analysis), c.read) << c.line;
    if (!c.read) continue;
    EXPECT_EQ(analysis.score, c.score) << c.line;
    EXPECT_EQ(analysis.depth, c.depth) << c.line;
    EXPECT_EQ(analysis.line, c.moves) << c.line;
  }
}

TEST(AnalysisFile, RoundTripAndDamagedLinesSkipped) {
  const std::string start(kStartFen);
  const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  AnalysisCache cache;
  cache.Put("tabulim depth 6", start, {EngineScore::Cp(20), {"e2e4", "e7e5"}, 6});
  cache.Put("/usr/games/stockfish movetime 100", afterE4, {EngineScore::MateIn(-3), {"c7c5"}, 20});
  // The file separates its fields with tabs, so a tab inside the key would shift the fields that
  // follow.
  cache.Put("tab\tkey", start, {EngineScore::Cp(1), {"d2d4"}, 1});  // not writable: skipped
  const std::string file = cache.WriteFile();
  EXPECT_TRUE(file.starts_with("TabulimAnalise 1\n")) << file;

  AnalysisCache back;
  // Two of the three entries come back; the one with the tab in its key was left out.
  EXPECT_EQ(back.ReadFile(file), 2);
  EXPECT_EQ(back.Find("tabulim depth 6", start), (PositionAnalysis{EngineScore::Cp(20), {"e2e4", "e7e5"}, 6}));
  // Found by the position alone, whatever the move counters.
  EXPECT_EQ(
      back.Find("/usr/games/stockfish movetime 100", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 5 40"),
      (PositionAnalysis{EngineScore::MateIn(-3), {"c7c5"}, 20}));
  // The key is part of the lookup: a result from depth 6 does not answer for depth 5, even in the
  // same position.
  EXPECT_FALSE(back.Find("tabulim depth 5", start));

  const std::string pos = PositionOfFen(start);
  // The lines spoil the position, the score, the depth, the move (e2e5 is illegal from the start),
  // the number of fields, or the key. POS stands for the valid position and is replaced in the
  // loop.
  const char* const damaged[] = {
      "k\tnot a position\tcp 1\t1\te2e4",
      "k\t"
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
      "\tcp 1\t1\te2e4",  // counters kept
      "k\tPOS\tcp x\t1\te2e4",
      "k\tPOS\tcp 1\tdeep\te2e4",
      "k\tPOS\tcp 1\t1\te2e5",
      "k\tPOS\tcp 1\t1",
      "\tPOS\tcp 1\t1\te2e4",
  };
  for (const char* line : damaged) {
    std::string text = line;
    if (const auto at = text.find("POS"); at != std::string::npos) text.replace(at, 3, pos);
    AnalysisCache one;
    // A good line follows the damaged one, so a count of exactly 1 proves two things: the damaged
    // line was skipped, and reading went on after it.
    EXPECT_EQ(one.ReadFile("TabulimAnalise 1\n" + text + "\nk\t" + pos + "\tcp 3\t2\te2e4\n"), 1) << line;
  }
  AnalysisCache none;
  EXPECT_EQ(none.ReadFile("k\t" + pos + "\tcp 3\t2\te2e4\n"), 0) << "no header";
  EXPECT_EQ(none.ReadFile("TabulimAnalise 2\nk\t" + pos + "\tcp 3\t2\te2e4\n"), 0) << "a later format";

  EXPECT_EQ(AnalysisFileFor("Dados/partidas/jogo03.pgn"), "Dados/partidas/jogo03.analise");
  // The dot in the directory name must not be taken for the start of an extension; with none in
  // the file name, the new one is appended.
  EXPECT_EQ(AnalysisFileFor("/a.b/recentes/x"), "/a.b/recentes/x.analise");
}

TEST(PgnFileGames, AMalformedGameIsReportedAndTheOthersRead) {
  // The first game has a comment line that begins with a bracket; taken for a tag, it would cut
  // the game in two. The second has 2. Ke3, a king move of two squares.
  const std::string text =
      "[Event \"um\"]\n\n1. e4 e5 { a comment\n[that looks like a tag] } 2. Nf3 *\n\n"
      "[Event \"dois\"]\n\n1. e4 e5 2. Ke3 *\n\n"
      "[Event \"três\"]\n\n1. d4 d5 1-0\n";
  const auto games = ReadPgnGames(text);
  ASSERT_EQ(games.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(games[static_cast<std::size_t>(i)].number, i + 1);
  ASSERT_TRUE(games[0].game);
  // Three half-moves, so 2. Nf3 after the bracketed comment still belongs to the first game.
  EXPECT_EQ(games[0].game->moves.size(), 3u);
  EXPECT_FALSE(games[1].game);
  EXPECT_TRUE(games[1].error.starts_with("Linha 8: ")) << games[1].error;
  ASSERT_TRUE(games[2].game);
  EXPECT_EQ(games[2].game->Tag("Event"), "três");
  EXPECT_EQ(games[2].game->result, "1-0");
}

TEST(GameReviewFromGame, AMoveThatDoesNotReplayIsRefused) {
  PgnGame game = ReadPgn("1. e4 e5 *").games.at(0);
  // Appended to the parsed game by hand, because the reader refuses illegal moves itself. After 1.
  // e4 the square e2 is empty, so the third half-move cannot be replayed, which gives the 3 in the
  // message.
  game.moves.push_back({Square::E2, Square::E5, '\0'});
  std::string why;
  EXPECT_FALSE(GameReview::FromGame(game, &why));
  EXPECT_EQ(why, "lance 3 ilegal");
}

TEST(ReviewCommand, ReviewsEveryGameAndReportsTheMalformedOne) {
  const fs::path dir = fs::temp_directory_path() / ("tabulim-review-cli-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "in.pgn", std::ios::binary);
    // The malformed game stands in the middle, so the run must carry on past it to reach the last
    // one.
    out << kBlunderGame << "\n[Event \"ruim\"]\n\n1. e4 e5 2. Ke3 *\n\n" << kBlackStartGame;
  }
  // Games and messages go to different files, so the output can be read back as plain PGN.
  const std::string command = std::string("'") + TABULIM_REVIEW_EXE + "' --depth 3 '" + (dir / "in.pgn").string() +
                              "' > '" + (dir / "out.pgn").string() + "' 2> '" + (dir / "err.txt").string() + "'";
  const int status = std::system(command.c_str());
  // The exit code means something only if the program ended by itself and was not killed by a
  // signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "a malformed game fails the run";
  const std::string err = ReadAll(dir / "err.txt");
  EXPECT_NE(err.find("partida 2 ignorada: Linha "), std::string::npos) << err;
  const PgnReading out = ReadPgn(ReadAll(dir / "out.pgn"));
  ASSERT_FALSE(out.error);
  ASSERT_EQ(out.games.size(), 2u);
  EXPECT_EQ(out.games[0].Tag("Annotator"), "tabulim-review (tabulim depth 3)");
  // Four half-moves identify the game begun with Black; the full game has seven. The output thus
  // holds the first and third input games, in that order.
  EXPECT_EQ(out.games[1].moves.size(), 4u);

  // Wrong options exit with 2, apart from the 1 of a malformed game: a move time without an
  // engine, a depth of zero, depth and move time together, and an unknown option.
  for (const char* bad : {"--movetime 100", "--depth 0", "--depth 3 --movetime 5 --engine /bin/true", "--frobnicate"}) {
    // The input is the file used above, which gives 1 with valid options, so a 2 here comes from
    // the options.
    const std::string run =
        std::string("'") + TABULIM_REVIEW_EXE + "' " + bad + " '" + (dir / "in.pgn").string() + "' > /dev/null 2>&1";
    const int s = std::system(run.c_str());
    EXPECT_TRUE(WIFEXITED(s) && WEXITSTATUS(s) == 2) << bad;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tabulim
