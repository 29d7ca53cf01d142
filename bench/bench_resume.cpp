// How fast an on-line game takes itself up again after its connection is lost: two
// complete games in one process, by IP (direct) and through the real relay, with the
// tests' proxy on the path. The proxy takes the network away (every connection cut, new
// ones refused) and gives it back after 1, 5 and 30 s; each cut is timed from the cut to
// both games playing again (the board of the side to move unlocked on both sides), and a
// move is then played and must arrive. Then one game of 60 moves (120 half-moves) through
// the relay with a cut every 5 half-moves, every other one with a move in flight: both
// sides must end with the same position and the same moves, none lost. In a pool of two
// relays on one Redis ("pool", not part of "both"), the relay the games play through is
// stopped (SIGTERM) or killed (SIGKILL) and replaced by a fresh one: each stop is timed
// until both play again at the relay the matchmaking server names.
//
//   nice -n 19 build/bench/bench_resume [cuts=20] [direct|relay|both|game|pool] [seconds=1,5,30]
//
// A plain program run by hand (offscreen); it runs in real time, so it takes a while
// (about 15 minutes for each mode with 20 cuts).

#include "online/lobby_test_support.h"
#include "online/online_test_support.h"
#include "support/cut_proxy.h"

#include "board/model/fen.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace tabulim::testing {
namespace {

using Move = std::pair<Square, Square>;

// The board stays locked from the lost connection until both games stand equal again.
bool Reconnecting(TestGame& g) { return g.Main().Session().Reconnecting(); }

// The feature is agreed a moment after the series starts; a cut before that ends it.
bool Agreed(TestGame& a, TestGame& b) {
  return WaitFor([&] { return a.Main().Session().ResumeAgreed() && b.Main().Session().ResumeAgreed(); }, 20000);
}

// Quiet moves of a fixed pseudo-random game (as the model tests' long game), never a
// capture, a promotion (a box would ask for the piece), a mate or a third repetition.
std::vector<Move> Plan(int halfMoves) {
  ChessModel model;
  std::vector<Move> moves;
  std::uint32_t seed = 12345;
  for (int ply = 0; ply < halfMoves; ++ply) {
    std::vector<Move> quiet;
    for (const LegalMove& m : model.LegalMoves()) {
      const char piece = model.PieceAt(m.from);
      const bool promotes =
          m.promotion != '\0' || ((piece == 'P' || piece == 'p') && (RankOf(m.to) == 1 || RankOf(m.to) == 8));
      if (model.PieceAt(m.to) == ' ' && !promotes) quiet.emplace_back(m.from, m.to);
    }
    bool done = false;
    for (std::size_t tries = 0; tries < quiet.size() && !done; ++tries) {
      seed = seed * 1664525u + 1013904223u;
      const Move m = quiet[(seed >> 8) % quiet.size()];
      model.PerformMove(m.first, m.second);
      if (model.HasLegalMove() && !model.IsThreefoldPosition()) {
        moves.push_back(m);
        done = true;
      } else {
        model.TakeBackMove();
      }
    }
    if (!done) break;
  }
  return moves;
}

struct Setup {
  std::unique_ptr<ServerProcess> server;  // through the relay only
  std::unique_ptr<CutProxy> proxy;
  std::unique_ptr<TestGame> a;
  std::unique_ptr<TestGame> b;
  std::vector<Move> plan;
  std::size_t next = 0;  // the plan's next move

  TestGame& ToMove() { return BoardOf(a->Main())->WhiteToMove() == (a->State().Link.LocalColour() == 1) ? *a : *b; }
  TestGame& Other(TestGame& g) { return &g == a.get() ? *b : *a; }
  bool Equal() { return ToFen(*BoardOf(a->Main())) == ToFen(*BoardOf(b->Main())); }

