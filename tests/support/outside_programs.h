#pragma once
// Outside programs the tests check our files against (installed by scripts/install-deps.sh),
// and the files they leave.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tabulim {

// The program's full path in Debian's folders, or empty when it is not installed.
inline std::string FindProgram(const char* name) {
  for (const char* dir : {"/usr/bin", "/usr/games", "/usr/local/bin"}) {
    const std::filesystem::path p = std::filesystem::path(dir) / name;
    if (std::filesystem::exists(p)) return p.string();
  }
  return {};
}

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tabulim
