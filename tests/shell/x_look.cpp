/*
 * Reads windows back through Xlib and plays a second X client on one connection. A window is
 * looked up by title under the root, and the id found is passed on to the state, size and pixel
 * queries; a missing display or a zero id gives an empty result. The calls that change the server
 * (key grabs, a picture window, key codes) end with XSync on success, so their effect is in place
 * on return.
 */
#include "tests/shell/x_look.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

namespace vl::test {
namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

} // namespace

XLook::XLook() : display_(XOpenDisplay(nullptr)) {}

// Closing the connection makes the server drop its key grabs and destroy the windows it made, so
// the object must outlive the need for either.
XLook::~XLook() {
  if (display_) XCloseDisplay(dpy(display_));
}

// Examines the root's direct children, which XQueryTree lists bottom to top; of several windows
// with the same title the lowest wins.
unsigned long XLook::find(const std::string& title) const {
  if (!display_) return 0;
  Display* d = dpy(display_);
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so up to 4096 bytes of title are read.
    if (XGetWindowProperty(d, kids[i], name, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (std::string(reinterpret_cast<char*>(data), count) == title) found = kids[i];
      XFree(data);
    }
  }
  if (kids) XFree(kids);
  return found;
}

bool XLook::viewable(unsigned long w) const {
  XWindowAttributes a{};
  return display_ && w && XGetWindowAttributes(dpy(display_), w, &a) && a.map_state == IsViewable;
}

std::pair<int, int> XLook::size(unsigned long w) const {
  XWindowAttributes a{};
  if (!display_ || !w || !XGetWindowAttributes(dpy(display_), w, &a)) return {0, 0};
  return {a.width, a.height};
}

std::vector<uint8_t> XLook::pixels(unsigned long w, int& width, int& height) const {
  width = height = 0;
  XWindowAttributes a{};
  // XGetImage fails with an X error on an unviewable window, hence the map state test first.
  if (!display_ || !w || !XGetWindowAttributes(dpy(display_), w, &a) || a.map_state != IsViewable) return {};
  XImage* img = XGetImage(dpy(display_), w, 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!img) return {};
  std::vector<uint8_t> out(static_cast<size_t>(a.width) * static_cast<size_t>(a.height) * 4);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      // Blue is taken from the low byte: 0x112233 is stored as 33 22 11 ff. In a window 10 wide,
      // pixel (3, 2) starts at byte 92.
      const unsigned long p = XGetPixel(img, x, y);
      uint8_t* o = &out[(static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)) * 4];
      o[0] = static_cast<uint8_t>(p & 0xff);
      o[1] = static_cast<uint8_t>((p >> 8) & 0xff);
      o[2] = static_cast<uint8_t>((p >> 16) & 0xff);
      o[3] = 0xff;
    }
  XDestroyImage(img);
  width = a.width;
  height = a.height;
  return out;
}

namespace {
// An Xlib error handler gets no user pointer, so the result travels through this variable.
bool refused = false;
int noteError(Display*, XErrorEvent*) {
  refused = true;
  return 0;
}
} // namespace

bool XLook::grabHotkey(uint32_t keysym) {
  if (!display_) return false;
  Display* d = dpy(display_);
  const KeyCode code = XKeysymToKeycode(d, keysym);
  refused = false;
  auto old = XSetErrorHandler(noteError);
  // X matches modifiers exactly, so a grab without Caps Lock or Mod2 (usually Num Lock) would not
  // fire while either is on.
  for (unsigned lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
    XGrabKey(d, code, ControlMask | ShiftMask | lock, DefaultRootWindow(d), False, GrabModeAsync,
             GrabModeAsync);
  // Errors arrive asynchronously. The round trip brings them in while noteError is still
  // installed; Xlib's default handler would end the process.
  XSync(d, False);
  XSetErrorHandler(old);
  return code != 0 && !refused;
}

unsigned long XLook::showPicture(int width, int height, const uint8_t* bgra) {
  if (!display_ || width < 1 || height < 1) return 0;
  Display* d = dpy(display_);
  const int screen = DefaultScreen(d);
  if (DefaultDepth(d, screen) != 24) return 0;
  XSetWindowAttributes a{};
  // Keeps a window manager from intercepting the map request, so MapNotify follows directly.
  a.override_redirect = True;
  a.background_pixel = BlackPixel(d, screen);
  a.event_mask = StructureNotifyMask;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
  XMapWindow(d, w);
  XEvent e;
  // Drawing into a window that is not yet mapped would be lost.
  do {
    XWindowEvent(d, w, StructureNotifyMask, &e);
  } while (e.type != MapNotify);
  // 32 bits a pixel in blue, green, red order is the TrueColor layout of depth 24.
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  // Must come from malloc, because XDestroyImage releases it with free.
  char* data = static_cast<char*>(std::malloc(bytes));
  std::memcpy(data, bgra, bytes);
  XImage* image = XCreateImage(d, DefaultVisual(d, screen), 24, ZPixmap, 0, data, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, width * 4);
  if (!image) {
    std::free(data);
    return 0;
  }
  XPutImage(d, w, DefaultGC(d, screen), image, 0, 0, 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  XDestroyImage(image); // frees data
  XSync(d, False);
  return w;
}

bool XLook::mapSpareKeys(const std::vector<std::string>& names) {
  if (!display_) return false;
  Display* d = dpy(display_);
  int low = 0, high = 0;
  XDisplayKeycodes(d, &low, &high);
  int per = 0;
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &per);
  if (!map) return false;
  size_t next = 0;
  bool ok = true;
  // Walks down from the highest key code and uses up one free code per name. Running out of free
  // codes leaves next short of names.size(), which gives false.
  for (int code = high; code >= low && next < names.size(); --code) {
    bool unused = true;
    // The table holds per keysyms for each code: with low 8 and per 7, code 10 starts at index 14.
    for (int i = 0; i < per; ++i) unused = unused && map[(code - low) * per + i] == NoSymbol;
    if (!unused) continue;
    KeySym sym = XStringToKeysym(names[next].c_str());
    ok = ok && sym != NoSymbol;
    // The same symbol with and without Shift, so the Shift state does not change what is typed.
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(d, code, 2, both, 1);
    ++next;
  }
  XFree(map);
  XSync(d, False);
  return ok && next == names.size();
}

} // namespace vl::test
