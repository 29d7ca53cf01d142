#pragma once
// The lines a UCI engine writes, read as outside input: anything unexpected is
// classified, never trusted. The game's outside engine and the match runner read
// engines through it.

#include <optional>
#include <string>
#include <string_view>

namespace tabulim {

enum class UciReplyKind { Other, IdName, UciOk, ReadyOk, BestMove, Option };

struct UciSpin {
  int min = 0;
  int max = 0;
  int defaultValue = 0;
};

struct UciReply {
  UciReplyKind kind = UciReplyKind::Other;
  // IdName: the engine's name; BestMove: the move's text, empty when the line has
  // none; Option: the option's name.
  std::string text;
  // Option: its type ("spin", "check", ...).
  std::string optionType;
  // Option of type spin whose default, min and max are numbers with min <= max.
  std::optional<UciSpin> spin;
};

UciReply ParseUciReply(std::string_view line);

// A move text shaped as UCI's long algebraic notation ("e2e4", "e7e8q"); whether it
// is legal is the rules model's business.
bool IsUciMoveText(std::string_view text);

}  // namespace tabulim
