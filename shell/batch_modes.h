#pragma once
// The program's entry as a whole, and its batch modes: the smoke test and
// the screenshot dump print one line on standard output and exit.

#include "session/host_manager.h"

#include <string>
#include <string_view>
#include <vector>

namespace vl {

// One result line of a batch mode on standard output, flushed at once.
void writeStdoutLine(std::string_view text);

// A session that hosts its own house on 17799 (discovery 17800, voice
// following on 17801), with 127.0.0.1 as its only peer and no house file.
HostConfig smokeTestConfig();

// Starts a session with cfg, waits up to tries x pauseMs until it both hosts
// and is connected, stops it, prints "SMOKE_TEST_OK" or "SMOKE_TEST_FAIL"
// and returns 0 or 1.
int runSmokeTest(const HostConfig& cfg, int tries = 40, int pauseMs = 50);

// The whole program from its arguments (args[0] is the program); returns
// the exit code.
int runProgram(const std::vector<std::string>& args);

} // namespace vl
