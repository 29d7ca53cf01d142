// The thinking control needs a Qt application: its hand-backs are queued events
// and its waits process them.
#include <QCoreApplication>

#include <gtest/gtest.h>

// Read by ThreadSanitizer at start-up (ignored in other builds), so the suppressions
// apply however the tests are run; TSAN_OPTIONS from the environment still wins.
extern "C" const char* __tsan_default_options() { return "suppressions=" TABULIM_TSAN_SUPPRESSIONS; }

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
