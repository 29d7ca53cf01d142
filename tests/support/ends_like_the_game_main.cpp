// The main of test programs that play real sounds: like the game, they end without
// running the libraries' exit handlers. The sound library's teardown at exit races its
// own server thread and can crash a process whose every test has passed.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
