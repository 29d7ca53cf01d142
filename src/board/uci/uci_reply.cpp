/*
 * Turns one line from a UCI engine into a UciReply, chosen by its first word. ParseUciReply
 * handles the short answers itself and leaves options to ParseOption; a line that fits no known
 * form yields the reply as constructed. The words are views into the caller's line, so whatever
 * the reply keeps is copied into strings.
 */
#include "board/uci/uci_reply.h"

#include <charconv>
#include <vector>

namespace tabulim {

namespace {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Holds for a real word; blanks at the end of the line would otherwise add an empty one.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Accepts the text just when the whole of it is a number that fits an int: "12x", "+5" and an
// empty text give nothing.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Joined(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to && i < words.size(); ++i) {
    if (!text.empty()) text += ' ';
    text += words[i];
  }
  return text;
}

UciReply ParseOption(const std::vector<std::string_view>& words) {
  UciReply reply;
  // option name <words...> type <t> [default <x>] [min <n>] [max <n>] [var <v>]...
  if (words.size() < 5 || words[1] != "name") return reply;
  // Names may hold several words, so the name runs up to "type". In "option name Skill Level type
  // spin default 20 min 0 max 20" type becomes 4 and the name "Skill Level".
  std::size_t type = 2;
  while (type < words.size() && words[type] != "type") ++type;
  if (type == 2 || type + 1 >= words.size()) return reply;
  reply.kind = UciReplyKind::Option;
  reply.text = Joined(words, 2, type);
  reply.optionType = std::string(words[type + 1]);
  if (reply.optionType != "spin") return reply;
  std::optional<int> min, max, defaultValue;
  // Takes the keywords in whatever order they come; the bound skips one at the end of the line
  // with no value after it.
  for (std::size_t i = type + 2; i + 1 < words.size(); ++i) {
    if (words[i] == "min") min = Number(words[i + 1]);
    else if (words[i] == "max") max = Number(words[i + 1]);
    else if (words[i] == "default") defaultValue = Number(words[i + 1]);
  }
  // Without all three numbers, or with min above max, the option is still returned as a spin but
  // its range is not filled in.
  if (min && max && defaultValue && *min <= *max) reply.spin = UciSpin{*min, *max, *defaultValue};
  return reply;
}

}  // namespace

// Checks the form and not the legality: "e2e5" passes, while "0000" and an upper-case promotion
// letter do not.
bool IsUciMoveText(std::string_view text) {
  if (text.size() != 4 && text.size() != 5) return false;
  for (int i : {0, 2})
    if (text[i] < 'a' || text[i] > 'h' || text[i + 1] < '1' || text[i + 1] > '8') return false;
  return text.size() == 4 || std::string_view("qrbn").find(text[4]) != std::string_view::npos;
}

UciReply ParseUciReply(std::string_view line) {
  // Words splits at spaces and tabs alone, so a carriage return left on would turn "uciok" into an
  // unknown word.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::vector<std::string_view> words = Words(line);
  UciReply reply;
  if (words.empty()) return reply;
  if (words[0] == "uciok" && words.size() == 1) reply.kind = UciReplyKind::UciOk;
  else if (words[0] == "readyok" && words.size() == 1) reply.kind = UciReplyKind::ReadyOk;
  else if (words[0] == "bestmove") {
    reply.kind = UciReplyKind::BestMove;
    // Takes the move and ignores what follows, such as "ponder e7e5". The text is not checked
    // here, and a bare "bestmove" leaves it unset.
    if (words.size() >= 2) reply.text = std::string(words[1]);
  } else if (words[0] == "id" && words.size() >= 3 && words[1] == "name") {
    reply.kind = UciReplyKind::IdName;
    reply.text = Joined(words, 2, words.size());
  } else if (words[0] == "option") {
    return ParseOption(words);
  }
  return reply;
}

}  // namespace tabulim
