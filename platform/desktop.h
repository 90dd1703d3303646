#pragma once
// What the program asks of the desktop about its monitors, top-level
// windows and their processes. The queries are callables so tests hand a
// fake; desktopOn() answers them from an X display and /proc.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vl {

namespace x11 {
class Display;
}

struct DesktopRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// One monitor; handle is its RandR name atom (or kWholeScreen when the
// server has no monitor list).
struct DesktopMonitor {
  uint64_t handle = 0;
  bool primary = false;
  DesktopRect rect;
  uint8_t depth = 0; // the root's
};

inline constexpr uint64_t kWholeScreen = uint64_t{1} << 32;

// The facts about one client window that decide whether it can be shared.
struct DesktopWindow {
  uint64_t id = 0;
  bool viewable = false;   // mapped, and so are its ancestors
  bool hidden = false;     // _NET_WM_STATE_HIDDEN (minimised)
  int32_t pid = 0;         // _NET_WM_PID, else the client leader's or the creator's; 0 when unknown
  bool owned = false;      // WM_TRANSIENT_FOR names another window that exists
  uint8_t depth = 0;       // of the client window itself
  bool toolType = false;   // desktop, dock, toolbar, menu, utility, splash or notification
  std::string title;       // _NET_WM_NAME, else WM_NAME, as UTF-8
  bool hasRect = false;
  DesktopRect rect;        // root position and size widened by _NET_FRAME_EXTENTS
  bool cloaked = false;    // on another virtual desktop than the current one
};

// What presence detection reads in one go: the process of the active window
// (_NET_ACTIVE_WINDOW's _NET_WM_PID, 0 when none), the time since the last
// keyboard or pointer input (0 when unknown) and the client windows top
// first with only their id, pid and title filled.
struct DesktopPresence {
  int32_t activePid = 0;
  uint32_t idleMs = 0;
  std::vector<DesktopWindow> windows;
};

struct Desktop {
  std::function<std::vector<DesktopMonitor>()> monitors;
  // Top of the stacking order first.
  std::function<std::vector<DesktopWindow>()> windows;
  // Base name of the process's executable; empty when unreadable.
  std::function<std::string(int32_t pid)> exeName;
  int32_t ownPid = 0;
  // Whether the capture can read pixels of a colour depth; unset: every one.
  std::function<bool(uint8_t depth)> readableDepth;
  std::function<DesktopPresence()> presence;
  // Every running process, in the order the system lists them.
  std::function<std::vector<int32_t>()> processes;
};

// The desktop of one display connection (none: no monitors, no windows, no
// active window, idle 0), processes from /proc, this process as the own one.
Desktop desktopOn(std::shared_ptr<x11::Display> display);

} // namespace vl
