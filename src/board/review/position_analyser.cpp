/*
 * Gets the score, best line and depth of one position, either from an engine searching in this
 * process or from a UCI program driven over its text protocol. The built-in path collects the
 * engine's iteration reports; the UCI path starts the program on first use, sends the position and
 * gathers info lines through ReadUciInfo until the best move comes. Both pass their moves through
 * LegalLine before returning them. Stop only sets an atomic flag, and the analysing thread returns
 * nothing when it sees it.
 */
#include "board/review/position_analyser.h"

#include "board/engine/engine.h"
#include "board/engine/engine_setup.h"
#include "board/engine/search_depth_rule.h"
#include "board/model/fen.h"
#include "board/uci/uci_moves.h"
#include "board/uci/uci_process.h"
#include "board/uci/uci_reply.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <mutex>
#include <sstream>

namespace tabulim {
namespace {

using std::chrono::milliseconds;

class BuiltInAnalyser final : public PositionAnalyser {
 public:
  explicit BuiltInAnalyser(int depth) : engine_(std::make_unique<Engine>()) { setup_.searchDepth = depth; }

  std::string Key() const override { return "tabulim depth " + std::to_string(setup_.searchDepth); }

  std::optional<PositionAnalysis> Analyse(const std::string& fen) override {
    failure_.clear();
    if (!setup_.LoadFen(fen)) {
      failure_ = "posição inválida";
      return std::nullopt;
    }
    PositionAnalysis result;
    // Every position searched from a forgotten line, so that an analysis depends on the
    // position alone and the cache may hand it to any game that reaches it.
    engine_->ClearPrincipalVariation();
    engine_->SetLinks(setup_.Links());
    // Each report overwrites the one before, so the latest stands when the search returns. The
    // callback refers to the local result, which is why it is cleared right after the search.
    engine_->OnIteration = [&](const SearchIteration& it) {
      result.depth = it.depth;
      result.score = FromEngine(it.score);
      result.line.clear();
      for (int i = 0; i < it.pvLength; ++i) result.line.push_back(engine_move::Text(it.pv[i]));
    };
    engine_->FindBestMove();
    engine_->OnIteration = nullptr;
    if (engine_->StopRequested.load() || result.line.empty()) return std::nullopt;
    result.line = LegalLine(fen, result.line);
    if (result.line.empty()) {
      failure_ = "o motor não deu um lance válido";
      return std::nullopt;
    }
    return result;
  }

  void Stop() override { engine_->StopRequested.store(true); }
  std::string Failure() const override { return failure_; }

 private:
  // Mate scores lie within kMaxPly of kInfinity, and the gap counts plies, which become moves
  // here. A gap of 3 for the winning side gives (3 + 1) / 2, mate in 2; a gap of 4 for the losing
  // side gives -(4 / 2), mate in -2; a gap of 0 there gives mate 0.
  static EngineScore FromEngine(int score) {
    constexpr int kMateBound = Engine::kInfinity - Engine::kMaxPly;
    if (score >= kMateBound) return EngineScore::MateIn((Engine::kInfinity - score + 1) / 2);
    if (score <= -kMateBound) return EngineScore::MateIn(-((Engine::kInfinity + score) / 2));
    return EngineScore::Cp(score);
  }

  std::unique_ptr<Engine> engine_;
  EngineSetup setup_;
  std::string failure_;
};

class UciAnalyser final : public PositionAnalyser {
 public:
  static constexpr int kHandshakeMs = 10000;

  UciAnalyser(std::string program, UciAnalysisLimit limit) : program_(std::move(program)), limit_(limit) {}

  // The limit is part of the key because it changes the result. Depth wins when both are set, as
  // in the go command.
  std::string Key() const override {
    return program_ + (limit_.depth > 0 ? " depth " + std::to_string(limit_.depth)
                                        : " movetime " + std::to_string(limit_.movetimeMs));
  }

  std::optional<PositionAnalysis> Analyse(const std::string& fen) override {
    failure_.clear();
    if (stopped_.load()) return std::nullopt;
    if (!process_ && !StartEngine()) return std::nullopt;
    process_->Send("position fen " + fen);
    process_->Send(limit_.depth > 0 ? "go depth " + std::to_string(limit_.depth)
                                    : "go movetime " + std::to_string(limit_.movetimeMs));
    // Hung: silent past the grace, counted from its time's end or from its last line.
    const milliseconds grace(limit_.depth > 0 ? kUciDepthGraceMs : kUciAnalysisGraceMs);
    auto deadline = Now() + milliseconds(limit_.movetimeMs) + grace;
    PositionAnalysis result;
    bool scored = false;
    for (;;) {
      if (stopped_.load()) {
        // Stopped for good: the program is ended with the analyser, right after.
        process_->Send("stop");
        return std::nullopt;
      }
      if (Now() > deadline) return Fail("o motor não respondeu a tempo");
      // In short slices, so that a stop is seen at once.
      const auto line = process_->ReadLine(milliseconds(20));
      if (!line) {
        // Asked only when no line came, so that output still waiting to be read is used before the
        // exit counts as a failure.
        if (!process_->Running() || process_->WaitExit(milliseconds(0))) return Fail("o motor terminou");
        continue;
      }
      // The later time is kept, so an early line does not shorten the wait. With 2 s per position
      // and 60 s of grace the first deadline is at 62 s: a line at 1 s leaves it there, a line at
      // 5 s moves it to 65 s.
      deadline = std::max(deadline, Now() + grace);
      const UciReply reply = ParseUciReply(*line);
      if (reply.kind == UciReplyKind::BestMove) {
        if (reply.text.empty()) return Fail("o motor não deu um lance");
        // The best move stands first even when the last line reported was another's.
        if (result.line.empty() || result.line.front() != reply.text) result.line = {reply.text};
        result.line = LegalLine(fen, result.line);
        if (result.line.empty()) return Fail("o motor deu um lance ilegal: " + reply.text);
        if (!scored) return Fail("o motor não deu a avaliação da posição");
        return result;
      }
      if (line->starts_with("info ") && ReadUciInfo(*line, result)) scored = true;
    }
  }

