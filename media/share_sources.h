#pragma once
// One thing that can be shared: a monitor or a top-level window. The lists
// come from Grabber::monitors() and Grabber::windows() (media/grabber.h).

#include <cstdint>
#include <string>

namespace vl {

struct ShareSource {
  uint64_t window = 0;  // the client window's X id; 0 for a monitor
  uint64_t monitor = 0; // the monitor's RandR name atom; 0 for a window
  uint32_t pid = 0;     // the window's process; 0 for a monitor and when unknown
  std::u16string title; // the window's title, or "Pantalla " and the monitor's number
  std::u16string app;   // the program's name, or the monitor's title again
  int32_t width = 0;    // size when listed, frame included
  int32_t height = 0;
  uint8_t unreadableDepth = 0; // the colour depth when the capture cannot read it; 0 when it can
};

// A window that names no process: it is shared without program sound.
inline bool programUnknown(const ShareSource& s) { return s.window != 0 && s.pid == 0; }

// Two sources are the same thing when both handles are equal.
inline bool sameSource(const ShareSource& a, const ShareSource& b) {
  return a.window == b.window && a.monitor == b.monitor;
}

} // namespace vl
