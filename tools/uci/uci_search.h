#pragma once
// The engine's commands for a UCI session: go (depth, perft), setoption Depth,
// bench, and a ucinewgame that also forgets the engine's last line.

namespace tabulim {

class UciSession;

void AddSearchCommands(UciSession& session);

}  // namespace tabulim
