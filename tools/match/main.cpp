// tabulim-match: plays tabulim-uci at its levels against a rated UCI engine and
// estimates each level's rating.
//
//   tabulim-match play --engine PATH --opponent PATH --level L --elo E[,E...]
//                      [--games N] [--movetime MS] [--pgn FILE] [--results FILE]
//                      [--engine-elo E|full --engine-movetime MS]
//   tabulim-match rate RESULTS...
//
// "play" plays N games per rating (default 20: each opening with both colours),
// appending one line per game to the results file and the game to the PGN file.
// The opponent plays with UCI_LimitStrength at each UCI_Elo and a fixed move time;
// Tabulim plays at its Level, searching each move to the depth the level draws.
// With --engine-elo the measured side is instead an outside engine at one of the
// game's engine levels: UCI_Elo E (or its full strength) at a fixed move time, set up
// as the game sets it up; its rows are named "UCI_Elo E" (or "full").
// "rate" reads results files and prints the table of estimated ratings.
#include "board/uci/uci_reply.h"
#include "game_judge.h"
#include "rating.h"
#include "uci_process.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tabulim {
namespace {

using namespace std::chrono_literals;

// Short lines of common openings, in UCI moves; each is played with both colours.
const char* const kOpenings[] = {
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4", "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6",
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7", "e2e4 e7e6 d2d4 d7d5 b1c3 f8b4", "e2e4 c7c6 d2d4 d7d5 e4e5 c8f5",
    "c2c4 e7e5 b1c3 g8f6 g2g3 d7d5", "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5", "d2d4 d7d5 g1f3 g8f6 c1f4 e7e6",
    "g1f3 d7d5 g2g3 g8f6 f1g2 c7c6",
};
constexpr int kOpeningCount = sizeof kOpenings / sizeof kOpenings[0];
// A game this long is stopped and scored as a draw.
constexpr int kMaxPlies = 400;
// The longest wait for one move of Tabulim's fixed-depth search.
constexpr auto kTabulimMoveLimit = 600s;

struct Options {
  std::string engine, opponent, pgn = "match.pgn", results = "match-results.txt";
  int level = 1;
  // Set for an outside engine measured at one of the game's engine levels; 0 is full strength.
  std::optional<int> engineElo;
  int engineMovetime = 100;
  std::vector<int> elos;
  int games = 2 * kOpeningCount;
  int movetime = 100;
};

struct Player {
  UciProcess process;
  std::string name;
  std::string go;
  std::chrono::milliseconds limit;
};

// How the game sets up an outside engine, and how the opponent is set up.
std::vector<std::string> EngineSetup(int elo) {
  std::vector<std::string> setup{"setoption name Threads value 1", "setoption name Hash value 16",
                                 std::string("setoption name UCI_LimitStrength value ") + (elo > 0 ? "true" : "false")};
  if (elo > 0) setup.push_back("setoption name UCI_Elo value " + std::to_string(elo));
  return setup;
}

// The name of the measured side in the results: the level's number, or the engine level.
std::string MeasuredKey(const Options& o) {
  if (!o.engineElo) return std::to_string(o.level);
  return *o.engineElo > 0 ? "UCI_Elo_" + std::to_string(*o.engineElo) : "full";
}

bool Start(Player& p, const std::vector<std::string>& options) {
  if (!p.process.Running()) return false;
  p.process.Send("uci");
  // Generous: on a loaded machine an engine loading its network takes a while.
  if (!p.process.WaitFor("uciok", 60s)) return false;
  for (const auto& o : options) p.process.Send(o);
  p.process.Send("isready");
  return p.process.WaitFor("readyok", 60s).has_value();
}

struct GameRecord {
  std::string white, black, result, termination;
  std::vector<std::string> san;
};

// Plays one game; the side that fails to answer, or answers illegally, loses.
GameRecord PlayGame(Player& white, Player& black, const std::string& opening) {
  GameRecord record{white.name, black.name, "*", "", {}};
  GameJudge judge;
  std::string moves;
  std::istringstream in(opening);
  for (std::string m; in >> m;) {
    record.san.push_back(*judge.Play(m));
    moves += (moves.empty() ? "" : " ") + m;
  }
  for (Player* p : {&white, &black}) {
    p->process.Send("ucinewgame");
    p->process.Send("isready");
    p->process.WaitFor("readyok", 60s);
  }
  while (judge.End() == GameEnd::None) {
    if (static_cast<int>(record.san.size()) >= kMaxPlies) {
      record.result = "1/2-1/2";
      record.termination = "Adjudicated draw after " + std::to_string(kMaxPlies) + " plies";
      return record;
    }
    Player& mover = judge.WhiteToMove() ? white : black;
    mover.process.Send("position startpos moves " + moves);
    mover.process.Send(mover.go);
    const auto reply = mover.process.WaitFor("bestmove", mover.limit);
    const std::string move = reply ? ParseUciReply(*reply).text : std::string();
    const auto san = reply ? judge.Play(move) : std::nullopt;
    if (!san) {
      record.result = judge.WhiteToMove() ? "0-1" : "1-0";
      record.termination = mover.name + (reply ? " played an illegal move " + move : " did not answer in time");
      return record;
    }
    record.san.push_back(*san);
    moves += " " + move;
  }
  record.result = std::string(ResultText(judge.End()));
  record.termination = std::string(EndText(judge.End()));
  return record;
}

void WritePgn(std::ostream& out, const GameRecord& g, int round) {
  char date[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y.%m.%d", std::gmtime(&now));
  out << "[Event \"Tabulim level match\"]\n[Site \"tabulim-match\"]\n[Date \"" << date << "\"]\n[Round \"" << round
      << "\"]\n[White \"" << g.white << "\"]\n[Black \"" << g.black << "\"]\n[Result \"" << g.result
      << "\"]\n[Termination \"" << g.termination << "\"]\n\n";
  std::string line;
  for (std::size_t i = 0; i < g.san.size(); ++i) {
    std::string token = (i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : "") + g.san[i];
    if (line.size() + token.size() + 1 > 79) {
      out << line << '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + token;
  }
  if (line.size() + g.result.size() + 1 > 79) {
    out << line << '\n';
    line.clear();
  }
  out << line << (line.empty() ? "" : " ") << g.result << "\n\n";
}

int Play(const Options& o) {
  std::ofstream pgn(o.pgn, std::ios::app), results(o.results, std::ios::app);
  int round = 0;
  for (int elo : o.elos) {
    const std::string tabulimName =
        o.engineElo ? "Engine " + MeasuredKey(o) : "Tabulim Level " + std::to_string(o.level);
    const std::string opponentName = "Opponent UCI_Elo " + std::to_string(elo);
    Player tabulim{UciProcess(o.engine), tabulimName, "go", kTabulimMoveLimit};
    if (o.engineElo) {
      tabulim.go = "go movetime " + std::to_string(o.engineMovetime);
      tabulim.limit = std::chrono::milliseconds(o.engineMovetime * 20 + 2000);
    }
    Player opponent{UciProcess(o.opponent), opponentName, "go movetime " + std::to_string(o.movetime),
                    std::chrono::milliseconds(o.movetime * 20 + 2000)};
    const std::vector<std::string> tabulimSetup =
        o.engineElo ? EngineSetup(*o.engineElo)
                    : std::vector<std::string>{"setoption name Level value " + std::to_string(o.level)};
    if (!Start(tabulim, tabulimSetup) || !Start(opponent, EngineSetup(elo))) {
      std::cerr << "an engine did not start\n";
      return 1;
    }
    double points = 0;
    for (int g = 0; g < o.games; ++g) {
      const bool tabulimWhite = g % 2 == 0;
      const GameRecord record = tabulimWhite ? PlayGame(tabulim, opponent, kOpenings[(g / 2) % kOpeningCount])
                                             : PlayGame(opponent, tabulim, kOpenings[(g / 2) % kOpeningCount]);
      WritePgn(pgn, record, ++round);
      pgn.flush();
      const double score = record.result == "1/2-1/2" ? 0.5 : (record.result == "1-0") == tabulimWhite ? 1.0 : 0.0;
      points += score;
      results << "level " << MeasuredKey(o) << " elo " << elo << " score " << score << " colour "
              << (tabulimWhite ? 'w' : 'b') << " plies " << record.san.size() << " end " << record.termination << '\n';
      results.flush();
      std::cout << tabulimName << " vs " << opponentName << ": game " << g + 1 << ' ' << record.result << " ("
                << record.termination << "), " << points << '/' << g + 1 << std::endl;
    }
  }
  return 0;
}

int Rate(const std::vector<std::string>& files) {
  // Built-in levels (numbers) first, then engine levels by their rating, full strength last.
  auto order = [](const std::string& key) {
    if (key == "full") return std::make_pair(2, 0);
    if (key.rfind("UCI_Elo_", 0) == 0) return std::make_pair(1, std::atoi(key.c_str() + 8));
    return std::make_pair(0, std::atoi(key.c_str()));
  };
  auto before = [order](const std::string& a, const std::string& b) { return order(a) < order(b); };
  std::map<std::string, std::vector<RatedResult>, decltype(before)> byLevel(before);
  std::map<std::pair<std::string, int>, std::pair<double, int>> byPoint;
  for (const auto& file : files) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string k1, level, k2, k3;
      int elo = 0;
      double score = 0;
      if (!(words >> k1 >> level >> k2 >> elo >> k3 >> score) || k1 != "level") continue;
      byLevel[level].push_back({elo, score});
      auto& point = byPoint[{level, elo}];
      point.first += score;
      ++point.second;
    }
  }
  std::cout << "| Level | Games | Score against UCI_Elo (points/games) | Estimated rating (95 % interval) |\n"
            << "|---|---|---|---|\n";
  for (const auto& [level, results] : byLevel) {
    std::string points;
    for (const auto& [key, value] : byPoint) {
      if (key.first != level) continue;
      std::ostringstream p;
      p << (points.empty() ? "" : ", ") << key.second << ": " << value.first << '/' << value.second;
      points += p.str();
    }
    const RatingEstimate r = EstimateRating(results);
    std::ostringstream est;
    if (r.elo) est << static_cast<long>(*r.elo + 0.5) << " ± " << static_cast<long>(r.margin95 + 0.5);
    else if (r.bound) est << (r.points == 0 ? "below " : "above ") << static_cast<long>(*r.bound + 0.5);
    std::string name = level;
    if (name.rfind("UCI_Elo_", 0) == 0) name = "UCI_Elo " + name.substr(8);
    else if (name == "full") name = "full strength";
    std::cout << "| " << name << " | " << r.games << " | " << points << " | " << est.str() << " |\n";
  }
  return 0;
}

std::vector<int> Numbers(const std::string& text) {
  std::vector<int> numbers;
  std::istringstream in(text);
  for (std::string n; std::getline(in, n, ',');) numbers.push_back(std::stoi(n));
  return numbers;
}

}  // namespace
}  // namespace tabulim