  // Plays the plan's next move on the side to move; `wait`: until the other side has it.
  bool Play(bool wait = true) {
    if (next >= plan.size()) return false;
    TestGame& mover = ToMove();
    const auto [from, to] = plan[next++];
    const char piece = BoardOf(mover.Main())->PieceAt(from);
    DragPiece(*BoardOf(mover.Main()), from, to);
    if (BoardOf(mover.Main())->PieceAt(to) != piece) {
      std::printf("  the move was not taken on the side to move\n");
      return false;
    }
    return !wait || WaitFor([&] { return Equal(); }, 30000);
  }
};

std::unique_ptr<Setup> Direct() {
  auto s = std::make_unique<Setup>();
  s->proxy = std::make_unique<CutProxy>(0);
  // Real time: the reconnection's waits are what is measured.
  s->a = std::make_unique<TestGame>(QByteArray(), true, 1);
  s->b = std::make_unique<TestGame>(QByteArray(), true, 1);
  CutProxy& proxy = *s->proxy;
  const bool started = StartByIp(*s->a, *s->b, QStringLiteral("Ana"), QStringLiteral("Bia"), [&proxy](quint16 port) {
    proxy.SetTarget(port);
    return proxy.Port();
  });
  if (!started || !Agreed(*s->a, *s->b)) return nullptr;
  return s;
}

std::unique_ptr<Setup> ThroughRelay() {
  auto s = std::make_unique<Setup>();
  s->proxy = std::make_unique<CutProxy>(0);
  s->server = std::make_unique<ServerProcess>(
      QStringList{QStringLiteral("--relay-public"), QStringLiteral("127.0.0.1:%1").arg(s->proxy->Port())});
  if (!s->server->Running()) return nullptr;
  s->proxy->SetTarget(s->server->RelayPort());
  const auto config = [&] {
    return LobbyConfig(s->server->HttpPort(), "PortaLocal=" + QByteArray::number(FreePort()) + "\r\n");
  };
  s->a = std::make_unique<TestGame>(config(), true, 1);
  s->b = std::make_unique<TestGame>(config(), true, 1);
  TestGame& a = *s->a;
  MeetInLobby(*s->a, *s->b, [&a] { return LobbyOf(a).StatusText() == "Conectado ao Servidor - Aguardando oponente"; });
  if (!s->a->State().Link.Online() || !s->b->State().Link.Online() || !Agreed(*s->a, *s->b)) return nullptr;
  return s;
}

// Takes the network away for `outageMs` and returns the milliseconds from the cut until
// both games play again, or -1.
double Cut(Setup& s, int outageMs) {
  // A game that ends the series instead opens boxes and dialogs whose loops would hold
  // this one: they are closed when the bound passes.
  Watchdog watchdog(outageMs + 75000, [] { return QStringLiteral("the games to play again"); });
  QElapsedTimer clock;
  clock.start();
  s.proxy->Down();
  QTimer::singleShot(outageMs, [&s] { s.proxy->Up(); });
  if (!WaitFor([&] { return Reconnecting(*s.a) && Reconnecting(*s.b); }, outageMs + 10000)) {
    std::printf("  a side did not notice the cut\n");
    WaitFor([&] { return s.proxy->Listening(); }, outageMs + 1000);
    return -1;
  }
  const bool back = WaitFor([&] { return !Reconnecting(*s.a) && !Reconnecting(*s.b); }, outageMs + 60000);
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  WaitFor([&] { return s.proxy->Listening(); }, outageMs + 1000);
  return back ? ms : -1;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

bool MeasureCuts(const char* mode, Setup& s, int cuts, const std::vector<int>& outagesS) {
  for (const int seconds : outagesS) {
    std::vector<double> times;
    int failed = 0;
    for (int i = 0; i < cuts && failed < 3; ++i) {
      const double ms = Cut(s, seconds * 1000);
      if (ms < 0 || !s.Play()) {
        ++failed;
        std::printf("  %s, %d s: cut %d failed\n", mode, seconds, i + 1);
        continue;
      }
      times.push_back(ms);
      std::fflush(stdout);
    }
    std::printf("%-6s restored after %2d s: cut to play %7.0f ms p50, %7.0f ms p90 (%zu cuts, %d failed)\n", mode,
                seconds, Percentile(times, 0.5), Percentile(times, 0.9), times.size(), failed);
    std::fflush(stdout);
    if (failed > 0) return false;
  }
  return true;
}

// 120 half-moves through the relay with a cut every 5, the network back after 1 s; every
// other cut comes right after a move is sent, before it can have arrived.
bool LongGame() {
  auto s = ThroughRelay();
  if (!s) {
    std::printf("game: the two games did not meet at the relay\n");
    return false;
  }
  s->plan = Plan(120);
  int cuts = 0;
  int resumed = 0;
  for (int ply = 1; ply <= static_cast<int>(s->plan.size()); ++ply) {
    const bool cutNow = ply % 5 == 0;
    const bool inFlight = cutNow && (ply / 5) % 2 == 1;
    if (!s->Play(!inFlight)) {
      std::printf("game: half-move %d did not go through\n", ply);
      break;
    }
    if (!cutNow) continue;
    ++cuts;
    if (Cut(*s, 1000) >= 0) ++resumed;
    if (!WaitFor([&] { return s->Equal(); }, 30000)) {
      std::printf("game: the positions differ after the cut at half-move %d\n", ply);
      break;
    }
  }
  std::vector<std::string> movesA, movesB;
  BoardOf(s->a->Main())->GetMoveList(movesA);
  BoardOf(s->b->Main())->GetMoveList(movesB);
  const bool equal = s->Equal() && movesA == movesB;
  std::printf("game: %d cuts, %d resumed; %zu of %zu half-moves on each side (%zu / %zu); final position %s\n", cuts,
              resumed, movesA.size(), s->plan.size(), movesA.size(), movesB.size(),
              equal ? "equal on both sides" : "DIFFERENT");
  std::printf("game: FEN %s\n", ToFen(*BoardOf(s->a->Main())).c_str());
  Disconnect(*s->a);
  Disconnect(*s->b);
  return equal && movesA.size() == s->plan.size();
}

// Redis's answer to one inline command.
QByteArray AskRedis(const server::testing::RedisProcess& redis, const QByteArray& command) {
  server::testing::RawClient r;
  return r.Connect(redis.Port()) && r.Send(command + "\r\n") ? r.ReadSome() : QByteArray();
}

// `cuts` stops of the relay in use for each signal, in a pool of two relays.
bool PoolStops(int cuts) {
  server::testing::RedisProcess redis;
  if (!redis.Running()) {
    std::printf("pool: no Redis: %s\n", qPrintable(redis.Error()));
    return false;
  }
  const QStringList store{QStringLiteral("--store"), redis.Url()};
  const QStringList relayOnly = QStringList{QStringLiteral("--relay-only")} + store;
  Setup s;
  s.server = std::make_unique<ServerProcess>(QStringList{QStringLiteral("--no-relay")} + store);
  std::vector<std::unique_ptr<ServerProcess>> relays;
  for (int i = 0; i < 2; ++i) relays.push_back(std::make_unique<ServerProcess>(relayOnly));
  const auto pooled = [&] {
    return WaitFor([&] { return AskRedis(redis, "SCARD tabulim:relays") == ":2\r\n"; }, 10000);
  };
  if (!s.server->Running() || !relays[0]->Running() || !relays[1]->Running() || !pooled()) {
    std::printf("pool: the servers did not start\n");
    return false;
  }
  const auto config = [&] {
    return LobbyConfig(s.server->HttpPort(), "PortaLocal=" + QByteArray::number(FreePort()) + "\r\n");
  };
  s.a = std::make_unique<TestGame>(config(), true, 1);
  s.b = std::make_unique<TestGame>(config(), true, 1);
  TestGame& a = *s.a;
  MeetInLobby(*s.a, *s.b, [&a] { return LobbyOf(a).StatusText() == "Conectado ao Servidor - Aguardando oponente"; });
  if (!s.a->State().Link.Online() || !s.b->State().Link.Online() || !Agreed(*s.a, *s.b)) {
    std::printf("pool: the two games did not meet\n");
    return false;
  }
  s.plan = Plan(2 * cuts + 10);
  bool ok = true;
  for (const int signal : {SIGTERM, SIGKILL}) {
    std::vector<double> times;
    int failed = 0;
    for (int i = 0; i < cuts && failed < 3; ++i) {
      const quint16 port = Control<TWinsock>(s.a->Main(), "WS2")->RemotePort().toUShort();
      const int used = relays[0]->RelayPort() == port ? 0 : 1;
      Watchdog watchdog(75000, [] { return QStringLiteral("the games to play again at another relay"); });
      QElapsedTimer clock;
      clock.start();
      relays[used]->Stop(signal);
      const bool noticed = WaitFor([&] { return Reconnecting(*s.a) && Reconnecting(*s.b); }, 10000);
      const bool back = noticed && WaitFor([&] { return !Reconnecting(*s.a) && !Reconnecting(*s.b); }, 60000);
      const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
      relays[used] = std::make_unique<ServerProcess>(relayOnly);
      if (!back || !relays[used]->Running() || !pooled() || !s.Play()) {
        ++failed;
        std::printf("  pool, signal %d: stop %d failed\n", signal, i + 1);
        continue;
      }
      times.push_back(ms);
    }
    std::printf("pool   relay %s: stop to play %7.0f ms p50, %7.0f ms p90 (%zu stops, %d failed)\n",
                signal == SIGTERM ? "stopped" : "killed ", Percentile(times, 0.5), Percentile(times, 0.9), times.size(),
                failed);
    std::fflush(stdout);
    ok = ok && failed == 0;
  }
  Disconnect(*s.a);
  Disconnect(*s.b);
  return ok;
}

}  // namespace
}  // namespace tabulim::testing

int main(int argc, char* argv[]) {
  using namespace tabulim::testing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  App();
  const int cuts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("both");
  std::vector<int> outages;
  for (const QString& s : (argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("1,5,30")).split(','))
    outages.push_back(std::max(1, s.toInt()));
  bool ok = true;
  for (const QString& which : {QStringLiteral("direct"), QStringLiteral("relay")}) {
    if (mode != which && mode != QStringLiteral("both")) continue;
    auto s = which == QStringLiteral("direct") ? Direct() : ThroughRelay();
    if (!s) {
      std::printf("%s: the two games did not start\n", qPrintable(which));
      ok = false;
      continue;
    }
    std::printf("%s: the two games play\n", qPrintable(which));
    s->plan = Plan(cuts * static_cast<int>(outages.size()) + 10);
    ok = MeasureCuts(qPrintable(which), *s, cuts, outages) && ok;
    Disconnect(*s->a);
    Disconnect(*s->b);
  }
  if (mode == QStringLiteral("game") || mode == QStringLiteral("both")) ok = LongGame() && ok;
  if (mode == QStringLiteral("pool")) ok = PoolStops(cuts) && ok;
  return ok ? 0 : 1;
}
