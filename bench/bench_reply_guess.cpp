// How well the thinking on the player's time guesses the player's move. `collect` plays
// games of a level against a simulated player (a UCI engine held to a rating) and records
// each position the player faced, the reply the level expected and the move played; `rank`
// gives the share of played moves within the first places of the order the replies are
// searched in on the player's time.
//   bench_reply_guess collect <games> <file> [think_ms] [level] [engine] [elo]
//   bench_reply_guess rank <file>
#include "board/engine/engine.h"
#include "board/engine/search_depth_rule.h"
#include "board/model/chess_model.h"
#include "board/model/fen.h"
#include "board/thinking/ponder.h"
#include "board/uci/uci_moves.h"
#include "bench_openings.h"
#include "game_judge.h"
#include "uci_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tabulim;

// Sends the whole game from the start position each time, as UCI expects. The wait allows 30 s
// beyond the thinking time, so 3000 ms gives up after 33 s; an empty string then tells the caller
// that no move came.
std::string PlayerMove(UciProcess& player, const std::string& moves, int thinkMs) {
  player.Send("position startpos moves" + moves);
  player.Send("go movetime " + std::to_string(thinkMs));
  const auto line = player.WaitFor("bestmove ", std::chrono::milliseconds(thinkMs + 30000));
  if (!line) return {};
  // Skips the nine characters of "bestmove " and reads one word, so "bestmove e2e4 ponder e7e5"
  // yields "e2e4".
  std::istringstream in(line->substr(9));
  std::string move;
  in >> move;
  return move;
}

BoardPosition Of(const ChessModel& m) {
  return BoardPosition::Read(m.Cells(), m.WhiteToMove(), m.CastlingAllowed(), m.EnPassant());
}

// Game g takes opening g modulo the list's size, the computer's colour from g's parity and the
// random seed g + 1, so these repeat from run to run. The file is opened for appending: a further
// run adds its samples to the earlier ones.
int Collect(int games, const std::string& file, int thinkMs, int level, const std::string& engineName, int elo) {
  UciProcess player(engineName);
  player.Send("uci");
  player.WaitFor("uciok", std::chrono::seconds(30));
  player.Send("setoption name UCI_LimitStrength value true");
  player.Send("setoption name UCI_Elo value " + std::to_string(elo));
  std::ofstream out(file, std::ios::app);
  for (int g = 0; g < games; ++g) {
    GameJudge judge;
    std::string moves;
    std::istringstream opening(kBenchOpenings[g % std::size(kBenchOpenings)]);
    for (std::string m; opening >> m;) {
      judge.Play(m);
      moves += " " + m;
    }
    const bool computerWhite = g % 2 == 1;
    std::mt19937 generator(static_cast<unsigned>(g) + 1);
    const RandomSource random = [&](int n) {
      // A range of zero or less gives 0, which also avoids a modulo by zero.
      return n <= 0 ? 0 : static_cast<int>(generator() % static_cast<unsigned>(n));
    };
    SearchDepthDraws draws;
    Engine engine;
    // Carried from the computer's turn to the player's next one. It is still 0 when the player
    // moves first after the opening, and such a sample is written with "-" as its expected reply.
    std::uint32_t expected = 0;
    int depth = 0;
    player.Send("ucinewgame");
    for (int ply = 0; ply < 60 && judge.End() == GameEnd::None && judge.Model().HasLegalMove(); ++ply) {
      std::vector<std::string> list;
      judge.Model().GetMoveList(list);
      const int lines = static_cast<int>(list.size());
      std::string move;
      if (judge.WhiteToMove() == computerWhite) {
        depth = draws.Next(level, lines, false, false, random);
        BoardPosition p = Of(judge.Model());
        // The links hold the addresses of `p` and `depth`, so both must outlive the search.
        engine.SetLinks({p.cells.data(), &p.whiteToMove, &p.castling, &p.enPassant, &depth});
        engine.FindBestMove();
        // Move 0 of the principal variation is the computer's own and move 1 the answer it
        // expects; a line of a single move holds no expectation.
        expected = engine.PrincipalLength() > 1 ? engine.PrincipalMove(1) : 0;
        move = engine_move::Text(engine.PrincipalMove(0));
      } else {
        move = PlayerMove(player, moves, thinkMs);
        if (move.empty()) break;
        // Written before the move is played, so the FEN shows the position the player faced. A FEN
        // contains spaces but no semicolon, which makes ';' a workable separator.
        out << ToFen(judge.Model()) << ';' << (expected ? engine_move::Text(expected) : "-") << ';' << move << '\n';
        out.flush();
      }
      if (!judge.Play(move)) break;
      moves += " " + move;
    }
    std::printf("game %d done\n", g + 1);
    std::fflush(stdout);
  }
  return 0;
}