int main(int argc, char** argv) {
  using namespace tabulim;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "rate") return Rate({args.begin() + 1, args.end()});
  if (args.empty() || args[0] != "play") {
    std::cerr
        << "usage: tabulim-match play --engine PATH --opponent PATH --level L --elo E[,E...] [--games N]"
           " [--movetime MS] [--pgn FILE] [--results FILE]\n"
           "                          [--engine-elo E|full --engine-movetime MS]\n       tabulim-match rate RESULTS...\n";
    return 2;
  }
  Options o;
  try {
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
      const std::string& key = args[i];
      const std::string& value = args[i + 1];
      if (key == "--engine") o.engine = value;
      else if (key == "--opponent") o.opponent = value;
      else if (key == "--level") o.level = std::stoi(value);
      else if (key == "--elo") o.elos = Numbers(value);
      else if (key == "--games") o.games = std::stoi(value);
      else if (key == "--movetime") o.movetime = std::stoi(value);
      else if (key == "--pgn") o.pgn = value;
      else if (key == "--results") o.results = value;
      else if (key == "--engine-elo") o.engineElo = value == "full" ? 0 : std::stoi(value);
      else if (key == "--engine-movetime") o.engineMovetime = std::stoi(value);
      else throw std::invalid_argument(key);
    }
  } catch (const std::exception& e) {
    std::cerr << "bad argument: " << e.what() << '\n';
    return 2;
  }
  if (o.engine.empty() || o.opponent.empty() || o.elos.empty()) {
    std::cerr << "--engine, --opponent and --elo are needed\n";
    return 2;
  }
  return Play(o);
}
