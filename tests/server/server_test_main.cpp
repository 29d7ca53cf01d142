// Sockets and child processes want a Qt application, also when used blocking. The
// flood tests open thousands of connections: take every descriptor the system allows.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/resource.h>

int main(int argc, char** argv) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
