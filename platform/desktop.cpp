#include "platform/desktop.h"

#include "platform/proc.h"
#include "platform/x11_display.h"

#include <unistd.h>

namespace vl {

Desktop desktopOn(std::shared_ptr<x11::Display> display) {
  Desktop d;
  d.monitors = [display] {
    return display ? display->monitors() : std::vector<DesktopMonitor>{};
  };
  d.windows = [display] {
    return display ? display->clientWindows() : std::vector<DesktopWindow>{};
  };
  d.exeName = [](int32_t pid) { return proc::exeName(pid); };
  d.ownPid = static_cast<int32_t>(getpid());
  d.readableDepth = [display](uint8_t depth) { return display && display->readableDepth(depth); };
  d.presence = [display] { return display ? display->presence() : DesktopPresence{}; };
  d.processes = [] { return proc::processIds(); };
  return d;
}

} // namespace vl
