// What an outside engine writes, line by line as the game reads it: every reply
// classified, a best move looked up on the board, and a UCI_Elo range made into the
// levels the new game dialog offers.

#include "board/model/chess_model.h"
#include "board/uci/engine_levels.h"
#include "board/uci/uci_moves.h"
#include "board/uci/uci_reply.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tabulim;

namespace {

void Check(const ChessModel& board, std::string_view line) {
  const UciReply reply = ParseUciReply(line);
  switch (reply.kind) {
    case UciReplyKind::BestMove:
      if (IsUciMoveText(reply.text)) {
        if (const auto move = FindUciMove(board, reply.text);
            move && UciMoveText(*move).substr(0, 4) != reply.text.substr(0, 4))
          std::abort();
      }
      break;
    case UciReplyKind::Option:
      if (reply.text.empty() || reply.optionType.empty()) std::abort();
      if (reply.spin) {
        if (reply.spin->min > reply.spin->max) std::abort();
        // The game asks only for ratings within the range, and offers its steps.
        if (reply.spin->min > 0) {
          const auto steps = EngineSteps(reply.spin->min, reply.spin->max);
          if (steps.empty() || steps.size() > 7) std::abort();
          const int nearest = NearestEngineStep(steps, reply.spin->defaultValue);
          if (nearest < 0 || nearest >= static_cast<int>(steps.size())) std::abort();
          for (const EngineStep& s : steps) {
            if (s.elo != 0 && (s.elo < reply.spin->min || s.elo > reply.spin->max)) std::abort();
            FallbackLevel(s.elo);
          }
        }
      }
      break;
    default:
      if (reply.spin) std::abort();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ChessModel board;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t eol; (eol = text.find('\n')) != std::string_view::npos; text.remove_prefix(eol + 1))
    Check(board, text.substr(0, eol));
  Check(board, text);
  return 0;
}
