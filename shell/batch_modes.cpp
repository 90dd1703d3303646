#include "shell/batch_modes.h"

#include "shell/command_line.h"
#include "shell/interactive_run.h"
#include "shell/launch_options.h"
#include "shell/qa_dump.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace vl {

void writeStdoutLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

HostConfig smokeTestConfig() {
  HostConfig cfg;
  cfg.name = "SmokeUser";
  cfg.port = 17799;
  cfg.discoveryPort = 17800;
  // The smoke test talks only to itself: its discovery request stays on this
  // machine instead of going out as a LAN broadcast.
  cfg.discoveryAddress = "127.0.0.1";
  cfg.peers = {"127.0.0.1"};
  cfg.statePath = "";
  cfg.autoHost = true;
  return cfg;
}

int runSmokeTest(const HostConfig& cfg, int tries, int pauseMs) {
  bool ok = false;
  {
    HostManager session;
    session.start(cfg);
    for (int i = 0; i < tries; ++i) {
      if (session.hosting && session.connected) {
        ok = true;
        break;
      }
      // No pause after the last check.
      if (i + 1 < tries) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    session.stop();
  }
  writeStdoutLine(ok ? "SMOKE_TEST_OK" : "SMOKE_TEST_FAIL");
  return ok ? 0 : 1;
}

int runProgram(const std::vector<std::string>& args) {
  const CommandLine cl = parseCommandLine(args);

  // The dump comes before anything else: no socket, session, profile,
  // audio or window toolkit.
  if (!cl.qaDir.empty()) return runQaDump(cl.qaDir);

  if (cl.smoke) return runSmokeTest(smokeTestConfig());

  AppLaunchOptions options = buildLaunchOptions(cl.profilePath);
  applyOverrides(options, cl);
  return runInteractive(options);
}

} // namespace vl
