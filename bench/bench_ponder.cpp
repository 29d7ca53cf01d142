// The computer's replies as the player feels them: a level against a simulated player (a
// UCI engine held to a rating, thinking a fixed time per move), each game played with and
// without thinking on the player's time. A reply's latency runs from the player's move to
// the computer's move on the board (the board's move event; no animation). Also the share
// of replies found ready.
//   bench_ponder [games] [think_ms] [max_plies] [level] [engine] [elo]
// Defaults: 20 games, 3000 ms, 300 plies, level 6, /usr/games/stockfish, 1500.
#include "board/engine/search_depth_rule.h"
#include "board/model/chess_model.h"
#include "board/thinking/ponder.h"
#include "board/thinking/thinking_control.h"
#include "bench_openings.h"
#include "game_judge.h"
#include "platform/event_wait.h"
#include "board/uci/uci_moves.h"
#include "uci_process.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tabulim;
using Clock = std::chrono::steady_clock;

struct Reply {
  double ms;
  bool ready;
  bool takenOver;  // ready by waiting for the search of that very position
};

struct Options {
  int games = 20;
  int thinkMs = 3000;
  int maxPlies = 300;
  int level = 6;
  std::string engine = "/usr/games/stockfish";
  int elo = 1500;
};

// The move in UCI text; `before` is the board before it.
std::string UciText(const ChessModel& before, const ChessModel& after, Square from, Square to) {
  std::string text = UciMoveText({from, to, '\0'});
  const bool lastRank = RankOf(to) == 8 || RankOf(to) == 1;
  if (lastRank && (before.PieceAt(from) | 0x20) == 'p') text += static_cast<char>(after.PieceAt(to) | 0x20);
  return text;
}

// The simulated player's move, the event loop running meanwhile.
std::string PlayerMove(UciProcess& player, const std::string& moves, int thinkMs) {
  player.Send("position startpos moves" + moves);
  player.Send("go movetime " + std::to_string(thinkMs));
  const auto deadline = Clock::now() + std::chrono::milliseconds(thinkMs + 30000);
  while (Clock::now() < deadline) {
    QCoreApplication::processEvents();
    const auto line = player.ReadLine(std::chrono::milliseconds(5));
    if (line && line->rfind("bestmove ", 0) == 0) {
      std::istringstream in(line->substr(9));
      std::string move;
      in >> move;
      return move;
    }
  }
  return {};
}

// One game; the replies that followed a move of the player.
std::vector<Reply> PlayGame(const Options& o, int index, bool pondering, UciProcess& player) {
  std::vector<Reply> replies;
  ChessModel model;
  model.SetRepetitionFreeze(false);
  ThinkingControl control(model);
  control.SetPonderingOn(pondering);
  std::mt19937 generator(static_cast<unsigned>(index) + 1);
  const RandomSource random = [&](int n) {
    return n <= 0 ? 0 : static_cast<int>(generator() % static_cast<unsigned>(n));
  };
  SearchDepthDraws draws;
  GameJudge judge;
  std::string moves;
  int played = 0;
  Clock::time_point lastMoveAt;
  model.OnLegalMove = [&](ChessModel& m, Square from, Square to) {
    lastMoveAt = Clock::now();
    const std::string text = UciText(judge.Model(), m, from, to);
    judge.Play(text);
    moves += " " + text;
    ++played;
    // As the main window does after every move.
    std::vector<std::string> lines;
    m.GetMoveList(lines);
    const int count = static_cast<int>(lines.size());
    control.SetSearchDepth(draws.Next(o.level, count, false, false, random));
    control.SetPonderDepth(draws.Upcoming(o.level, count + 1, false, false));
  };
  auto play = [&](const std::string& text) {
    const auto move = FindUciMove(model, text);
    if (!move) return false;
    PlayLegalMove(model, *move);
    return true;
  };
  std::istringstream opening(kBenchOpenings[index % std::size(kBenchOpenings)]);
  for (std::string m; opening >> m;) play(m);
  const bool computerWhite = index % 2 == 1;
  player.Send("ucinewgame");
  control.SetComputerPlaysWhite(computerWhite);
  control.SetComputerPlaysBlack(!computerWhite);
  control.StartThinking();
  const Ponderer& ponderer = *control.GetPonderer();
  while (judge.End() == GameEnd::None && played < o.maxPlies && model.HasLegalMove()) {
    if (model.WhiteToMove() == computerWhite) {
      const int before = played;
      WaitProcessingEvents([&] { return played > before; }, 600000);
      continue;
    }
    const std::string move = PlayerMove(player, moves, o.thinkMs);
    const int before = played;
    const auto hits = ponderer.Hits();
    const auto takenOver = ponderer.TakenOver();
    const int searched = ponderer.FinishedSearches();
    const Clock::time_point start = Clock::now();
    if (move.empty() || !play(move)) break;
    const int depth = control.SearchDepth();
    if (judge.End() != GameEnd::None || !model.HasLegalMove()) break;
    if (!WaitProcessingEvents([&] { return played > before + 1; }, 600000)) break;
    replies.push_back({std::chrono::duration<double, std::milli>(lastMoveAt - start).count(), ponderer.Hits() > hits,
                       ponderer.TakenOver() > takenOver});
    // The iterations finished on the player's time tell how many replies were searched.
    std::printf("  reply %.3f s, depth %d, %d iterations before the move%s%s\n", replies.back().ms / 1000, depth,
                searched, replies.back().ready ? " (ready)" : "",
                replies.back().takenOver ? " (waited for its search)" : "");
    std::fflush(stdout);
  }
  control.StopThinking();
  return replies;
}

