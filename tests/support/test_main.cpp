// Test entry point: takes the locale from the environment, as the window
// toolkit does at start, so a suite run under LC_ALL=es_ES.UTF-8 proves the
// code does not depend on the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::signal(SIGPIPE, SIG_IGN);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
