#pragma once
// One UCI conversation over the rules model: a command line in, answers out.
// Commands beyond the built-in ones (go, setoption, ...) are added with AddCommand.
// The model plays by the move rules alone: draws are the host's business.

#include "board/model/chess_model.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tabulim {

class UciSession {
 public:
  using Args = std::vector<std::string>;  // the words after the command word
  using CommandHandler = std::function<void(UciSession&, const Args&)>;
  // Runs before every command, "quit" included, with the command word.
  using CommandGate = std::function<void(std::string_view command)>;

  explicit UciSession(std::ostream& out);

  // Handles one line and flushes the answers; false once "quit" has been read.
  bool HandleLine(std::string_view line);

  // Adds a command or replaces a built-in one.
  void AddCommand(std::string name, CommandHandler handler);
  // Printed after the "id" lines and before "uciok" (option declarations).
  void AddIdentityLine(std::string line);
  void SetCommandGate(CommandGate gate) { gate_ = std::move(gate); }

  ChessModel& Model() { return model_; }
  const ChessModel& Model() const { return model_; }
  // Writes whole lines and flushes; callable from any thread.
  void Send(std::string_view text);

  // When the line being handled was handed over: a move's clock starts when its "go" is read.
  std::chrono::steady_clock::time_point LineReceived() const { return lineReceived_; }

  // Half-moves since the game began: those before the position's FEN (by its move
  // number and side) and those played after it.
  int HalfMovesPlayed() const { return halfMoves_; }
  // Plays one move in UCI notation; false, with nothing changed, if it is not legal.
  bool PlayUciMove(std::string_view move);

 private:
  void Uci();
  void Position(const Args& args);
  void Legal();
  // Plays args[from..] as moves, up to the first illegal one, and remembers what was played.
  void PlayMoves(const Args& args, std::size_t from);
  // What the model's position is, so that a change behind the session's back is seen.
  std::string PositionKey() const;
  void Pgn();

  std::ostream& out_;
  std::mutex outMutex_;
  ChessModel model_;
  int halfMoves_ = 0;
  std::chrono::steady_clock::time_point lineReceived_;
  // The last "position" command and the placement it left, so that the next one, which
  // a host sends with the whole game again, plays only the moves added since.
  Args lastPosition_;
  std::string lastPlacement_;
  // The FEN of the last "position", empty for the standard start: where the game begins.
  std::string startFen_;
  std::map<std::string, CommandHandler, std::less<>> commands_;
  std::vector<std::string> identity_;
  CommandGate gate_;
};

}  // namespace tabulim
