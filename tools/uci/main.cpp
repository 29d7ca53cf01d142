// tabulim-uci: the rules model spoken to over standard input and output.
#include "uci_session.h"

#include <iostream>
#include <string>

int main() {
  std::ios::sync_with_stdio(false);
  tabulim::UciSession session(std::cout);
  for (std::string line; std::getline(std::cin, line);)
    if (!session.HandleLine(line)) break;
  return 0;
}
