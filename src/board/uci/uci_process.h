#pragma once
// A UCI engine run as a child process, spoken to line by line over two pipes; the match
// runner and the game review drive engines through it.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tabulim {

class UciProcess {
 public:
  // Starts the program (no shell); Running() tells whether it did.
  explicit UciProcess(const std::string& program, const std::vector<std::string>& arguments = {});
  ~UciProcess();
  UciProcess(const UciProcess&) = delete;
  UciProcess& operator=(const UciProcess&) = delete;

  bool Running() const { return pid_ > 0; }
  void Send(std::string_view line);
  // The next line, or nothing once `timeout` has passed or the engine has gone.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // The exit status once the program has ended, or nothing if it is still running
  // after `timeout`.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  // Reads until a line starting with `prefix`; nothing on a timeout.
  std::optional<std::string> WaitFor(std::string_view prefix, std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
};

}  // namespace tabulim
