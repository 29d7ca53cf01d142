// tabulim-uci: the engine spoken to over standard input and output.
#include "uci_search.h"
#include "uci_session.h"

#include <iostream>
#include <string>

int main() {
  std::ios::sync_with_stdio(false);
  // Reading a command must not flush the output: the search thread writes to it, under
  // the session's lock, while this thread reads.
  std::cin.tie(nullptr);
  tabulim::UciSession session(std::cout);
  const auto search = tabulim::AddSearchCommands(session);
  for (std::string line; std::getline(std::cin, line);)
    if (!session.HandleLine(line)) return 0;
  search->Finish();
  return 0;
}
