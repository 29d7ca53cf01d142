// The built tabulim-uci as a host drives it: replies in their order while a search
// runs, time limits, stop, pondering and quit. Bounds are generous: the order of the
// replies is what is checked, never how fast they come.
#include "board/engine/engine.h"
#include "board/engine/engine_setup.h"
#include "board/model/fen.h"
#include "board/uci/uci_moves.h"
#include "uci_process.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tabulim {
namespace {

using namespace std::chrono_literals;

// Far longer than any answer should take, even in the unoptimised sanitizer build.
constexpr auto kReplyBound = 60s;

enum class Do {
  Send,        // write the line
  Expect,      // read up to the first line matching the pattern; a reply other than
               // "info" that does not match is out of order
  ExpectExit,  // the program ends with status 0
};

struct Step {
  Do what;
  std::string text;
};

Step Send(std::string line) { return {Do::Send, std::move(line)}; }
Step Expect(std::string pattern) { return {Do::Expect, std::move(pattern)}; }

struct Script {
  const char* name;
  std::vector<Step> steps;
};

// Runs a script; returns every line read, for checks of their own.
std::vector<std::string> RunScript(const Script& script) {
  UciProcess engine(TABULIM_UCI_EXE);
  EXPECT_TRUE(engine.Running());
  std::vector<std::string> lines;
  for (const Step& step : script.steps) {
    if (step.what == Do::Send) {
      engine.Send(step.text);
      continue;
    }
    if (step.what == Do::ExpectExit) {
      EXPECT_EQ(engine.WaitExit(kReplyBound), std::optional<int>(0)) << script.name;
      continue;
    }
    const std::regex pattern(step.text);
    for (;;) {
      const auto line = engine.ReadLine(kReplyBound);
      if (!line) {
        ADD_FAILURE() << script.name << ": no line matching " << step.text;
        return lines;
      }
      lines.push_back(*line);
      if (std::regex_match(*line, pattern)) break;
      if (line->rfind("info", 0) != 0) {
        ADD_FAILURE() << script.name << ": " << *line << " came before " << step.text;
        return lines;
      }
    }
  }
  return lines;
}

const std::string kMove = "[a-h][1-8][a-h][1-8][nbrq]?";
const std::string kBestMove = "bestmove " + kMove + "( ponder " + kMove + ")?";
const char* kMiddlegame = "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

TEST(UciEngine, RepliesComeInTheirOrderWhileSearching) {
  const Script scripts[] = {
      {"movetime",
       {Send("setoption name Depth value 8"), Send(kMiddlegame), Send("go movetime 200"), Expect(kBestMove),
        Send("isready"), Expect("readyok")}},
      {"clock without increment",
       {Send("setoption name Depth value 8"), Send(kMiddlegame), Send("go wtime 3000 btime 3000"), Expect(kBestMove)}},
      {"clock with increment and moves to go",
       {Send("setoption name Depth value 8"), Send(kMiddlegame),
        Send("go wtime 1000 btime 1000 winc 100 binc 100 movestogo 10"), Expect(kBestMove)}},
      {"infinite answers isready at once and moves only on stop",
       {Send(kMiddlegame), Send("go infinite"), Send("isready"), Expect("readyok"), Send("stop"), Expect(kBestMove),
        Send("isready"), Expect("readyok")}},
      {"a finished infinite search still waits for stop",
       {Send("setoption name Depth value 1"), Send("position startpos"), Send("go infinite depth 1"),
        Expect("info depth 1 .*"), Send("isready"), Expect("readyok"), Send("stop"), Expect(kBestMove)}},
      {"ponder waits for ponderhit, then keeps to the clock",
       {Send("setoption name Depth value 1"), Send("position startpos moves e2e4"),
        Send("go ponder wtime 5000 btime 5000"), Expect("info depth 1 .*"), Send("isready"), Expect("readyok"),
        Send("ponderhit"), Expect(kBestMove)}},
      {"ponder ended by stop",
       {Send(kMiddlegame), Send("go ponder wtime 5000 btime 5000"), Send("isready"), Expect("readyok"), Send("stop"),
        Expect(kBestMove)}},
      {"quit during a search", {Send(kMiddlegame), Send("go infinite"), Send("quit"), {Do::ExpectExit, ""}}},
      {"quit during a long fixed-depth search",
       {Send("position startpos"),
        Send("go depth 8"),
        Send("isready"),
        Expect("readyok"),
        Send("quit"),
        {Do::ExpectExit, ""}}},
      {"a new position waits for the search before it",
       {Send("position startpos"), Send("go depth 2"), Send("position startpos moves e2e4"), Send("go depth 1"),
        Expect(kBestMove), Expect("bestmove " + kMove + ".*")}},
  };
  for (const Script& s : scripts) RunScript(s);
}

TEST(UciEngine, LimitsEndTheSearchBeforeItsDepth) {
  // Depth 8 takes far longer than 50 ms, and a node limit is never passed by a reported iteration.
  for (const char* go : {"go movetime 50", "go nodes 5000"}) {
    const auto lines =
        RunScript({go, {Send("setoption name Depth value 8"), Send("position startpos"), Send(go), Expect(kBestMove)}});
    ASSERT_GE(lines.size(), 2u) << go;
    std::smatch m;
    const std::string& last = lines[lines.size() - 2];
    ASSERT_TRUE(std::regex_search(last, m, std::regex("info depth (\\d+) .* nodes (\\d+) "))) << last;
    EXPECT_LT(std::stoi(m[1]), 8) << go;
    if (std::string(go) == "go nodes 5000") {
      EXPECT_LE(std::stoll(m[2]), 5000);
    }
  }
}

// The answer must be a legal move of the position, whatever the game would call a draw.
TEST(UciEngine, DrawnByTheGameStillAnswersALegalMove) {
  const char* positions[] = {
      // The same placement a third time.
      "position fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1 moves a1a2 e8d8 a2a3 d8e8 a3a1 e8d8 a1a2 d8e8 a2a1",
      // Then more moves after it.
      "position fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1 moves a1a2 e8d8 a2a3 d8e8 a3a1 e8d8 a1a2 d8e8 a2a1 e8d8 a1a2",
      // Material the game calls a draw.
      "position fen 8/8/4k3/8/8/3BK3/8/8 w - - 0 1",
      "position fen 8/8/4k3/4n3/8/3NK3/8/8 b - - 0 1",
  };
  for (const char* position : positions) {
    const auto lines = RunScript({position, {Send(position), Send("go depth 3"), Expect(kBestMove)}});
    ChessModel model;
    model.SetRepetitionFreeze(false);
    std::string text(position);
    const auto movesAt = text.find(" moves ");
    ASSERT_TRUE(LoadFen(model, text.substr(13, movesAt == std::string::npos ? std::string::npos : movesAt - 13)));
    if (movesAt != std::string::npos) {
      std::istringstream moves(text.substr(movesAt + 7));
      for (std::string m; moves >> m;) PlayLegalMove(model, *FindUciMove(model, m));
    }
    std::istringstream best(lines.back().substr(9));
    std::string move;
    best >> move;
    EXPECT_TRUE(FindUciMove(model, move).has_value()) << position << ": " << lines.back();
  }
}

TEST(UciEngine, MateScoresAreInMoves) {
  const auto mating = RunScript(
      {"mate in one",
       {Send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"), Send("go depth 3"), Expect("bestmove a1a8")}});
  EXPECT_NE(mating[0].find(" score mate 1 "), std::string::npos) << mating[0];
  // Black's one move lets the rook mate.
  const auto mated = RunScript(
      {"mated in one", {Send("position fen k7/8/1K6/8/8/8/8/7R b - - 0 1"), Send("go depth 3"), Expect(kBestMove)}});
  EXPECT_NE(mated[mated.size() - 2].find(" score mate -1 "), std::string::npos) << mated[mated.size() - 2];
}

// "go depth N" with nothing else gives the engine's own search: move, score and nodes.
TEST(UciEngine, GoDepthIsTheEnginesOwnSearch) {
  const char* fen = "r4rk1/1b2qppp/p2bpn2/1p6/3N4/P1N1P3/1P2BPPP/R2Q1RK1 w - - 0 15";
  EngineSetup setup;
  ASSERT_TRUE(setup.LoadFen(fen));
  setup.searchDepth = 4;
  auto engine = std::make_unique<Engine>();
  engine->SetLinks(setup.Links());
  std::string expected;
  engine->OnIteration = [&](const SearchIteration& it) {
    expected = "info depth " + std::to_string(it.depth) + " score cp " + std::to_string(it.score) + " nodes " +
               std::to_string(it.nodes);
  };
  engine->FindBestMove();
  const std::string best = engine_move::Text(engine->PrincipalMove(0));
  const auto lines = RunScript(
      {"go depth", {Send(std::string("position fen ") + fen), Send("go depth 4"), Expect("bestmove " + best + ".*")}});
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2].rfind(expected + " ", 0), 0u) << lines[lines.size() - 2] << " / " << expected;
}

// A host asks for the next move the moment the last one arrives, as match runners do:
// each "go" gets one answer, a legal move of the position just given. (Reading a
// command once flushed the output behind the search thread's back and repeated an
// earlier answer.)
TEST(UciEngine, BackToBackSearchesEachAnswerTheirOwnPosition) {
  UciProcess engine(TABULIM_UCI_EXE);
  engine.Send("setoption name Level value 1");
  ChessModel model;
  model.SetRepetitionFreeze(false);
  std::string moves;
  for (int ply = 0; ply < 200 && model.HasLegalMove(); ++ply) {
    engine.Send("position startpos" + (moves.empty() ? "" : " moves" + moves));
    engine.Send("go");
    const auto reply = engine.WaitFor("bestmove", kReplyBound);
    ASSERT_TRUE(reply);
    const std::string move = reply->substr(9, reply->find(' ', 9) - 9);
    const auto legal = FindUciMove(model, move);
    ASSERT_TRUE(legal) << "ply " << ply << ": " << *reply;
    PlayLegalMove(model, *legal);
    moves += " " + move;
  }
  engine.Send("isready");
  EXPECT_EQ(engine.ReadLine(kReplyBound), std::optional<std::string>("readyok"));
}

}  // namespace
}  // namespace tabulim
