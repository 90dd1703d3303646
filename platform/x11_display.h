#pragma once
// One connection to an X server through xcb, with the extensions the
// program uses found and their versions agreed before any of their
// requests (on a server without Composite a single Composite request closes
// the whole connection). The xcb headers stay inside the x11_*.cpp files.

#include "platform/desktop.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vl::x11 {

// The pointer as XFixes shows it: premultiplied ARGB, hotspot at (xhot, yhot).
struct Cursor {
  bool valid = false;
  int32_t x = 0, y = 0;  // pointer position on the root
  int32_t width = 0, height = 0, xhot = 0, yhot = 0;
  uint32_t serial = 0;   // changes with the shape
  std::vector<uint32_t> argb;
};

// Where a window is now; exists is false once it was destroyed.
struct WindowPlace {
  bool exists = false;
  bool viewable = false;
  bool hidden = false;
  uint8_t depth = 0;
  DesktopRect rect; // root position and size of the window itself
};

class Display {
public:
  // name empty: $DISPLAY. Null when no server answers.
  static std::shared_ptr<Display> open(const std::string& name = {});
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // The server closed the connection (it went away, or refused a request).
  bool broken() const;

  bool hasShm() const;
  bool hasComposite() const;
  bool hasDamage() const;  // with XFixes regions, which reading damage needs
  bool hasXFixes() const;
  bool hasMonitorList() const; // RandR 1.5
  bool hasScreenSaver() const; // MIT-SCREEN-SAVER, for the idle time

  uint32_t root() const;
  DesktopRect screen() const;

  std::vector<DesktopMonitor> monitors();
  std::vector<DesktopWindow> clientWindows();
  // The active window's process, the idle time (0 without
  // MIT-SCREEN-SAVER) and the client windows' pids and titles, in two round
  // trips.
  DesktopPresence presence();
  WindowPlace place(uint32_t window);
  Cursor cursor();

  // Whether images of a depth can be read: 24 and 32, and 30 (10 bits a
  // channel, read as 8) where the server describes its pixels.
  bool readableDepth(uint8_t depth) const;
  uint8_t rootDepth() const;

  // Plain GetImage of an area of a window or pixmap into rows of dst,
  // stride bytes apart, as 32-bit BGRX. False when the request fails (gone,
  // not viewable, outside) or the depth cannot be read.
  bool getImage(uint32_t drawable, const DesktopRect& area, uint8_t* dst, int32_t stride);

  struct Impl;
  Impl& impl() { return *impl_; }

private:
  explicit Display(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

} // namespace vl::x11