struct Sample {
  std::string fen, expected, played;
};

// Reads the lines Collect wrote: FEN, expected reply, played move. A file that can't be opened
// gives no samples, and a field absent from a line stays empty.
std::vector<Sample> Load(const std::string& file) {
  std::vector<Sample> samples;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Sample s;
    std::getline(fields, s.fen, ';');
    std::getline(fields, s.expected, ';');
    std::getline(fields, s.played, ';');
    samples.push_back(s);
  }
  return samples;
}

// The position after a move in UCI text.
std::optional<BoardPosition> AfterText(const ChessModel& model, const std::string& text) {
  // Plays the move on a second model set up through FEN, leaving `model` as it was for the next
  // call. Text that matches no move gives nullopt.
  const auto move = FindUciMove(model, text);
  if (!move) return std::nullopt;
  ChessModel after;
  LoadFen(after, ToFen(model));
  PlayLegalMove(after, *move);
  return Of(after);
}

// Rebuilds the order for each sample, the expected reply first and then the ranked ones, and
// counts where the played move falls. Samples whose FEN doesn't load or whose played move isn't
// found are left out of the total.
int Rank(const std::string& file) {
  Engine engine;
  const int cuts[] = {1, 2, 3, 4, 5, 6, 8, 10, 15};
  std::vector<int> within(std::size(cuts), 0);
  int n = 0;
  for (const Sample& s : Load(file)) {
    ChessModel model;
    if (!LoadFen(model, s.fen)) continue;
    const auto played = AfterText(model, s.played);
    if (!played) continue;
    const BoardPosition root = Of(model);
    const auto first = s.expected == "-" ? std::nullopt : AfterText(model, s.expected);
    std::vector<BoardPosition> order;
    if (first) order.push_back(*first);
    for (const BoardPosition& p : RankReplies(engine, root, first)) order.push_back(p);
    // Replies are compared by the position they lead to, not by their move text.
    const auto at = std::find(order.begin(), order.end(), *played);
    // Places count from 1. A move absent from the order gets 999, beyond the largest cut, so it
    // adds to no share but still counts as a position.
    const int place = at == order.end() ? 999 : static_cast<int>(at - order.begin()) + 1;
    // The counts are cumulative: place 3 adds one to the cuts 3, 4, 5, 6, 8, 10 and 15, but not to
    // 1 and 2.
    for (std::size_t c = 0; c < std::size(cuts); ++c) within[c] += place <= cuts[c];
    ++n;
  }
  std::printf("%d positions; the played move within the first", n);
  // With no usable samples the divisor becomes 1 and the shares print as 0.0 %.
  for (std::size_t c = 0; c < std::size(cuts); ++c)
    std::printf("  %d: %.1f %%", cuts[c], 100.0 * within[c] / std::max(1, n));
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // `collect` needs the number of games and the file; the later arguments are positional, so
  // giving the engine means giving the time and level too. Anything unmatched prints the usage and
  // returns 2.
  if (argc >= 4 && std::string(argv[1]) == "collect")
    return Collect(std::atoi(argv[2]), argv[3], argc > 4 ? std::atoi(argv[4]) : 3000, argc > 5 ? std::atoi(argv[5]) : 6,
                   argc > 6 ? argv[6] : "/usr/games/stockfish", argc > 7 ? std::atoi(argv[7]) : 1500);
  if (argc >= 3 && std::string(argv[1]) == "rank") return Rank(argv[2]);
  std::fprintf(stderr, "bench_reply_guess collect <games> <file> [think_ms] [level] [engine] [elo] | rank <file>\n");
  return 2;
}
