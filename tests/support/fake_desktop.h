#pragma once
// A desktop of the test's making: monitors, client windows and process
// names handed to code that takes a Desktop.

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

  Desktop desktop() const {
    Desktop d;
    d.monitors = [this] { return monitors; };
    d.windows = [this] { return windows; };
    d.exeName = [this](int32_t pid) {
      auto it = exes.find(pid);
      return it == exes.end() ? std::string() : it->second;
    };
    d.ownPid = ownPid;
    return d;
  }
};

} // namespace vl::test
