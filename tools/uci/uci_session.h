#pragma once
// One UCI conversation over the rules model: a command line in, answers out.
// Commands beyond the built-in ones (go, setoption, ...) are added with AddCommand.

#include "board/model/chess_model.h"

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tabulim {

class UciSession {
 public:
  using Args = std::vector<std::string>;  // the words after the command word
  using CommandHandler = std::function<void(UciSession&, const Args&)>;

  explicit UciSession(std::ostream& out);

  // Handles one line and flushes the answers; false once "quit" has been read.
  bool HandleLine(std::string_view line);

  // Adds a command or replaces a built-in one.
  void AddCommand(std::string name, CommandHandler handler);
  // Printed after "id name" and before "uciok" (option declarations).
  void AddIdentityLine(std::string line);

  ChessModel& Model() { return model_; }
  const ChessModel& Model() const { return model_; }
  std::ostream& Out() { return out_; }

  // Every move the model allows now, as "e2e4" / "e7e8q", sorted; a promotion as four moves.
  std::vector<std::string> LegalMoves() const;
  // Plays one move in UCI notation through MakeMove; false, with nothing changed, if refused.
  bool PlayUciMove(std::string_view move);

 private:
  void Uci();
  void Position(const Args& args);
  void Legal();

  std::ostream& out_;
  ChessModel model_;
  std::map<std::string, CommandHandler, std::less<>> commands_;
  std::vector<std::string> identity_;
};

}  // namespace tabulim
