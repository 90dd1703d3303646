#pragma once
// A desktop of the test's making: monitors, client windows, process names,
// the active window's process and the idle time handed to code that takes a
// Desktop.

#include "platform/desktop.h"

#include <map>
#include <string>
#include <vector>

namespace vl::test {

struct FakeDesktop {
  std::vector<DesktopMonitor> monitors;
  std::vector<DesktopWindow> windows; // top first
  std::map<int32_t, std::string> exes;
  int32_t ownPid = 1000;
  int32_t activePid = 0;
  uint32_t idleMs = 0;
  std::vector<int32_t> processes; // empty: the pids of exes, ascending

  Desktop desktop() const {
    Desktop d;
    d.monitors = [this] { return monitors; };
    d.windows = [this] { return windows; };
    d.exeName = [this](int32_t pid) {
      auto it = exes.find(pid);
      return it == exes.end() ? std::string() : it->second;
    };
    d.ownPid = ownPid;
    d.presence = [this] {
      DesktopPresence p;
      p.activePid = activePid;
      p.idleMs = idleMs;
      for (const DesktopWindow& w : windows) {
        DesktopWindow slim;
        slim.id = w.id;
        slim.pid = w.pid;
        slim.title = w.title;
        p.windows.push_back(std::move(slim));
      }
      return p;
    };
    d.processes = [this] {
      if (!processes.empty()) return processes;
      std::vector<int32_t> ids;
      for (const auto& [pid, name] : exes) ids.push_back(pid);
      return ids;
    };
    return d;
  }
};

} // namespace vl::test
