// The autosave after a move of a 300-half-move game: the PGN text with the game's own tags,
// and that text written through a temporary file and a rename. Reports the file size.
#include "game/game_archive.h"
#include "long_game.h"
#include "storage/game_files.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace tabulim {
namespace {

constexpr int kHalfMoves = 300;

const ChessModel& LongGame() {
  static ChessModel* model = [] {
    auto* m = new ChessModel;
    testing::PlayLongGame(*m, kHalfMoves);
    return m;
  }();
  return *model;
}

GameContext Context() {
  GameContext c;
  c.computerPlaysBlack = true;
  c.level = 3;
  c.nameUp = QStringLiteral("Nivel Médio");
  c.nameDown = QStringLiteral("Jogador");
  c.localName = QStringLiteral("Jogador");
  c.opponentName = QStringLiteral("CPU - Nivel Médio");
  c.elapsedSeconds = 1234;
  c.shownPly = kHalfMoves;
  return c;
}

void SetCounters(benchmark::State& state, const QByteArray& bytes) {
  state.counters["half_moves"] = static_cast<double>(LongGame().LastMove() * 2 - 2 + (LongGame().LastWhite() ? 0 : 1));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// The text alone: SAN of every move from the record, tags, line breaking.
void BM_AutosaveText(benchmark::State& state) {
  const GameContext c = Context();
  QByteArray bytes;
  for (auto _ : state) {
    bytes = PgnBytes(ArchiveGame(LongGame(), {}, c, QDate(2026, 12, 15)));
    benchmark::DoNotOptimize(bytes.data());
  }
  SetCounters(state, bytes);
}
BENCHMARK(BM_AutosaveText)->Unit(benchmark::kMicrosecond);

// What a move costs: the text and the safe write.
void BM_AutosaveWrite(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/partida-em-curso.pgn");
  const GameContext c = Context();
  QByteArray bytes;
  for (auto _ : state) {
    bytes = PgnBytes(ArchiveGame(LongGame(), {}, c, QDate(2026, 12, 15)));
    GameFiles::Write(path, bytes);
  }
  SetCounters(state, bytes);
}
BENCHMARK(BM_AutosaveWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tabulim
