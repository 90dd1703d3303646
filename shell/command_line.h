#pragma once
// The program's command line: the batch modes and the overrides for one run.

#include "shell/launch_options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vl {

struct CommandLine {
  bool smoke = false;
  std::string qaDir;
  std::string profilePath; // resolved; "config/profile.json" by default
  std::string nameOverride;
  std::string colorOverride;
  int32_t portOverride = -1;
};

// The process arguments as UTF-8 texts; one that is not valid UTF-8 becomes
// the empty text.
std::vector<std::string> argumentsFromMain(int argc, char** argv);

// args[0] is the program. Options match exactly; a value option takes the
// next argument whatever it looks like; a value option standing last, and
// anything unknown, is skipped; a repeated option keeps its last value.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The overrides of this run, applied after the profile was read and saved:
// a name also makes the user id distinct and skips the start wizard; a port
// counts only from 1 to 65534 and moves the discovery port along.
void applyOverrides(AppLaunchOptions& o, const CommandLine& cl);

} // namespace vl
