// The computer's replies as the player feels them: a level against a simulated player (a
// UCI engine held to a rating), each game played in every mode asked for. A reply's latency
// runs from the player's move to the computer's move on the board (the board's move event;
// no animation). Also the share of replies found ready, both by the depth drawn, and the
// board's paints while the player thinks (one every 16 ms, as an animation asks).
//
// Modes, a comma-separated list of:
//   fairN  a fair player: his move is chosen first (a fixed node budget, time not counted),
//          then his thinking time passes with nothing else running, as when a person
//          thinks; N threads think on his time.
//   oldN   the player engine thinks for the whole of his time, taking a core; N threads.
//   none   no thinking on the player's time (fair player).
//   bench_ponder [games] [think_ms] [max_plies] [level] [engine] [elo] [modes] [nodes]
// Defaults: 20 games, 3000 ms, 300 plies, level 6, /usr/games/stockfish, 1500,
// fair1,fair2,old1, 20000 nodes.
#include "board/engine/search_depth_rule.h"
#include "board/model/chess_model.h"
#include "board/thinking/ponder.h"
#include "board/thinking/thinking_control.h"
#include "board/view/chess_brd.h"
#include "bench_openings.h"
#include "game_judge.h"
#include "platform/event_wait.h"
#include "board/uci/uci_moves.h"
#include "uci_process.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tabulim;
using Clock = std::chrono::steady_clock;

struct Reply {
  double ms;
  bool ready;
  bool takenOver;  // ready by waiting for the search of that very position
  int depth;
};

struct Mode {
  std::string name;
  bool fair = true;
  int threads = 1;  // 0: no thinking on the player's time
};

// What one mode gathered over the games.
struct Figures {
  std::vector<Reply> replies;
  std::vector<double> paintMs;     // each paint's own time
  std::vector<double> latenessMs;  // how late each paint began after it was due
  std::vector<double> choiceMs;    // the fair player's move choice, not counted
};

struct Options {
  int games = 20;
  int thinkMs = 3000;
  int maxPlies = 300;
  int level = 6;
  std::string engine = "/usr/games/stockfish";
  int elo = 1500;
  std::vector<Mode> modes;
  int nodes = 20000;
};

std::vector<Mode> ParseModes(const std::string& text) {
  std::vector<Mode> modes;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    if (item == "none") {
      modes.push_back({item, true, 0});
    } else if (item.rfind("fair", 0) == 0) {
      modes.push_back({item, true, std::max(1, std::atoi(item.c_str() + 4))});
    } else if (item.rfind("old", 0) == 0) {
      modes.push_back({item, false, std::max(1, std::atoi(item.c_str() + 3))});
    }
  }
  return modes;
}

// The move in UCI text; `before` is the board before it.
std::string UciText(const ChessModel& before, const ChessModel& after, Square from, Square to) {
  std::string text = UciMoveText({from, to, '\0'});
  const bool lastRank = RankOf(to) == 8 || RankOf(to) == 1;
  if (lastRank && (before.PieceAt(from) | 0x20) == 'p') text += static_cast<char>(after.PieceAt(to) | 0x20);
  return text;
}

// The simulated player's move, the event loop running meanwhile: `go` is "movetime N" or
// "nodes N".
std::string PlayerMove(UciProcess& player, const std::string& moves, const std::string& go) {
  player.Send("position startpos moves" + moves);
  player.Send("go " + go);
  const auto deadline = Clock::now() + std::chrono::seconds(120);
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
void PlayGame(const Options& o, int index, const Mode& mode, UciProcess& player, Figures& figures) {
  std::vector<Reply>& replies = figures.replies;
  TChessBrd board;
  board.resize(464, 464);
  board.SetBoardLines(true);
  board.SetAnimationDelay(0);
  ChessModel& model = board;
  model.SetRepetitionFreeze(false);
  ThinkingControl& control = board.Thinker();
  control.SetPonderingOn(mode.threads > 0);
  control.SetPonderThreads(std::max(1, mode.threads));
  // The board repainted as an animation would while the player thinks: how long each paint
  // takes and how late it begins tell whether the searches on his time delay the GUI.
  bool painting = false;
  Clock::time_point due;
  constexpr auto kFrame = std::chrono::milliseconds(16);
  QTimer frames;
  frames.setTimerType(Qt::PreciseTimer);
  frames.setInterval(kFrame);
  QObject::connect(&frames, &QTimer::timeout, [&] {
    const auto begin = Clock::now();
    if (painting) figures.latenessMs.push_back(std::chrono::duration<double, std::milli>(begin - due).count());
    board.Paint();
    if (painting) figures.paintMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    due = Clock::now() + kFrame;
  });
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
    std::string move;
    due = Clock::now() + kFrame;
    frames.start();
    if (mode.fair) {
      const auto choosing = Clock::now();
      move = PlayerMove(player, moves, "nodes " + std::to_string(o.nodes));
      figures.choiceMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - choosing).count());
      painting = true;
      WaitProcessingEvents([] { return false; }, o.thinkMs);
    } else {
      painting = true;
      move = PlayerMove(player, moves, "movetime " + std::to_string(o.thinkMs));
    }
    painting = false;
    frames.stop();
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
                       ponderer.TakenOver() > takenOver, depth});
    // The iterations finished on the player's time tell how many replies were searched.
    std::printf("  reply %.3f s, depth %d, %d iterations before the move%s%s\n", replies.back().ms / 1000, depth,
                searched, replies.back().ready ? " (ready)" : "",
                replies.back().takenOver ? " (waited for its search)" : "");
    std::fflush(stdout);
  }
  control.StopThinking();
}

