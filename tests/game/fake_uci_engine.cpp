// A fake UCI engine for the game's tests. It plays the first legal move (sorted) of the
// position it is given, and misbehaves as FAKE_UCI_MODE says:
//   normal     answers at once
//   late       ignores "stop" and answers 600 ms after "go"
//   lateready  answers "isready" 400 ms late
//   illegal    answers a move that is not legal ("a1a8" with black to move, "a8a1" with white)
//   malformed  answers "bestmove xyz"
//   crash      ends abnormally at "go"
//   hang       never answers "go"
// Every line it reads, and "sent <line>" for every bestmove, goes to FAKE_UCI_LOG if set.
#include "board/model/fen.h"
#include "board/uci/uci_moves.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main() {
  using namespace tabulim;
  const std::string mode = Env("FAKE_UCI_MODE");
  std::ofstream log;
  if (!Env("FAKE_UCI_LOG").empty()) log.open(Env("FAKE_UCI_LOG"), std::ios::app);
  const auto say = [&](const std::string& line) {
    std::cout << line << std::endl;
    if (line.rfind("bestmove", 0) == 0 && log) log << "sent " << line << std::endl;
  };
  ChessModel model;
  for (std::string line; std::getline(std::cin, line);) {
    if (log) log << line << std::endl;
    if (line == "uci") {
      say("id name Fake Engine <b>1</b>");
      say("option name UCI_LimitStrength type check default false");
      say("option name UCI_Elo type spin default 1000 min 1000 max 2000");
      say("uciok");
    } else if (line == "isready") {
      if (mode == "lateready") std::this_thread::sleep_for(400ms);
      say("readyok");
    } else if (line.rfind("position ", 0) == 0) {
      const std::size_t moves = line.find(" moves");
      const std::string start = line.substr(9, moves == std::string::npos ? std::string::npos : moves - 9);
      if (start == "startpos") model.ResetGame();
      else if (start.rfind("fen ", 0) == 0) LoadFen(model, start.substr(4));
      std::istringstream played(moves == std::string::npos ? std::string() : line.substr(moves + 6));
      for (std::string move; played >> move;)
        if (const auto legal = FindUciMove(model, move)) PlayLegalMove(model, *legal);
    } else if (line.rfind("go", 0) == 0) {
      const auto moves = UciLegalMoves(model);
      std::string move = moves.empty() ? "0000" : moves.front();
      if (mode == "crash") std::abort();
      if (mode == "hang") continue;
      if (mode == "malformed") move = "xyz";
      if (mode == "illegal") move = model.WhiteToMove() ? "a8a1" : "a1a8";
      if (mode == "late") std::this_thread::sleep_for(600ms);
      say("bestmove " + move);
    } else if (line == "quit") {
      return 0;
    }
  }
  return 0;
}
