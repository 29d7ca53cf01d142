#pragma once
// The engine's commands for a UCI session: go (with its clock, depth, node and
// pondering limits, or perft), stop, ponderhit, the options, bench, and a
// ucinewgame that also forgets the engine's last line. A search runs on its own
// thread while the session goes on reading commands.

#include <memory>

namespace tabulim {

class UciSession;

class UciSearchHandle {
 public:
  virtual ~UciSearchHandle() = default;
  // Blocks until the running search, if any, has answered with its bestmove.
  virtual void Wait() = 0;
  // At the end of the input: a search that would only end on "stop" is stopped,
  // any other one is let finish.
  virtual void Finish() = 0;
};

// The returned handle must outlive the session's use.
std::shared_ptr<UciSearchHandle> AddSearchCommands(UciSession& session);

}  // namespace tabulim
