/*
 * Each grab asks the display where the source is now, reads its pixels along the path in path_,
 * blends the pointer in and hands back a view into shm or dib, without a copy. A window starts on
 * a redirected session and, once that is given up, stays on plain reads until the next open. A
 * monitor instead keeps retrying its Damage path from the plain one. path_ also tells which
 * objects exist: Session implies redirect and damage, Duplicating implies damage, so a failing
 * path calls closeSession() before it changes path_.
 */
#include "media/grabber.h"

#include "platform/x11_capture.h"
#include "platform/x11_display.h"

#include <algorithm>
#include <cstring>

namespace vl {

namespace {

constexpr int32_t kMaxSide = 16384;
constexpr int64_t kRetryMs = 2000;
constexpr int64_t kFirstPictureMs = 2500;

// The pointer position is its hotspot, not the image corner: at (100, 50) with hotspot (4, 4) the
// image starts at (96, 46).
DesktopRect cursorRect(const x11::Cursor& c) {
  return {c.x - c.xhot, c.y - c.yhot, c.width, c.height};
}

// Edges are half open, so rectangles that merely touch do not overlap: one ending at x = 1920
// misses one starting there.
bool overlaps(const DesktopRect& a, const DesktopRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// X images hold no pointer: the cursor image (premultiplied ARGB) goes over
// the picture whose top-left pixel is (ox, oy) on the root.
void drawCursor(const x11::Cursor& c, uint8_t* data, int32_t w, int32_t h, int32_t stride, int32_t ox,
                int32_t oy) {
  if (!c.valid) return;
  const int32_t x0 = c.x - c.xhot - ox, y0 = c.y - c.yhot - oy;
  // Starting at -y0 skips the cursor rows above the picture: with y0 = -5 the first row drawn is
  // cy = 5, landing on picture row 0. Columns are clipped the same way, so no write falls outside
  // the buffer.
  for (int32_t cy = std::max(0, -y0); cy < c.height && y0 + cy < h; ++cy) {
    uint8_t* row = data + static_cast<ptrdiff_t>(y0 + cy) * stride;
    for (int32_t cx = std::max(0, -x0); cx < c.width && x0 + cx < w; ++cx) {
      const uint32_t s = c.argb[static_cast<size_t>(cy) * c.width + cx];
      const uint32_t a = s >> 24;
      if (s == 0) continue;
      uint8_t* d = row + (x0 + cx) * 4;
      const uint32_t keep = 255 - a;
      // The source is already multiplied by its alpha, so only the old pixel is scaled; 127 rounds
      // to nearest. With alpha 128, source 128 and old value 200: 128 + (200 * 127 + 127) / 255 =
      // 228. The sum fits a byte as long as no colour exceeds its alpha.
      d[0] = static_cast<uint8_t>((s & 0xFF) + (d[0] * keep + 127) / 255);
      d[1] = static_cast<uint8_t>((s >> 8 & 0xFF) + (d[1] * keep + 127) / 255);
      d[2] = static_cast<uint8_t>((s >> 16 & 0xFF) + (d[2] * keep + 127) / 255);
      d[3] = static_cast<uint8_t>(a + (d[3] * keep + 127) / 255);
    }
  }
}

} // namespace

Grabber::Grabber(std::string name, Clock c) : displayName(std::move(name)), clock(std::move(c)) {}

Grabber::Grabber(std::shared_ptr<x11::Display> shared, Clock c)
    : ownConnection(false), display(std::move(shared)), clock(std::move(c)) {}

// Defined here because the unique_ptr members need the x11 types complete to destroy them, and the
// header only declares them.
Grabber::~Grabber() { close(); }

bool Grabber::connect() {
  // A shared connection is used as given and not reopened; an own one is opened again under the
  // same name once it is broken.
  if (!ownConnection) return display != nullptr;
  if (!display || display->broken()) display = x11::Display::open(displayName);
  return display != nullptr;
}

std::optional<DesktopRect> Grabber::monitorRect(uint64_t handle) {
  if (!display) return std::nullopt;
  for (const DesktopMonitor& m : display->monitors())
    if (m.handle == handle && m.rect.width > 0 && m.rect.height > 0) return m.rect;
  return std::nullopt; // no longer listed
}

void Grabber::open(const ShareSource& s) {
  close();
  source = s;
  retryAtMs = 0;
  firstGrab = true;
  wasViewable = true;
  if (!connect()) return; // no display: every grab answers 2
  if (source.window) {
    openWindow();
  } else {
    // The fallback is set first: openMonitor() changes path_ only on success, so a failed start or
    // an unlisted monitor leaves ScreenCopy.
    path_ = Path::ScreenCopy;
    if (const auto rect = monitorRect(source.monitor)) openMonitor(*rect);
  }
}

void Grabber::openWindow() {
  path_ = Path::WindowDrawing;
  const auto window = static_cast<uint32_t>(source.window);
  const x11::WindowPlace place = display->place(window);
  if (!place.exists) return;
  redirect = x11::Redirect::window(display, window);
  damage = redirect ? x11::DamageWatch::watch(display, window) : nullptr;
  // Any one of the three failing gives up the whole session; closeSession() then releases
  // whichever did start, and path_ is still WindowDrawing.
  if (!redirect || !damage || !needShm(place.rect.width, place.rect.height)) {
    closeSession();
    return;
  }
  path_ = Path::Session;
  sessionStartMs = clock.steadyNow();
}

void Grabber::openMonitor(const DesktopRect& rect) {
  damage.reset();
  if (!needShm(rect.width, rect.height)) return;
  damage = x11::DamageWatch::watch(display, display->root());
  if (!damage) {
    shm.reset();
    return;
  }
  path_ = Path::Duplicating;
}

void Grabber::closeSession() {
  redirect.reset();
  damage.reset();
  shm.reset();
  sessionStartMs = 0;
}

void Grabber::close() {
  closeSession();
  lastCursor.reset();
  dib.clear();
  dib.shrink_to_fit();
  // The size must be zeroed along with the buffer, or needDib() would accept the emptied dib for a
  // source of the same size.
  dibWidth = dibHeight = 0;
  if (ownConnection) display.reset();
  path_ = Path::Closed;
}

bool Grabber::needDib(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  // The same size keeps the previous pixels, so a caller that fills only part of the picture has
  // to clear it first. The side limit keeps a picture within 16384 * 16384 * 4 bytes, 1 GiB.
  if (w == dibWidth && h == dibHeight) return true;
  dib.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  dibWidth = w;
  dibHeight = h;
  return true;
}

// A segment large enough for w x h, attached again only when it must grow.
bool Grabber::needShm(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  // A shrinking source keeps its segment: 1280x720 needs 3686400 bytes and fits in the 8294400 of
  // 1920x1080.
  if (shm && shm->size() >= bytes) return true;
  // The old segment goes before the new one is attached, so two are not held at once; if attaching
  // fails, shm is null.
  shm.reset();
  shm = x11::ShmImage::attach(display, bytes);
  return shm != nullptr;
}

// Moving the pointer damages nothing; only its position and shape serial
// show it, and only where it was or is over the captured area.
bool Grabber::cursorChanged(const x11::Cursor& c, const DesktopRect& area) const {
  // Without a valid earlier cursor, a valid one counts as a change wherever it is; a cursor that
  // is invalid now never does.
  if (!c.valid || !lastCursor || !lastCursor->valid) return c.valid;
  if (c.x == lastCursor->x && c.y == lastCursor->y && c.serial == lastCursor->serial) return false;
  // The old place counts too: a pointer that has just left the area must be erased by a fresh
  // picture.
  return overlaps(cursorRect(c), area) || overlaps(cursorRect(*lastCursor), area);
}

int Grabber::grab(PictureView& view) {
  if (!display || display->broken()) return 2;
  unreadable_ = 0;
  x11::Cursor cursor = display->cursor();
  int answer = 0;
  if (source.window) {
    const x11::WindowPlace place = display->place(static_cast<uint32_t>(source.window));
    if (!place.exists) return 2;
    // Depth is checked on every grab, before any path reads, and unreadable_ keeps the value for
    // the caller.
    if (!display->readableDepth(place.depth)) {
      unreadable_ = place.depth;
      return 3;
    }
    if (path_ == Path::Session)
      answer = grabSession(place, cursor, view) ? 1 : 0;
    else
      answer = windowPlain(static_cast<uint32_t>(source.window), place, cursor, view) ? 1 : 0;
  } else {
    if (!display->readableDepth(display->rootDepth())) {
      unreadable_ = display->rootDepth();
      return 3;
    }
    answer = grabMonitor(cursor, view);
  }
  // Kept after answer 0 as well, so the next grab compares with the previous grab and not with the
  // last picture.
  lastCursor = std::make_unique<x11::Cursor>(std::move(cursor));
  return answer;
}

int Grabber::grabMonitor(const x11::Cursor& cursor, PictureView& view) {
  const auto rect = monitorRect(source.monitor);
  if (!rect) return 2;
  if (path_ != Path::Duplicating) {
    const int64_t now = clock.steadyNow();
    // The next attempt is booked before this one runs, so a failure waits too: after a try at
    // 10000 the next comes at the first grab past 12000.
    if (retryAtMs < now) {
      retryAtMs = now + kRetryMs;
      openMonitor(*rect);
    }
  }
  // Tested again because openMonitor() may just have succeeded. Plain reads have no change test,
  // so each successful one counts as a new picture.
  if (path_ != Path::Duplicating) return screenPlain(*rect, cursor, view) ? 1 : 0;

  // Damage anywhere in the monitor, a pointer that moved or changed over
  // it, or the first grab since the open: a new picture.
  const bool damaged = damage->take(&*rect);
  if (!firstGrab && !damaged && !cursorChanged(cursor, *rect)) return 0;
  if (!needShm(rect->width, rect->height) || !shm->read(display->root(), *rect)) {
    // This grab brings nothing; the next one reads plainly, or starts Damage again if the retry
    // time has passed.
    closeSession();
    path_ = Path::ScreenCopy;
    return 0;
  }
  firstGrab = false;
  drawCursor(cursor, shm->data(), rect->width, rect->height, rect->width * 4, rect->x, rect->y);
  view = {shm->data(), rect->width, rect->height, rect->width * 4};
  return 1;
}

bool Grabber::grabSession(const x11::WindowPlace& place, const x11::Cursor& cursor, PictureView& view) {
  const int32_t w = place.rect.width, h = place.rect.height;
  // Minimised is the iconic state; a window merely unmapped is not.
  const bool minimised = place.hidden;
  // A window mapped again has a new pixmap behind it.
  const bool renew = place.viewable && !wasViewable;
  wasViewable = place.viewable;
  const bool waiting = sessionStartMs != 0;
  // Taken outside the condition below, so that short-circuiting cannot skip the call.
  const bool damaged = damage->take(nullptr);
  if (!waiting && !firstGrab && !damaged && !renew && !cursorChanged(cursor, place.rect)) return false;
  // An oversized window gets no picture but keeps its session and can resume after shrinking;
  // needShm() would refuse the size and end the session.
  if (w > kMaxSide || h > kMaxSide) return false;
  if (!needShm(w, h)) {
    closeSession();
    path_ = Path::WindowDrawing;
    return false;
  }
  const uint32_t pixmap = redirect->pixmap(w, h, renew);
  if (!pixmap || !shm->read(pixmap, {0, 0, w, h})) {
    // Only a session still without its first picture is given up, and not while the window is
    // minimised. Started at 5000, it falls back on a failed read at 7501 but not at 7500. Later
    // failures just bring no picture.
    if (waiting && clock.steadyNow() - sessionStartMs > kFirstPictureMs && !minimised) {
      closeSession();
      path_ = Path::WindowDrawing;
    }
    return false;
  }
  sessionStartMs = 0;
  firstGrab = false;
  drawCursor(cursor, shm->data(), w, h, w * 4, place.rect.x, place.rect.y);
  view = {shm->data(), w, h, w * 4};
  return true;
}

// GetImage of a window shows what is on screen of it; the part outside the
// screen stays black rather than failing the whole read.
bool Grabber::windowPlain(uint32_t window, const x11::WindowPlace& place, const x11::Cursor& cursor,
                          PictureView& view) {
  // The depth is tested here too because grabWindowPlain() arrives without the check in grab().
  if (!place.viewable || place.hidden || !display->readableDepth(place.depth)) return false;
  const DesktopRect& r = place.rect;
  if (!needDib(r.width, r.height)) return false;
  const DesktopRect screen = display->screen();
  const int32_t left = std::max(r.x, screen.x), top = std::max(r.y, screen.y);
  const int32_t right = std::min(r.x + r.width, screen.x + screen.width);
  const int32_t bottom = std::min(r.y + r.height, screen.y + screen.height);
  if (left >= right || top >= bottom) return false;
  // The visible part in window coordinates: a window at x = -100, 800 wide, on a screen starting
  // at 0 gives x = 100 and width 700, so each row is written from byte 400.
  const DesktopRect area{left - r.x, top - r.y, right - left, bottom - top};
  const int32_t stride = r.width * 4;
  // dib may still hold the last picture, whose pixels would otherwise show in the part off the
  // screen.
  if (area.width != r.width || area.height != r.height) std::fill(dib.begin(), dib.end(), uint8_t{0});
  uint8_t* at = dib.data() + static_cast<ptrdiff_t>(area.y) * stride + area.x * 4;
  if (!display->getImage(window, area, at, stride)) return false;
  drawCursor(cursor, dib.data(), r.width, r.height, stride, r.x, r.y);
  view = {dib.data(), r.width, r.height, stride};
  return true;
}

bool Grabber::screenPlain(const DesktopRect& rect, const x11::Cursor& cursor, PictureView& view) {
  if (!needDib(rect.width, rect.height)) return false;
  if (!display->getImage(display->root(), rect, dib.data(), rect.width * 4)) return false;
  drawCursor(cursor, dib.data(), rect.width, rect.height, rect.width * 4, rect.x, rect.y);
  view = {dib.data(), rect.width, rect.height, rect.width * 4};
  return true;
}

// Works without open() and leaves source and path_ alone, but shares dib with the other plain
// reads, so it overwrites a view they returned.
bool Grabber::grabWindowPlain(uint64_t window, PictureView& view) {
  if (!connect()) return false;
  const auto id = static_cast<uint32_t>(window);
  const x11::WindowPlace place = display->place(id);
  return place.exists && windowPlain(id, place, display->cursor(), view);
}

bool Grabber::grabWindowRedirected(uint64_t window, x11::Redirect& redirect, PictureView& view) {
  if (!connect()) return false;
  const x11::WindowPlace place = display->place(static_cast<uint32_t>(window));
  if (!place.exists || !place.viewable || place.hidden || !display->readableDepth(place.depth)) return false;
  const int32_t w = place.rect.width, h = place.rect.height;
  if (!needDib(w, h)) return false;
  // Named afresh: a window mapped again since the last look has a new one.
  const uint32_t pixmap = redirect.pixmap(w, h, true);
  // The read starts at (0, 0) of the pixmap, so unlike windowPlain() it needs no clipping to the
  // screen.
  if (!pixmap || !display->getImage(pixmap, {0, 0, w, h}, dib.data(), w * 4)) return false;
  drawCursor(display->cursor(), dib.data(), w, h, w * 4, place.rect.x, place.rect.y);
  view = {dib.data(), w, h, w * 4};
  return true;
}

bool Grabber::grabMonitorPlain(uint64_t monitor, PictureView& view) {
  if (!connect()) return false;
  const auto rect = monitorRect(monitor);
  return rect && screenPlain(*rect, display->cursor(), view);
}

} // namespace vl
