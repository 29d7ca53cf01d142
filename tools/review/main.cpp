// tabulim-review: the annotated PGN of every game of a file, analysed by the built-in
// engine or an outside UCI engine the same way as the game's review window.
//
//   tabulim-review [--engine PATH] [--depth N | --movetime MS] FILE.pgn

#include "board/review/game_review.h"
#include "board/review/pgn_games.h"
#include "board/review/review_runner.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace tabulim;

// Per position when an outside engine is named with no limit.
constexpr int kDefaultMoveTimeMs = 100;

// Zero in depth or movetimeMs means the option was not given; Number refuses zero, so the two
// cases cannot be confused.
struct Options {
  std::string engine;
  int depth = 0;
  int movetimeMs = 0;
  std::string file;
};

int Usage(const std::string& why) {
  std::cerr << "tabulim-review: " << why << "\n"
            << "uso: tabulim-review [--engine PROGRAMA] [--depth N | --movetime MS] ARQUIVO.pgn\n";
  return 2;
}

// Accepts a whole number from 1 to 1000000 and leaves out untouched otherwise. Trailing text such
// as "12x" fails on *end, and a value too large for long is clamped by strtol and then fails the
// range test.
bool Number(const char* text, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (!*text || *end || value <= 0 || value > 1000000) return false;
  out = static_cast<int>(value);
  return true;
}

// Rounds up to whole seconds, so 61001 ms shows as 1:02 and the clock reads 0:00 only when nothing
// is left.
std::string Clock(std::chrono::milliseconds left) {
  const long long s = (left.count() + 999) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

std::unique_ptr<PositionAnalyser> AnalyserFor(const Options& options) {
  if (options.engine.empty()) return MakeBuiltInAnalyser(options.depth > 0 ? options.depth : kReviewDepth);
  return MakeUciAnalyser(options.engine, {options.depth, options.depth > 0 ? 0 : options.movetimeMs});
}

// Runs the review of one game to its end; the failure, empty when every position was analysed.
std::string Review(ReviewRunner& runner, GameReview& review, const Options& options, int number, int count) {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::string failure;
  const bool terminal = isatty(STDERR_FILENO);
  // The callbacks refer to locals of this call, so the runner must be done with them before the
  // function returns. The mutex guards the review while results are stored.
  runner.OnResult = [&](int, int index, const PositionAnalysis& analysis) {
    std::lock_guard lock(mutex);
    review.SetAnalysis(index, analysis);
  };
  // Progress is drawn on a terminal alone, where \r rewrites the line in place; the trailing
  // spaces wipe what a longer earlier line left behind.
  runner.OnProgress = [&](int, const ReviewProgress& progress) {
    if (!terminal) return;
    std::string line = "\rPartida " + std::to_string(number) + "/" + std::to_string(count) + ": " +
                       std::to_string(progress.done) + "/" + std::to_string(progress.total) + " posições";
    if (progress.left) line += ", falta " + Clock(*progress.left);
    std::cerr << line << "      " << std::flush;
  };
  runner.OnFinished = [&](int, const std::string& why) {
    std::lock_guard lock(mutex);
    failure = why;
    finished = true;
    done.notify_all();
  };
  runner.Start(review.Fens(), AnalyserFor(options));
  {
    std::unique_lock lock(mutex);
    // The predicate covers a runner that finishes before this wait begins, when the notification
    // would find nobody waiting.
    done.wait(lock, [&] { return finished; });
  }
  runner.Cancel();
  std::cerr << (terminal ? "\r" : "") << "Partida " << number << "/" << count << ": " << review.Fens().size()
            << " posições analisadas" << (terminal ? "      \n" : "\n");
  return failure;
}

}  // namespace

// Checks the options, reads the whole file, then reviews its games one after another with a single
// runner. Annotated games go to standard output and messages to standard error, so the output can
// be redirected as a PGN. Returns 2 for bad usage and 1 for a failed read, a failed analysis or a
// skipped game.
int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last without its value matches none of the value branches and ends up
    // reported as unknown, as does a second file name.
    const bool hasValue = i + 1 < argc;
    if (arg == "--engine" && hasValue) {
      options.engine = argv[++i];
    } else if (arg == "--depth" && hasValue) {
      if (!Number(argv[++i], options.depth)) return Usage("profundidade inválida");
    } else if (arg == "--movetime" && hasValue) {
      if (!Number(argv[++i], options.movetimeMs)) return Usage("tempo por posição inválido");
    } else if (!arg.starts_with("--") && options.file.empty()) {
      options.file = arg;
    } else {
      return Usage("opção desconhecida: " + arg);
    }
  }
  if (options.file.empty()) return Usage("falta o arquivo PGN");
  if (options.depth > 0 && options.movetimeMs > 0) return Usage("use --depth ou --movetime, não os dois");
  if (options.engine.empty() && options.movetimeMs > 0)
    return Usage("--movetime vale só com --engine; o motor do Tabulim analisa por profundidade");
  // Fills in a limit after the checks above, so that they judge what the user typed and not the
  // default.
  if (!options.engine.empty() && options.depth == 0 && options.movetimeMs == 0) options.movetimeMs = kDefaultMoveTimeMs;

  std::ifstream in(options.file, std::ios::binary);
  if (!in) {
    std::cerr << "tabulim-review: não foi possível ler " << options.file << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const auto games = ReadPgnGames(text.str());
  if (games.empty()) {
    std::cerr << "tabulim-review: nenhuma partida em " << options.file << "\n";
    return 1;
  }

  ReviewRunner runner;
  // This analyser is made for its key and dropped at once; Review makes a new one for each game.
  const std::string annotator = "tabulim-review (" + AnalyserFor(options)->Key() + ")";
  const int count = static_cast<int>(games.size());
  int faults = 0;
  bool firstOut = true;
  for (const PgnFileGame& entry : games) {
    // Starts as the reader's error for a game that could not be read; FromGame is handed the same
    // string for its own reason.
    std::string why = entry.error;
    std::optional<GameReview> review;
    if (entry.game) review = GameReview::FromGame(*entry.game, &why);
    if (review) {
      const std::string failure = Review(runner, *review, options, entry.number, count);
      if (!failure.empty()) {
        // An engine that fails fails every game alike: the file's review ends here.
        std::cerr << "tabulim-review: partida " << entry.number << ": " << failure << "\n";
        return 1;
      }
      // The blank line goes before each game but the first one printed, so skipped games leave no
      // gap.
      std::cout << (firstOut ? "" : "\n") << review->AnnotatedPgn(annotator) << std::flush;
      firstOut = false;
      continue;
    }
    // A game that cannot be reviewed is skipped and the rest go on, but the count makes the exit
    // status 1.
    ++faults;
    std::cerr << "tabulim-review: partida " << entry.number << " ignorada: " << why << "\n";
  }
  return faults == 0 ? 0 : 1;
}
