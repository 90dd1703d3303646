#pragma once
// Turns one ShareSource into BGRA pixels. A monitor is read from the root
// through MIT-SHM with Damage deciding whether anything changed (plain
// GetImage when either cannot start, retried every 2000 ms); a window is
// redirected with Composite and its pixmap read through MIT-SHM (plain
// GetImage of the window when that cannot start or brings no first picture
// within 2500 ms). The pointer is composited into every picture. Deep colour
// (10 bits a channel) is read as 8 bits a channel.

#include "media/picture.h"
#include "media/share_sources.h"
#include "platform/clock.h"
#include "platform/desktop.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vl {

namespace x11 {
class Display;
class ShmImage;
class DamageWatch;
class Redirect;
struct Cursor;
struct WindowPlace;
} // namespace x11

class Grabber {
public:
  enum class Path { Closed, Session, WindowDrawing, Duplicating, ScreenCopy };

  // Its own connection to the display (empty: $DISPLAY), made at open.
  explicit Grabber(std::string display = {}, Clock clock = realClock());
  // On a connection shared with others, for the picker's thumbnails.
  explicit Grabber(std::shared_ptr<x11::Display> display, Clock clock = realClock());
  ~Grabber();
  Grabber(const Grabber&) = delete;
  Grabber& operator=(const Grabber&) = delete;

  // Every monitor, the primary first, named "Pantalla 1", "Pantalla 2"...
  static std::vector<ShareSource> monitors();
  static std::vector<ShareSource> monitors(const Desktop& desktop);
  // The windows a user would share, top of the stacking order first.
  static std::vector<ShareSource> windows();
  static std::vector<ShareSource> windows(const Desktop& desktop);
  // The program's name: its executable without a final ".exe", first letter
  // upper-cased; "una aplicación" when unknown.
  static std::u16string appName(uint32_t pid);
  static std::u16string appName(uint32_t pid, const Desktop& desktop);

  // Closes what is open and starts the best path for the source. Never
  // fails: what cannot start leaves the fallback in place.
  void open(const ShareSource& source);
  // 0: no new picture (the view is left as it was); 1: a new picture in the
  // view, valid until the next grab; 2: the source is gone; 3: its pixels
  // are of a colour depth that cannot be read (unreadableDepth()).
  int grab(PictureView& view);
  uint8_t unreadableDepth() const { return unreadable_; }
  void close();
  Path path() const { return path_; }

  // The plain reads the picker uses too, with the pointer drawn in.
  bool grabWindowPlain(uint64_t window, PictureView& view);
  bool grabMonitorPlain(uint64_t monitor, PictureView& view);
  // A window redirected by the caller, read whole from its pixmap even
  // where others cover it; false when it cannot be read.
  bool grabWindowRedirected(uint64_t window, x11::Redirect& redirect, PictureView& view);

private:
  bool connect();
  std::optional<DesktopRect> monitorRect(uint64_t handle);
  void openWindow();
  void openMonitor(const DesktopRect& rect);
  void closeSession();
  bool needDib(int32_t width, int32_t height);
  bool needShm(int32_t width, int32_t height);
  bool cursorChanged(const x11::Cursor& cursor, const DesktopRect& area) const;
  bool grabSession(const x11::WindowPlace& place, const x11::Cursor& cursor, PictureView& view);
  bool windowPlain(uint32_t window, const x11::WindowPlace& place, const x11::Cursor& cursor,
                   PictureView& view);
  bool screenPlain(const DesktopRect& rect, const x11::Cursor& cursor, PictureView& view);
  int grabMonitor(const x11::Cursor& cursor, PictureView& view);

  ShareSource source;
  std::string displayName;
  bool ownConnection = true;
  std::shared_ptr<x11::Display> display;
  Clock clock;
  std::unique_ptr<x11::ShmImage> shm;
  std::unique_ptr<x11::DamageWatch> damage;
  std::unique_ptr<x11::Redirect> redirect;
  int64_t retryAtMs = 0;
  int64_t sessionStartMs = 0; // 0 once the first picture came, and without a session
  bool firstGrab = false;     // the first grab after an open always has a picture
  bool wasViewable = true;
  std::unique_ptr<x11::Cursor> lastCursor;
  std::vector<uint8_t> dib; // the plain paths' picture
  int32_t dibWidth = 0;
  int32_t dibHeight = 0;
  Path path_ = Path::Closed;
  uint8_t unreadable_ = 0;
};

} // namespace vl