void Report(const char* name, std::vector<Reply> replies) {
  if (replies.empty()) {
    std::printf("%s: no replies\n", name);
    return;
  }
  std::sort(replies.begin(), replies.end(), [](const Reply& a, const Reply& b) { return a.ms < b.ms; });
  auto at = [&](double q) {
    return replies[static_cast<std::size_t>(q * static_cast<double>(replies.size() - 1) + 0.5)].ms;
  };
  const auto share = [&](bool Reply::*flag) {
    const auto n = std::count_if(replies.begin(), replies.end(), [&](const Reply& r) { return r.*flag; });
    return 100.0 * static_cast<double>(n) / static_cast<double>(replies.size());
  };
  std::printf(
      "%s: %zu replies  p50 %.3f s  p90 %.3f s  max %.3f s  found ready %.1f %% (%.1f %% by waiting for the "
      "running search)\n",
      name, replies.size(), at(0.5) / 1000, at(0.9) / 1000, replies.back().ms / 1000, share(&Reply::ready),
      share(&Reply::takenOver));
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  Options o;
  if (argc > 1) o.games = std::atoi(argv[1]);
  if (argc > 2) o.thinkMs = std::atoi(argv[2]);
  if (argc > 3) o.maxPlies = std::atoi(argv[3]);
  if (argc > 4) o.level = std::atoi(argv[4]);
  if (argc > 5) o.engine = argv[5];
  if (argc > 6) o.elo = std::atoi(argv[6]);
  UciProcess player(o.engine);
  if (!player.Running()) {
    std::fprintf(stderr, "cannot start %s\n", o.engine.c_str());
    return 2;
  }
  player.Send("uci");
  player.WaitFor("uciok", std::chrono::seconds(30));
  player.Send("setoption name UCI_LimitStrength value true");
  player.Send("setoption name UCI_Elo value " + std::to_string(o.elo));
  player.Send("isready");
  player.WaitFor("readyok", std::chrono::seconds(30));
  std::printf("%d games, level %d, player %s at Elo %d thinking %d ms, at most %d plies\n", o.games, o.level,
              o.engine.c_str(), o.elo, o.thinkMs, o.maxPlies);
  std::fflush(stdout);
  std::vector<Reply> with, without;
  for (int g = 0; g < o.games; ++g) {
    // Both ways in turn, so that both see the same load on the machine.
    for (bool pondering : {true, false}) {
      const auto replies = PlayGame(o, g, pondering, player);
      (pondering ? with : without).insert((pondering ? with : without).end(), replies.begin(), replies.end());
      std::printf("game %d %s: %zu replies\n", g + 1, pondering ? "thinking on the player's time" : "without",
                  replies.size());
      std::fflush(stdout);
    }
  }
  Report("thinking on the player's time", with);
  Report("without", without);
  return 0;
}
