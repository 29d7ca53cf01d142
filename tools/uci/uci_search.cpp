#include "uci_search.h"

#include "board/engine/engine.h"
#include "board/engine/engine_bench.h"
#include "uci_session.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>

namespace tabulim {
namespace {

constexpr int kDefaultDepth = 5;

struct SearchState {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  int depthOption = kDefaultDepth;
};

int Clamp(int depth) { return std::clamp(depth, 1, 8); }

// The number after `key` in args, or `fallback` when absent or not a number.
int NumberAfter(const UciSession::Args& args, std::string_view key, int fallback) {
  const auto it = std::find(args.begin(), args.end(), key);
  if (it == args.end() || it + 1 == args.end()) return fallback;
  try {
    return std::stoi(*(it + 1));
  } catch (...) {
    return fallback;
  }
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

EngineLinks LinksTo(const ChessModel& model, const int* depth) {
  return {model.Cells(), &model.WhiteToMoveRef(), &model.CastlingRef(), &model.EnPassantRef(), depth};
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Perft(UciSession& session, SearchState& state, int depth) {
  Engine& e = *state.engine;
  const int unused = 1;
  e.SetLinks(LinksTo(session.Model(), &unused));
  e.PrepareSearch();
  std::uint64_t total = 0;
  if (depth < 1) {
    total = 1;
  } else {
    e.GenerateMoves();
    for (int i = e.ListBegin(); i < e.ListEnd(); ++i) {
      const std::uint32_t move = e.MoveAt(i);
      if (!e.DoMove(move)) continue;
      const std::uint64_t count = e.Perft(depth - 1);
      e.UndoMove();
      total += count;
      session.Out() << engine_move::Text(move) << ": " << count << '\n';
    }
  }
  session.Out() << "\nNodes searched: " << total << "\n\n";
}

void Search(UciSession& session, SearchState& state, int depth) {
  std::ostream& out = session.Out();
  if (!session.Model().HasLegalMove()) {
    out << "bestmove 0000\n";
    return;
  }
  Engine& e = *state.engine;
  e.SetLinks(LinksTo(session.Model(), &depth));
  const auto start = std::chrono::steady_clock::now();
  e.OnIteration = [&](const SearchIteration& it) {
    const double ms = MillisecondsSince(start);
    out << "info depth " << it.depth << " score cp " << it.score << " nodes " << it.nodes << " time "
        << static_cast<long long>(ms) << " nps "
        << static_cast<long long>(static_cast<double>(it.nodes) * 1000.0 / std::max(ms, 1.0)) << " pv";
    for (int i = 0; i < it.pvLength; ++i) out << ' ' << engine_move::Text(it.pv[i]);
    out << '\n';
    out.flush();
  };
  e.FindBestMove();
  e.OnIteration = nullptr;
  out << "bestmove " << engine_move::Text(e.PrincipalMove(0)) << '\n';
}

void Bench(UciSession& session) {
  std::ostream& out = session.Out();
  auto engine = std::make_unique<Engine>();
  const auto start = std::chrono::steady_clock::now();
  int index = 0;
  const std::size_t count = BenchPositions().size();
  const std::uint64_t total = RunBench(*engine, [&](const BenchPosition& p, const Engine& e) {
    out << "bench " << ++index << '/' << count << " depth " << p.depth << " nodes " << e.Nodes() << " bestmove "
        << engine_move::Text(e.PrincipalMove(0)) << " fen " << p.fen << '\n';
    out.flush();
  });
  const double ms = MillisecondsSince(start);
  out << "\nTotal time (ms) : " << static_cast<long long>(ms) << "\nNodes searched  : " << total
      << "\nNodes/second    : " << static_cast<long long>(static_cast<double>(total) * 1000.0 / std::max(ms, 1.0))
      << '\n';
}

}  // namespace

void AddSearchCommands(UciSession& session) {
  auto state = std::make_shared<SearchState>();
  session.AddIdentityLine("option name Depth type spin default " + std::to_string(kDefaultDepth) + " min 1 max 8");
  session.AddCommand("ucinewgame", [state](UciSession& s, const UciSession::Args&) {
    s.Model().NewGame();
    state->engine->ClearPrincipalVariation();
  });
  session.AddCommand("setoption", [state](UciSession&, const UciSession::Args& args) {
    // setoption name Depth value N
    const auto name = std::find(args.begin(), args.end(), "name");
    if (name == args.end() || name + 1 == args.end() || Lower(*(name + 1)) != "depth") return;
    state->depthOption = Clamp(NumberAfter(args, "value", state->depthOption));
  });
  session.AddCommand("go", [state](UciSession& s, const UciSession::Args& args) {
    if (std::find(args.begin(), args.end(), "perft") != args.end()) {
      Perft(s, *state, NumberAfter(args, "perft", 1));
      return;
    }
    Search(s, *state, Clamp(NumberAfter(args, "depth", state->depthOption)));
  });
  session.AddCommand("bench", [](UciSession& s, const UciSession::Args&) { Bench(s); });
}

}  // namespace tabulim
