// A real chess client in front of tabulim-uci: polyglot turns it into an xboard
// engine, and this test plays the host's side of a short game under a clock of a
// few seconds, checking every reply for legality and the engine's clock.
#include "board/uci/uci_moves.h"
#include "uci_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tabulim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(UciClient, PolyglotPlaysAShortGameOnTheClock) {
  const std::string polyglot = TABULIM_POLYGLOT;
  if (polyglot.empty() || access(polyglot.c_str(), X_OK) != 0) GTEST_SKIP() << "polyglot is not installed";
  char dir[] = "/tmp/tabulim_polyglotXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string ini = std::string(dir) + "/tabulim.ini";
  {
    std::ofstream out(ini);
    out << "[PolyGlot]\nEngineDir = " << dir << "\nEngineCommand = " << TABULIM_UCI_EXE
        << "\nBook = false\nLog = false\n[Engine]\nDepth = 8\n";
  }
  {
    UciProcess client(polyglot, {ini});
    ASSERT_TRUE(client.Running());
    client.Send("xboard");
    client.Send("protover 2");
    ASSERT_TRUE(client.WaitFor("feature done=1", 30s));
    // Five seconds for the whole game, no increment; the engine plays black.
    client.Send("new");
    client.Send("level 0 0:05 0");
    client.Send("post");

    ChessModel model;
    model.SetRepetitionFreeze(false);
    double engineCentiseconds = 500;
    constexpr int kEngineMoves = 12;
    for (int i = 0; i < kEngineMoves && model.HasLegalMove(); ++i) {
      // The host plays its first legal move in sorted order, at once.
      const std::string ours = UciLegalMoves(model).front();
      PlayLegalMove(model, *FindUciMove(model, ours));
      if (!model.HasLegalMove()) break;
      client.Send("time " + std::to_string(static_cast<int>(engineCentiseconds)));
      client.Send("otim 500");
      const auto sent = Clock::now();
      client.Send("usermove " + ours);
      const auto reply = client.WaitFor("move ", 30s);
      ASSERT_TRUE(reply) << "no reply to " << ours;
      engineCentiseconds -= std::chrono::duration<double>(Clock::now() - sent).count() * 100;
      ASSERT_GT(engineCentiseconds, 0) << "the engine lost on time at its move " << i + 1;
      const std::string move = reply->substr(5);
      const auto legal = FindUciMove(model, move);
      ASSERT_TRUE(legal) << "illegal move " << move;
      PlayLegalMove(model, *legal);
    }
    client.Send("quit");
    EXPECT_TRUE(client.WaitExit(10s).has_value());
  }
  std::remove(ini.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace tabulim