  void Stop() override { stopped_.store(true); }
  std::string Failure() const override { return failure_; }

 private:
  static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }

  // Ending the process keeps a late bestmove of this search from being read as the answer to the
  // next position; the next Analyse starts a new one.
  std::optional<PositionAnalysis> Fail(std::string why) {
    failure_ = std::move(why);
    process_.reset();
    return std::nullopt;
  }

  // The next line within `ms`, read in short slices so that a stop is seen at once.
  std::optional<std::string> ReadLine(int ms) {
    const auto deadline = Now() + milliseconds(ms);
    while (!stopped_.load() && Now() < deadline) {
      if (auto line = process_->ReadLine(milliseconds(20))) return line;
      if (process_->WaitExit(milliseconds(0))) break;
    }
    return std::nullopt;
  }

  // Sends uci and reads until uciok, then sets the option and waits for readyok. The time limit
  // applies to each line, so a long list of options does not use it up.
  bool StartEngine() {
    process_ = std::make_unique<UciProcess>(program_);
    if (!process_->Running()) {
      Fail("não foi possível iniciar " + program_);
      return false;
    }
    process_->Send("uci");
    bool limitStrength = false;
    for (;;) {
      const auto line = ReadLine(kHandshakeMs);
      if (!line) {
        Fail(stopped_.load() ? "" : program_ + " não respondeu como um motor UCI");
        return false;
      }
      const UciReply reply = ParseUciReply(*line);
      if (reply.kind == UciReplyKind::UciOk) break;
      if (reply.kind == UciReplyKind::Option && reply.text == "UCI_LimitStrength") limitStrength = true;
    }
    // Full strength, whatever the engine's default.
    if (limitStrength) process_->Send("setoption name UCI_LimitStrength value false");
    process_->Send("isready");
    for (;;) {
      const auto line = ReadLine(kHandshakeMs);
      if (!line) {
        Fail(stopped_.load() ? "" : program_ + " não respondeu como um motor UCI");
        return false;
      }
      if (ParseUciReply(*line).kind == UciReplyKind::ReadyOk) return true;
    }
  }

  std::string program_;
  UciAnalysisLimit limit_;
  std::unique_ptr<UciProcess> process_;
  std::atomic<bool> stopped_{false};
  std::string failure_;
};

}  // namespace

// Each move is looked up in the position left by those before it, so e2e4 e7e5 e2e4 from the
// starting position gives only the first two. An unreadable FEN gives an empty line, which both
// analysers treat as having no valid move.
std::vector<std::string> LegalLine(const std::string& fen, const std::vector<std::string>& line) {
  std::vector<std::string> legal;
  ChessModel model;
  if (!LoadFen(model, fen)) return legal;
  for (const std::string& text : line) {
    const auto move = FindUciMove(model, text);
    if (!move || !model.ReplayMove(*move)) break;
    legal.push_back(UciMoveText(*move));
  }
  return legal;
}

// Goes through the words by name, passing over unknown ones and their values. For example, "info
// depth 12 multipv 1 score cp 34 pv e2e4 e7e5" gives depth 12, a score of 34 centipawns and two
// moves.
bool ReadUciInfo(std::string_view line, PositionAnalysis& analysis) {
  std::istringstream in{std::string(line)};
  std::string word;
  std::optional<EngineScore> score;
  std::optional<int> depth;
  std::vector<std::string> pv;
  bool bound = false;
  auto number = [&](int& out) {
    std::string text;
    if (!(in >> text)) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
  };
  while (in >> word) {
    int n = 0;
    if (word == "depth") {
      if (!number(n)) return false;
      depth = n;
    } else if (word == "multipv") {
      if (!number(n) || n != 1) return false;
    } else if (word == "score") {
      std::string kind;
      in >> kind;
      if (!number(n) || std::abs(n) > 100000) return false;
      if (kind == "cp") score = EngineScore::Cp(n);
      else if (kind == "mate") score = EngineScore::MateIn(n);
      else return false;
    } else if (word == "lowerbound" || word == "upperbound") {
      bound = true;
    } else if (word == "pv") {
      while (in >> word && IsUciMoveText(word)) pv.push_back(word);
      break;
    } else if (word == "string") {
      // What follows is free text that could itself contain words such as score, so the whole line
      // is dropped.
      return false;
    }
  }
  // Nothing is written to the analysis before this point, so a rejected line leaves the earlier
  // values whole. Below, a missing depth or pv also keeps the earlier one.
  if (!score || bound) return false;
  analysis.score = *score;
  if (depth) analysis.depth = *depth;
  if (!pv.empty()) analysis.line = std::move(pv);
  return true;
}

// Clamped before the analyser is built, so requests that clamp to the same depth share one key.
std::unique_ptr<PositionAnalyser> MakeBuiltInAnalyser(int depth) {
  return std::make_unique<BuiltInAnalyser>(ClampSearchDepth(depth));
}

std::unique_ptr<PositionAnalyser> MakeUciAnalyser(const std::string& program, UciAnalysisLimit limit) {
  return std::make_unique<UciAnalyser>(program, limit);
}

}  // namespace tabulim
