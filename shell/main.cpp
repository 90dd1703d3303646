// The velmora executable.

#include "shell/batch_modes.h"
#include "shell/command_line.h"

#include <csignal>

int main(int argc, char** argv) {
  // A peer that goes away mid-send must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  return vl::runProgram(vl::argumentsFromMain(argc, argv));
}