double At(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

void Report(const std::string& name, const Figures& f) {
  const std::vector<Reply>& replies = f.replies;
  if (replies.empty()) {
    std::printf("%s: no replies\n", name.c_str());
    return;
  }
  auto times = [](const std::vector<Reply>& rs) {
    std::vector<double> ms;
    for (const Reply& r : rs) ms.push_back(r.ms / 1000);
    return ms;
  };
  const auto share = [](const std::vector<Reply>& rs, bool Reply::*flag) {
    const auto n = std::count_if(rs.begin(), rs.end(), [&](const Reply& r) { return r.*flag; });
    return 100.0 * static_cast<double>(n) / static_cast<double>(rs.size());
  };
  std::printf(
      "%s: %zu replies  p50 %.3f s  p90 %.3f s  max %.3f s  ready %.1f %% (%.1f %% by waiting for the "
      "running search)\n",
      name.c_str(), replies.size(), At(times(replies), 0.5), At(times(replies), 0.9), At(times(replies), 1.0),
      share(replies, &Reply::ready), share(replies, &Reply::takenOver));
  std::map<int, std::vector<Reply>> byDepth;
  for (const Reply& r : replies) byDepth[r.depth].push_back(r);
  for (const auto& [depth, rs] : byDepth)
    std::printf("  depth %d: %zu replies  p50 %.3f s  p90 %.3f s  max %.3f s  ready %.1f %%\n", depth, rs.size(),
                At(times(rs), 0.5), At(times(rs), 0.9), At(times(rs), 1.0), share(rs, &Reply::ready));
  std::printf(
      "  paints while the player thinks: %zu  p50 %.2f ms  p90 %.2f ms  p99 %.2f ms  max %.2f ms; "
      "late by p50 %.2f ms  p90 %.2f ms  p99 %.2f ms  max %.2f ms\n",
      f.paintMs.size(), At(f.paintMs, 0.5), At(f.paintMs, 0.9), At(f.paintMs, 0.99), At(f.paintMs, 1.0),
      At(f.latenessMs, 0.5), At(f.latenessMs, 0.9), At(f.latenessMs, 0.99), At(f.latenessMs, 1.0));
  if (!f.choiceMs.empty())
    std::printf("  the fair player's move choice (not counted): p50 %.0f ms  max %.0f ms\n", At(f.choiceMs, 0.5),
                At(f.choiceMs, 1.0));
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Options o;
  if (argc > 1) o.games = std::atoi(argv[1]);
  if (argc > 2) o.thinkMs = std::atoi(argv[2]);
  if (argc > 3) o.maxPlies = std::atoi(argv[3]);
  if (argc > 4) o.level = std::atoi(argv[4]);
  if (argc > 5) o.engine = argv[5];
  if (argc > 6) o.elo = std::atoi(argv[6]);
  o.modes = ParseModes(argc > 7 ? argv[7] : "fair1,fair2,old1");
  if (argc > 8) o.nodes = std::atoi(argv[8]);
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
  std::printf("%d games, level %d, player %s at Elo %d thinking %d ms (fair: %d nodes), at most %d plies, %u cores\n",
              o.games, o.level, o.engine.c_str(), o.elo, o.thinkMs, o.nodes, o.maxPlies,
              std::thread::hardware_concurrency());
  std::fflush(stdout);
  std::vector<Figures> figures(o.modes.size());
  for (int g = 0; g < o.games; ++g) {
    // Every mode in turn, so that all see the same load on the machine.
    for (std::size_t m = 0; m < o.modes.size(); ++m) {
      const std::size_t before = figures[m].replies.size();
      PlayGame(o, g, o.modes[m], player, figures[m]);
      std::printf("game %d %s: %zu replies\n", g + 1, o.modes[m].name.c_str(), figures[m].replies.size() - before);
      std::fflush(stdout);
    }
    // The figures so far after every round, so that a run cut short still reports.
    std::printf("after %d of %d games:\n", g + 1, o.games);
    for (std::size_t m = 0; m < o.modes.size(); ++m) Report(o.modes[m].name, figures[m]);
    std::fflush(stdout);
  }
  return 0;
}
